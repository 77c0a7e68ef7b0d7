#include "SplashScreen.h"

#include <memory>
#include <new>

#include <shlwapi.h>

#include "GdiplusSession.h"
#include "HostErrors.h"
#include "LibraryLocale.h"
#include "LocaleNames.h"
#include "ProductName.h"
#include "SplashHandOver.h"
#include "SplashTitle.h"
#include "process/WindowsVersion.h"

using host_errors::E_SPLASH_CLOSE_EVENT;
using host_errors::E_SPLASH_CLOSE_WAIT;
using host_errors::E_SPLASH_NOT_INITIALIZED;
using host_errors::E_SPLASH_WINDOW;

namespace {

constexpr wchar_t kFailedToCreateCloseEvent[] =
    L"Failed to create splash screen close event. Closing splash screen and continuing.";

HRESULT FromGdiplus(Gdiplus::Status status) {
    switch (status) {
        case Gdiplus::Ok:
            return S_OK;
        case Gdiplus::OutOfMemory:
            return E_OUTOFMEMORY;
        case Gdiplus::InvalidParameter:
            return E_INVALIDARG;
        case Gdiplus::FileNotFound:
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        case Gdiplus::Win32Error:
            return HRESULT_FROM_WIN32(::GetLastError());
        case Gdiplus::UnknownImageFormat:
            return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        default:
            return E_FAIL;
    }
}

// The picture a splash window shows: a bitmap selected into a memory device context.
struct Picture {
    raii::UniqueBitmap bitmap;
    raii::UniqueMemoryDc dc;
    HGDIOBJ replaced = nullptr;  // what the memory context held before; put back before the bitmap goes
    SIZE size{};

    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() {
        if (dc && replaced) ::SelectObject(dc.get(), replaced);
    }

    bool Select(HDC screen, raii::UniqueBitmap selected, SIZE selectedSize) {
        dc.reset(::CreateCompatibleDC(screen));
        if (!dc) return false;
        replaced = ::SelectObject(dc.get(), selected.get());
        if (!replaced || replaced == HGDI_ERROR) {
            replaced = nullptr;
            return false;
        }
        bitmap = std::move(selected);
        size = selectedSize;
        return true;
    }
};

// A copy of the picture stretched to the new size; false (and no copy) when any step fails.
bool Scale(HDC screen, const Picture& source, SIZE scaledSize, Picture* scaled) {
    BITMAP info{};
    if (!::GetObjectW(source.bitmap.get(), sizeof(info), &info)) return false;
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(format.bmiHeader);
    format.bmiHeader.biWidth = scaledSize.cx;
    format.bmiHeader.biHeight = -scaledSize.cy;  // top-down, as the image's own bitmap
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = info.bmBitsPixel;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    raii::UniqueBitmap copy{::CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0)};
    if (!copy || !scaled->Select(screen, std::move(copy), scaledSize)) return false;
    ::SetStretchBltMode(scaled->dc.get(), HALFTONE);
    ::SetBrushOrgEx(scaled->dc.get(), 0, 0, nullptr);  // as HALFTONE asks
    if (!::StretchBlt(scaled->dc.get(), 0, 0, scaledSize.cx, scaledSize.cy, source.dc.get(), 0, 0, source.size.cx,
                      source.size.cy, SRCCOPY))
        return false;
    // Stretching leaves the alpha bytes at 0; some compositors honour them even for an opaque update.
    ::GdiFlush();
    if (info.bmBitsPixel == 32) {
        auto* pixel = static_cast<DWORD*>(bits);
        for (LONG i = 0, n = scaledSize.cx * scaledSize.cy; i < n; ++i) pixel[i] |= 0xFF000000u;
    }
    return true;
}

void CentreOnWorkArea(HWND window, SIZE size) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& area = monitor.rcWork;
    LONG x = area.left + (area.right - area.left - size.cx) / 2;
    LONG y = area.top + (area.bottom - area.top - size.cy) / 2;
    // Kept inside the work area; a picture larger than it starts at its top left corner.
    if (x + size.cx > area.right) x = area.right - size.cx;
    if (y + size.cy > area.bottom) y = area.bottom - size.cy;
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
    ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

