#pragma once
// What the code under test logs through IStandardLogging, as lines a test can ask for or wait for. Lines may come
// from several threads (user interfaces log on their own threads): every call is serialized.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "IStandardLogging.h"

namespace test_support {

// How long a test waits for a line that another thread should write before it fails.
inline constexpr DWORD kWatchdogMs = 30000;

// Lines in arrival order; remembers the thread that wrote the last one.
class Record {
public:
    void Add(const std::wstring& line);
    void Clear();
    std::vector<std::wstring> Lines() const;
    bool Has(const std::wstring& line) const;
    size_t Count(const std::wstring& line) const;
    // Waits until the line has arrived count times; false when the watchdog ran out.
    bool WaitFor(const std::wstring& line, size_t count = 1) const;
    std::wstring Text() const;
    DWORD LastThread() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::wstring> lines_;
    DWORD lastThread_ = 0;
};

// Lines: "I:<text>" (LogInfo), "E:<text>" (LogError), "H:0x<hr>" (LogHR) and "H:0x<hr>:<text>" (LogHRMessage).
// It lives on the test's stack: its reference count is not kept.
class LogRecorder final : public IStandardLogging {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE LogInfo(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE LogError(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE LogHR(HRESULT hr) override;
    HRESULT STDMETHODCALLTYPE LogHRMessage(HRESULT hr, LPCWSTR text) override;

    static std::wstring WithCode(HRESULT hr, const std::wstring& text);  // "H:0x<hr>:<text>"
    // The code of an "H:" line; none for the other lines.
    static std::optional<HRESULT> CodeOf(const std::wstring& line);

    // A line with exactly this text, at any level.
    bool Has(const std::wstring& text) const;
    // A line with exactly this text written with this code.
    bool HasWithCode(const std::wstring& text, HRESULT hr) const;
    // A line with exactly this text written at the error level without a code.
    bool HasError(const std::wstring& text) const;
    // Lines at the error level, with or without a code.
    size_t CountErrors() const;

    Record record;
};

}  // namespace test_support
