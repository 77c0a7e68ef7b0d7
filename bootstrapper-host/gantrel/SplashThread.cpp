#include "SplashThread.h"

#include <new>

#include "GdiplusSession.h"
#include "HostErrors.h"
#include "LibraryLocale.h"
#include "LocaleNames.h"
#include "SplashHandOver.h"
#include "SplashPicture.h"
#include "SplashTitle.h"
#include "common/Barrier.h"

using host_errors::E_SPLASH_CLOSE_EVENT;
using host_errors::E_SPLASH_CLOSE_WAIT;
using host_errors::E_SPLASH_WINDOW;

namespace {

constexpr wchar_t kFailedToCreateCloseEvent[] =
    L"Failed to create splash screen close event. Closing splash screen and continuing.";

}  // namespace

SplashThread::SplashThread() noexcept
    : closeRequest_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      ready_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      timerSource_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

raii::ComPtr<SplashThread> SplashThread::Create(const Settings& settings, IStandardLogging* logging) noexcept {
    auto thread = MakeComObject<SplashThread>();
    if (!thread || !thread->closeRequest_ || !thread->ready_ || !thread->timerSource_) return {};
    try {
        thread->settings_ = settings;
    } catch (const std::bad_alloc&) {
        return {};  // kept below the barrier: without room for its settings there is no splash, which fails nothing
    }
    thread->log_ = FailureLog{logging};
    return thread;
}

void SplashThread::Run() noexcept {
    Barrier(log_, L"the splash thread", [&] {
        ShowAndPumpMessages();
        return S_OK;
    });
    TakeDown();
}

void SplashThread::RequestClose() noexcept { ::SetEvent(closeRequest_.get()); }

bool SplashThread::WaitUntilReady(DWORD timeoutMs) const noexcept {
    return ::WaitForSingleObject(ready_.get(), timeoutMs) == WAIT_OBJECT_0;
}

bool SplashThread::CloseRequested() const noexcept {
    return ::WaitForSingleObject(closeRequest_.get(), 0) == WAIT_OBJECT_0;
}

void SplashThread::ShowAndPumpMessages() {
    if (CreateSplashWindow() != S_OK) return;  // failed, or closed before it was shown
    ArmMinDisplayTime();
    ::SetEvent(ready_.get());
    PumpMessagesUntilClosed();
}

void SplashThread::PumpMessagesUntilClosed() {
    const HANDLE closeRequest = closeRequest_.get();
    const ULONGLONG closeBy = ::GetTickCount64() + settings_.maxDisplayTimeMs;
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        // Nobody closed it in all that time: its closer is lost, or its host went without Destroy.
        if (now >= closeBy) return;
        const DWORD woke =
            ::MsgWaitForMultipleObjects(1, &closeRequest, FALSE, static_cast<DWORD>(closeBy - now), QS_ALLINPUT);
        if (woke != WAIT_OBJECT_0 + 1) return;  // the close request, the longest display time, or a failed wait
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            const HWND window = window_;
            if (!window || !::IsDialogMessageW(window, &message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    }
}

// S_FALSE: closed meanwhile, so nothing was shown and nothing is reported.
HRESULT SplashThread::CreateSplashWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = settings_.module;
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassW(&windowClass);  // already registered by an earlier splash: that one serves

    // The title comes from the text library, which may keep this thread a long time.
    const std::wstring title = FormatSplashWindowTitle(GetSplashWindowTitle(), settings_.productName);
    if (CloseRequested()) return S_FALSE;
    DWORD exStyle = WS_EX_LAYERED;
    bool rightToLeft = false;
    if (SUCCEEDED(IsLibraryLocaleRightToLeft(&rightToLeft)) && rightToLeft) exStyle |= GetRightToLeftExStyle();

    const HWND window = ::CreateWindowExW(exStyle, kWindowClass, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                          settings_.module, nullptr);
    if (!window) {
        return log_.Failed(E_SPLASH_WINDOW, L"Failed to create splash screen window. Last Error: %d",
                           static_cast<int>(::GetLastError()));
    }
    window_ = window;

    HRESULT hr = ShowPicture();
    if (hr != S_OK) {
        DestroyWindowIfAny();
        return hr;
    }
    hr = ArmCloseEvent();
    if (FAILED(hr)) {
        DestroyWindowIfAny();
        return log_.Failed(hr, kFailedToCreateCloseEvent);
    }
    return S_OK;
}

