#pragma once
// What one splash thread works on: its window, its events and thread-pool waits, its logger. The SplashScreen that
// starts the thread and the thread itself each hold a reference, so that a thread which Close gives up (it was
// still loading its picture or its title) finishes on state of its own, however late, while the splash screen
// goes on without it.
#include <windows.h>

#include <atomic>
#include <string>

#include "IStandardLogging.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "common/Raii.h"

class SplashThread final : public ComObject<SplashThread, IUnknown, IID_IUnknown> {
public:
    struct Settings {
        std::wstring moduleFolder;  // holds "splash.jpg"
        HMODULE module = nullptr;   // for the window class
        std::wstring productName;   // fills the window title
        DWORD minDisplayTimeMs = 0;
        DWORD maxDisplayTimeMs = 0;  // a splash that nobody closes closes itself after this
    };

    SplashThread() noexcept;

    // Empty when out of memory or when its events cannot be made.
    static raii::ComPtr<SplashThread> Create(const Settings& settings, IStandardLogging* logging) noexcept;

    // The thread's whole work: shows the window, pumps its messages until the close request (or the longest
    // display time) and takes it all down again. Sets ready however it ends.
    void Run() noexcept;

    // Asks the thread to end. A thread still preparing its window never shows it.
    void RequestClose() noexcept;
    // Waits until the window is up or has failed; false after timeoutMs.
    bool WaitUntilReady(DWORD timeoutMs) const noexcept;
    // The follower's close event ended the thread.
    bool ClosedByFollower() const noexcept { return closedByFollower_; }

    static constexpr wchar_t kWindowClass[] = L"SetupSplashWindow";
    static constexpr wchar_t kImageFile[] = L"splash.jpg";

private:
    friend ComObject;
    ~SplashThread() = default;

    void ShowAndPumpMessages();
    bool CloseRequested() const noexcept;
    HRESULT CreateSplashWindow();
    HRESULT ShowPicture();
    HRESULT ArmCloseEvent();
    void ArmMinDisplayTime();
    void PumpMessagesUntilClosed();
    void TakeDown() noexcept;
    void DestroyWindowIfAny() noexcept;
    static void CALLBACK OnSplashCloseEvent(void* parameter, BOOLEAN timedOut);
    static void CALLBACK OnMinDisplayTimeElapsed(void* parameter, BOOLEAN timedOut);

    Settings settings_;
    FailureLog log_;
    std::atomic<bool> closedByFollower_ = false;
    raii::UniqueHandle closeRequest_;  // manual-reset: every step of the thread may look at it
    raii::UniqueHandle ready_;
    raii::UniqueHandle timerSource_;  // never set: the minimum-display wait ends by its time-out
    raii::UniqueHandle closeEvent_;   // "SetupSplashScreenCloseEvent", while the window is up
    raii::UniqueHandle minDisplayEvent_;
    std::atomic<HWND> window_ = nullptr;  // owned by the thread, which destroys it
    raii::UniqueWait closeWait_;
    raii::UniqueWait timerWait_;
};
