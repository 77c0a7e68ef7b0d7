#pragma once
// The splash screen: "splash.jpg" from the host's folder in a borderless layered window, centred on the nearest
// monitor's work area, on a thread of its own with its own message loop. The user interface that follows closes
// it through the named close event (SplashHandOver.h); the host closes it when the hand-over fails and when the
// bundle engine destroys the application.
//
// The splash thread is a PinnedThread: the library cannot be unloaded under a running splash thread, so nothing
// ever has to end the thread from DllMain (under the loader lock, where waiting for a thread deadlocks). Nor is a
// thread ever ended by force: one that does not end within Close's wait is given up and ends on its own (see
// SplashThread.h), and a splash that nobody closes closes itself after kMaxDisplayTimeMs, so a host that unloads
// the library without Destroy leaves nothing behind for long.
#include <windows.h>

#include <string>

#include "IStandardLogging.h"
#include "process/PinnedThread.h"
#include "SplashThread.h"
#include "common/FailureLog.h"
#include "common/Raii.h"

class SplashScreen {
public:
    SplashScreen() noexcept = default;
    ~SplashScreen();
    SplashScreen(const SplashScreen&) = delete;
    SplashScreen& operator=(const SplashScreen&) = delete;

    // Keeps the folder that holds "splash.jpg", the module handle for the window class and the logger (may be
    // null). E_INVALIDARG for a null folder or module handle.
    HRESULT Initialize(const wchar_t* moduleFolder, HMODULE module, IStandardLogging* logging);

    // Starts the splash thread and waits (at most kReadyWaitMs) until its window is up or has failed. S_OK also
    // when the thread failed or was slow: the splash screen never fails its caller. S_FALSE while the thread of an
    // earlier Show was not closed (also one that failed or closed on its own); E_SPLASH_NOT_INITIALIZED before
    // Initialize.
    HRESULT Show();

    // Asks the splash thread to end and reaps it; a thread still busy after kCloseWaitMs is given up: it shows
    // nothing more and ends when its work returns. Safe to call any number of times, also without Show. Call it
    // from the thread that calls Show.
    void Close() noexcept;

    static constexpr DWORD kReadyWaitMs = 5000;
    static constexpr DWORD kCloseWaitMs = 5000;
    // Many times the longest hand-over to a following user interface: a splash still up after that has lost its
    // closer (a follower that handed over before the splash was ready, or a host gone without Destroy).
    static constexpr DWORD kMaxDisplayTimeMs = 30000;

private:
    static void ThreadProc(void* thread);

    bool initialized_ = false;
    std::wstring moduleFolder_;
    HMODULE module_ = nullptr;
    std::wstring productName_;
    DWORD minDisplayTimeMs_ = 0;
    PinnedThread thread_;
    raii::ComPtr<SplashThread> running_;  // what the thread in thread_ works on
    FailureLog log_;
};
