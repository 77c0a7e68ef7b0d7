#pragma once
// The splash screen: "splash.jpg" from the host's folder in a borderless layered window, centred on the nearest
// monitor's work area, on a thread of its own with its own message loop. The user interface that follows closes
// it through the named close event (SplashHandOver.h); the host closes it when the hand-over fails and when the
// bundle engine destroys the application.
//
// The splash thread is a PinnedThread: the library cannot be unloaded under a running splash thread, so nothing
// ever has to end the thread from DllMain (under the loader lock, where waiting for a thread deadlocks).
#include <windows.h>

#include <atomic>
#include <string>

#include "IStandardLogging.h"
#include "PinnedThread.h"
#include "common/FailureLog.h"
#include "common/Raii.h"

class SplashScreen {
public:
    SplashScreen() noexcept;
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Keeps the folder that holds "splash.jpg", the module handle for the window class and the logger (may be
    // null). E_INVALIDARG for a null folder or module handle.
    HRESULT Initialize(const wchar_t* moduleFolder, HMODULE module, IStandardLogging* logging);

    // Starts the splash thread and waits (at most kReadyWaitMs) until its window is up or has failed. S_OK also
    // when the thread failed or was slow: the splash screen never fails its caller. S_FALSE while the thread of an
    // earlier Show was not closed (also one that failed on its own); E_SPLASH_NOT_INITIALIZED before Initialize.
    HRESULT Show();

    // Asks the splash thread to end and reaps it (waits at most kCloseWaitMs, then ends it by force). Safe to call
    // any number of times, also without Show. Call it from the thread that calls Show.
    void Close() noexcept;

    static constexpr DWORD kReadyWaitMs = 5000;
    static constexpr DWORD kCloseWaitMs = 5000;
    static constexpr wchar_t kWindowClass[] = L"SetupSplashWindow";
    static constexpr wchar_t kImageFile[] = L"splash.jpg";

private:
    static void ThreadProc(void* self);
    void RunThread();
    void PumpMessagesUntilClosed();
    HRESULT CreateSplashWindow();
    HRESULT ShowPicture();
    HRESULT ArmCloseEvent();
    void ArmMinDisplayTime();
    static void GetDpiScaleFactors(double* horizontal, double* vertical);
    static void CALLBACK OnSplashCloseEvent(void* parameter, BOOLEAN timedOut);
    static void CALLBACK OnMinDisplayTimeElapsed(void* parameter, BOOLEAN timedOut);
    void DestroyWindowIfAny() noexcept;

    bool initialized_ = false;
    std::wstring moduleFolder_;
    HMODULE module_ = nullptr;
    std::wstring productName_;
    DWORD minDisplayTimeMs_ = 0;
    PinnedThread thread_;
    std::atomic<bool> closedByFollower_ = false;  // the close event ended the thread, which is not reaped yet
    raii::UniqueHandle closeRequest_;             // auto-reset; the splash thread's loop ends on it
    raii::UniqueHandle closeEvent_;               // "SetupSplashScreenCloseEvent", while the splash thread runs
    raii::UniqueHandle minDisplayEvent_;
    raii::UniqueHandle timerSource_;  // never set: the minimum-display wait ends by its time-out
    raii::UniqueHandle ready_;
    std::atomic<HWND> window_ = nullptr;  // owned by the splash thread, which destroys it
    raii::UniqueWait closeWait_;
    raii::UniqueWait timerWait_;
    FailureLog log_;
};
