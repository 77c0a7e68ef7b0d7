#pragma once
// The installed product as the setup engine meets it in a bundle run: its registry key under
// HKLM "SOFTWARE\Orinthal\NARV\<NARVVersion>" with the values an earlier install left there, its program folder
// with a double of its executable (qtx.exe), the stop program's double (Quellit.exe) next to the setup engine, and
// the RunOnce entry that starts the product after a restart. Both programs are copies of StartRecorder.exe: they
// record their start and end in one file of the run (see StartRecorderDouble.cpp).
//
// A ProductDouble lays all of this out before a run and takes it away again when it goes: the key, the product's
// executable and the folders made for it, the RunOnce entry (which the next start of the Wine prefix would
// otherwise run), the record and the recorder's environment.
#include <windows.h>
#include <optional>
#include <string>
#include <vector>

// The [product] section of a bundle script.
struct ProductScript {
    bool registered = false;  // the product's key exists, with the values given below (unset ones are missing)
    std::optional<std::wstring> setupLanguages;
    std::optional<std::wstring> installerUILanguage;
    std::optional<std::wstring> primaryLanguage;
    std::optional<std::wstring> ostrello;
    std::optional<std::wstring> target;  // the product's folder; a full path gets the product's double
    DWORD programDelayMs = 0;            // how long each started program takes before it ends
    // The product runs when the run starts (the sample run starts the product-window double, which the real stop
    // program asks to close); other runs leave it alone.
    bool running = false;
};

// The value name under HKCU RunOnce that starts the product after a restart.
inline constexpr wchar_t kProductRunOnceName[] = L"NARV for Windows";

class ProductDouble {
public:
    ProductDouble() = default;
    ~ProductDouble();
    ProductDouble(const ProductDouble&) = delete;
    ProductDouble& operator=(const ProductDouble&) = delete;

    // Lays the product out for a run of the product version (NARVVersion). False with a message when it cannot.
    bool LayOut(const ProductScript& script, const std::wstring& version, std::wstring* error);

    // After the run: the record of the started programs in order, "<program> <show>" at a start (show: hidden,
    // normal or the number; the arguments follow when there were any) and "<program> end" at its end. Waits
    // (at most timeoutMs) until it holds at least expectedEvents lines and every program that started has ended;
    // expecting none, it waits a moment for a program that should not have started.
    std::vector<std::wstring> Programs(size_t expectedEvents, DWORD timeoutMs = 15000) const;

    // The command under RunOnce kProductRunOnceName, if any.
    static std::optional<std::wstring> RunOnceCommand();

private:
    std::wstring keyPath_;                   // the key this double made
    std::wstring record_;                    // the started programs' record, a file of its own under %TEMP%
    std::wstring program_;                   // the product's executable this double placed
    std::vector<std::wstring> madeFolders_;  // the folders it made for it, innermost first
};

// The stop program's double beside the setup engine in folder, from StartRecorder.exe next to this program
// (nothing when this program has none). False with a message when the copy fails.
bool PlaceStopProgramDouble(const std::wstring& folder, std::wstring* error);