// S_FALSE: closed while the picture was loading; the window stays hidden.
HRESULT SplashThread::ShowPicture() {
    // The folder is used whole, however long: a path cut to a fixed buffer would name another file.
    const std::wstring path = settings_.moduleFolder + L"\\" + kImageFile;
    const GdiplusSession gdiplus;
    SplashPicture picture;
    const HRESULT hr = picture.Load(path);
    if (CloseRequested()) return S_FALSE;  // a large picture decodes slowly
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to load splash image. Image Path: %ls", path.c_str());

    const HWND window = window_;
    picture.ScaleForScreen(window);
    if (CloseRequested()) return S_FALSE;
    const bool updated = picture.PutInto(window);
    CentreOnWorkArea(window, picture.size());
    ::ShowWindow(window, SW_SHOW);
    if (!updated) return log_.Failed(E_SPLASH_WINDOW, L"Failed to update splash screen with image.");
    return S_OK;
}

HRESULT SplashThread::ArmCloseEvent() {
    closeEvent_.reset(::CreateEventW(nullptr, TRUE, FALSE, kSplashCloseEventName));
    if (!closeEvent_) return E_SPLASH_CLOSE_EVENT;
    if (!::RegisterWaitForSingleObject(closeWait_.put(), closeEvent_.get(), &OnSplashCloseEvent, this, INFINITE,
                                       WT_EXECUTEONLYONCE)) {
        closeWait_.release();  // nothing was registered
        return E_SPLASH_CLOSE_WAIT;
    }
    return S_OK;
}

void SplashThread::ArmMinDisplayTime() {
    minDisplayEvent_.reset(::CreateEventW(nullptr, TRUE, FALSE, kSplashMinDisplayTimeEventName));
    if (!minDisplayEvent_) return;
    if (!::RegisterWaitForSingleObject(timerWait_.put(), timerSource_.get(), &OnMinDisplayTimeElapsed, this,
                                       settings_.minDisplayTimeMs, WT_EXECUTEONLYONCE)) {
        timerWait_.release();
        ::SetEvent(minDisplayEvent_.get());  // a follower must not wait for a timer that never runs
    }
}

void SplashThread::TakeDown() noexcept {
    DestroyWindowIfAny();
    // The callbacks never block, so waiting for one in progress is safe; afterwards none can run, and this object
    // may go with the thread's reference.
    closeWait_.reset();
    timerWait_.reset();
    // Dropping the named events lets their names go, so the next splash (or a follower) starts afresh.
    closeEvent_.reset();
    minDisplayEvent_.reset();
    ::SetEvent(ready_.get());  // a Show still waiting goes on
}

void CALLBACK SplashThread::OnSplashCloseEvent(void* parameter, BOOLEAN) {
    // Only asks the splash thread to end: a pool thread never waits for the splash thread, so the splash thread
    // can wait for this callback when it unregisters it. The host's next Close or Show reaps the thread.
    auto* self = static_cast<SplashThread*>(parameter);
    Barrier(self->log_, L"OnSplashCloseEvent", [&] {
        self->closedByFollower_ = true;
        self->RequestClose();
        return S_OK;
    });
}

void CALLBACK SplashThread::OnMinDisplayTimeElapsed(void* parameter, BOOLEAN) {
    auto* self = static_cast<SplashThread*>(parameter);
    Barrier(self->log_, L"OnMinDisplayTimeElapsed", [&] {
        ::SetEvent(self->minDisplayEvent_.get());
        return S_OK;
    });
}

void SplashThread::DestroyWindowIfAny() noexcept {
    if (const HWND window = window_.exchange(nullptr)) ::DestroyWindow(window);
}
