#include "SplashScreen.h"

#include <new>

#include "HostErrors.h"
#include "ProductName.h"

using host_errors::E_SPLASH_NOT_INITIALIZED;

SplashScreen::~SplashScreen() {
    // Without a Close the splash thread is either the one unloading the library right now (it holds the last
    // reference and has finished all its work) or gone with the ending process: nothing is left to wait for.
    thread_.Release();
}

HRESULT SplashScreen::Initialize(const wchar_t* moduleFolder, HMODULE module, IStandardLogging* logging) {
    if (!moduleFolder || !module) return E_INVALIDARG;
    try {
        moduleFolder_ = moduleFolder;
        productName_ = kProductName;
    } catch (const std::bad_alloc&) {
        // Kept below the barrier, which would fail Create: a splash screen that cannot be set up is left out, and
        // the host goes on without it.
        return E_OUTOFMEMORY;
    }
    log_ = FailureLog{logging};
    module_ = module;
    initialized_ = true;
    minDisplayTimeMs_ = 0;
    return S_OK;
}

HRESULT SplashScreen::Show() {
    if (!initialized_) return log_.Failed(E_SPLASH_NOT_INITIALIZED, L"Created splash screen before initialized.");
    if (thread_.Exists()) {
        // A follower's close ends the thread but leaves reaping it to this thread: done here, as Close does.
        // Without a close (a splash up, or one that failed or closed on its own) the earlier thread stays the one.
        if (!running_ || !running_->ClosedByFollower()) {
            log_.Info(L"Thread already created in SplashScreen");
            return S_FALSE;
        }
        Close();
    }

    raii::ComPtr<SplashThread> running;
    try {
        running = SplashThread::Create({moduleFolder_, module_, productName_, minDisplayTimeMs_, kMaxDisplayTimeMs},
                                       log_.get());
    } catch (const std::bad_alloc&) {
        return S_OK;  // kept below the barrier: no splash screen, which never fails its caller
    }
    if (!running) return S_OK;
    // The thread's own reference, which it lets go as it ends.
    raii::ComPtr<SplashThread> forThread{running.get()};
    if (FAILED(thread_.Start(&SplashScreen::ThreadProc, forThread.get()))) return S_OK;
    forThread.Detach();
    running_ = running;
    running->WaitUntilReady(kReadyWaitMs);
    return S_OK;
}

void SplashScreen::Close() noexcept {
    if (running_) running_->RequestClose();
    if (!thread_.Join(kCloseWaitMs)) {
        // Still loading its picture or its title. Ending it by force could leave a lock of the C runtime, the heap,
        // GDI+ or the text library held for ever; given up, it holds its own references on the library and on
        // what it works on, shows nothing and ends when its work returns.
        thread_.Release();
    }
    running_.reset();
}

void SplashScreen::ThreadProc(void* thread) {
    const auto running = raii::ComPtr<SplashThread>::Attach(static_cast<SplashThread*>(thread));
    running->Run();
}