SplashScreen::SplashScreen() noexcept
    : closeRequest_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      timerSource_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      ready_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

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
        // Without a close (a splash up, or one that failed on its own) the earlier thread stays the one.
        if (!closedByFollower_) {
            log_.Info(L"Thread already created in SplashScreen");
            return S_FALSE;
        }
        Close();
    }
    closedByFollower_ = false;

    // A close request left from an earlier Close (with no thread to take it) must not end the new splash at once.
    ::ResetEvent(closeRequest_.get());
    ::ResetEvent(ready_.get());

    if (FAILED(thread_.Start(&SplashScreen::ThreadProc, this))) return S_OK;
    ::WaitForSingleObject(ready_.get(), kReadyWaitMs);
    return S_OK;
}

void SplashScreen::Close() noexcept {
    ::SetEvent(closeRequest_.get());
    if (!thread_.Join(kCloseWaitMs)) thread_.Terminate();  // a hung splash thread
}

void SplashScreen::ThreadProc(void* self) { static_cast<SplashScreen*>(self)->RunThread(); }

void SplashScreen::RunThread() {
    {
        const GdiplusSession gdiplus;
        if (FAILED(CreateSplashWindow())) {
            closeWait_.reset();
            closeEvent_.reset();
            ::SetEvent(ready_.get());
            return;
        }
    }
    ArmMinDisplayTime();
    ::SetEvent(ready_.get());

    PumpMessagesUntilClosed();

    DestroyWindowIfAny();
    // The callbacks never block, so waiting for one in progress is safe; afterwards none can run.
    closeWait_.reset();
    timerWait_.reset();
    // Dropping the named events lets their names go, so the next splash (or a follower) starts afresh.
    closeEvent_.reset();
    minDisplayEvent_.reset();
}

void SplashScreen::PumpMessagesUntilClosed() {
    const HANDLE closeRequest = closeRequest_.get();
    for (;;) {
        const DWORD woke = ::MsgWaitForMultipleObjects(1, &closeRequest, FALSE, INFINITE, QS_ALLINPUT);
        if (woke != WAIT_OBJECT_0 + 1) return;  // the close request, or a failed wait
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

HRESULT SplashScreen::CreateSplashWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = module_;
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassW(&windowClass);  // already registered by an earlier splash: that one serves

    const std::wstring title = FormatSplashWindowTitle(GetSplashWindowTitle(), productName_);
    DWORD exStyle = WS_EX_LAYERED;
    bool rightToLeft = false;
    if (SUCCEEDED(IsLibraryLocaleRightToLeft(&rightToLeft)) && rightToLeft) exStyle |= GetRightToLeftExStyle();

    const HWND window = ::CreateWindowExW(exStyle, kWindowClass, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                          module_, nullptr);
    if (!window) {
        return log_.Failed(E_SPLASH_WINDOW, L"Failed to create splash screen window. Last Error: %d",
                           static_cast<int>(::GetLastError()));
    }
    window_ = window;

    HRESULT hr = ShowPicture();
    if (FAILED(hr)) {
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

HRESULT SplashScreen::ShowPicture() {
    // The folder is used whole, however long: a path cut to a fixed buffer would name another file.
    const std::wstring path = moduleFolder_ + L"\\" + kImageFile;
    // Opened as a stream first, so that a missing or unreadable file reports its own error.
    raii::ComPtr<IStream> file;
    HRESULT hr = ::SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                          nullptr, file.put());
    std::unique_ptr<Gdiplus::Bitmap> image;
    if (SUCCEEDED(hr)) {
        image.reset(Gdiplus::Bitmap::FromStream(file.get()));
        hr = image ? FromGdiplus(image->GetLastStatus()) : E_OUTOFMEMORY;
    }
    HBITMAP imageBitmap = nullptr;
    if (SUCCEEDED(hr)) hr = FromGdiplus(image->GetHBITMAP(Gdiplus::Color(0, 0, 0), &imageBitmap));
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to load splash image. Image Path: %ls", path.c_str());

    const raii::ScreenDc screen;
    Picture unscaled;
    const SIZE imageSize{static_cast<LONG>(image->GetWidth()), static_cast<LONG>(image->GetHeight())};
    unscaled.Select(screen.get(), raii::UniqueBitmap{imageBitmap}, imageSize);
    Picture scaled;
    const Picture* picture = &unscaled;
    if (IsWindows8OrLater()) {
        double horizontal = 1.0, vertical = 1.0;
        GetDpiScaleFactors(&horizontal, &vertical);
        if (horizontal != 1.0 && vertical != 1.0) {
            const SIZE scaledSize{static_cast<LONG>(imageSize.cx * horizontal + 0.5),
                                  static_cast<LONG>(imageSize.cy * vertical + 0.5)};
            if (Scale(screen.get(), unscaled, scaledSize, &scaled)) picture = &scaled;
        }
    }

    POINT origin{0, 0};
    SIZE size = picture->size;
    const HWND window = window_;
    const BOOL updated =
        ::UpdateLayeredWindow(window, screen.get(), nullptr, &size, picture->dc.get(), &origin, 0, nullptr, ULW_OPAQUE);
    CentreOnWorkArea(window, size);
    ::ShowWindow(window, SW_SHOW);
    if (!updated) return log_.Failed(E_SPLASH_WINDOW, L"Failed to update splash screen with image.");
    return S_OK;
}

HRESULT SplashScreen::ArmCloseEvent() {
    closeEvent_.reset(::CreateEventW(nullptr, TRUE, FALSE, kSplashCloseEventName));
    if (!closeEvent_) return E_SPLASH_CLOSE_EVENT;
    if (!::RegisterWaitForSingleObject(closeWait_.put(), closeEvent_.get(), &OnSplashCloseEvent, this, INFINITE,
                                       WT_EXECUTEONLYONCE)) {
        closeWait_.release();  // nothing was registered
        return E_SPLASH_CLOSE_WAIT;
    }
    return S_OK;
}

void SplashScreen::ArmMinDisplayTime() {
    minDisplayEvent_.reset(::CreateEventW(nullptr, TRUE, FALSE, kSplashMinDisplayTimeEventName));
    if (!minDisplayEvent_) return;
    if (!::RegisterWaitForSingleObject(timerWait_.put(), timerSource_.get(), &OnMinDisplayTimeElapsed, this,
                                       minDisplayTimeMs_, WT_EXECUTEONLYONCE)) {
        timerWait_.release();
        ::SetEvent(minDisplayEvent_.get());  // a follower must not wait for a timer that never runs
    }
}

void SplashScreen::GetDpiScaleFactors(double* horizontal, double* vertical) {
    const raii::ScreenDc screen;
    *horizontal = ::GetDeviceCaps(screen.get(), LOGPIXELSX) / 96.0;
    *vertical = ::GetDeviceCaps(screen.get(), LOGPIXELSY) / 96.0;
}

void CALLBACK SplashScreen::OnSplashCloseEvent(void* parameter, BOOLEAN) {
    // Only asks the splash thread to end: a pool thread never waits for the splash thread, so the splash thread
    // can wait for this callback when it unregisters it. The host's next Close or Show reaps the thread.
    auto* splash = static_cast<SplashScreen*>(parameter);
    splash->closedByFollower_ = true;
    ::SetEvent(splash->closeRequest_.get());
}

void CALLBACK SplashScreen::OnMinDisplayTimeElapsed(void* parameter, BOOLEAN) {
    ::SetEvent(static_cast<SplashScreen*>(parameter)->minDisplayEvent_.get());
}

void SplashScreen::DestroyWindowIfAny() noexcept {
    if (const HWND window = window_.exchange(nullptr)) ::DestroyWindow(window);
}
