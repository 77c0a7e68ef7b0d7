#include "SplashPicture.h"

#include <objidl.h>
#include <gdiplus.h>
#include <shlwapi.h>

#include <cmath>
#include <memory>

#include "process/WindowsVersion.h"

namespace {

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

// The flat API throughout: the GDI+ classes allocate with an operator new that may answer null, which the
// compiler is entitled to assume never happens.
struct DisposeImage {
    void operator()(Gdiplus::GpBitmap* bitmap) const noexcept { Gdiplus::DllExports::GdipDisposeImage(bitmap); }
};
using GdiplusBitmap = std::unique_ptr<Gdiplus::GpBitmap, DisposeImage>;

// The size of the monitor the window shows on.
SIZE MonitorSize(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoW(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor))
        return {monitor.rcMonitor.right - monitor.rcMonitor.left, monitor.rcMonitor.bottom - monitor.rcMonitor.top};
    return {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

// A copy of the picture stretched to the new size; false (and no copy) when any step fails.
bool Stretch(HDC screen, const SelectedBitmap& source, SIZE scaledSize, SelectedBitmap* scaled) {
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
    if (!copy || !bits || !scaled->Select(screen, std::move(copy), scaledSize)) return false;
    ::SetStretchBltMode(scaled->dc.get(), HALFTONE);
    ::SetBrushOrgEx(scaled->dc.get(), 0, 0, nullptr);  // as HALFTONE asks
    if (!::StretchBlt(scaled->dc.get(), 0, 0, scaledSize.cx, scaledSize.cy, source.dc.get(), 0, 0, source.size.cx,
                      source.size.cy, SRCCOPY))
        return false;
    // Stretching leaves the alpha bytes at 0; some compositors honour them even for an opaque update.
    ::GdiFlush();
    if (info.bmBitsPixel == 32) {
        auto* pixel = static_cast<DWORD*>(bits);
        const size_t count = static_cast<size_t>(scaledSize.cx) * static_cast<size_t>(scaledSize.cy);
        for (size_t i = 0; i < count; ++i) pixel[i] |= 0xFF000000u;
    }
    return true;
}

}  // namespace

SelectedBitmap::~SelectedBitmap() {
    if (dc && replaced) ::SelectObject(dc.get(), replaced);
}

bool SelectedBitmap::Select(HDC screen, raii::UniqueBitmap selected, SIZE selectedSize) {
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

HRESULT SplashPicture::Load(const std::wstring& path) {
    // Opened as a stream first, so that a missing or unreadable file reports its own error.
    raii::ComPtr<IStream> file;
    HRESULT hr = ::SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_WRITE, FILE_ATTRIBUTE_NORMAL, FALSE,
                                          nullptr, file.put());
    if (FAILED(hr)) return hr;
    using namespace Gdiplus::DllExports;
    Gdiplus::GpBitmap* decoded = nullptr;
    hr = FromGdiplus(GdipCreateBitmapFromStream(file.get(), &decoded));
    if (FAILED(hr)) return hr;
    const GdiplusBitmap image{decoded};
    UINT width = 0, height = 0;
    hr = FromGdiplus(GdipGetImageWidth(image.get(), &width));
    if (SUCCEEDED(hr)) hr = FromGdiplus(GdipGetImageHeight(image.get(), &height));
    if (FAILED(hr)) return hr;
    HBITMAP bitmap = nullptr;
    hr = FromGdiplus(GdipCreateHBITMAPFromBitmap(image.get(), &bitmap, Gdiplus::Color(0, 0, 0).GetValue()));
    if (FAILED(hr)) return hr;
    // A bitmap that cannot be selected leaves no picture: PutInto then fails as the window's update.
    const raii::ScreenDc screen;
    image_.Select(screen.get(), raii::UniqueBitmap{bitmap}, {static_cast<LONG>(width), static_cast<LONG>(height)});
    return S_OK;
}

void SplashPicture::ScaleForScreen(HWND window) {
    if (!image_.dc || !IsWindows8OrLater()) return;
    double horizontal = 1.0, vertical = 1.0;
    GetDpiScaleFactors(&horizontal, &vertical);
    if (horizontal == 1.0 || vertical == 1.0) return;
    // Worked out wide, so that a huge picture cannot wrap around.
    const double width = std::floor(image_.size.cx * horizontal + 0.5);
    const double height = std::floor(image_.size.cy * vertical + 0.5);
    const SIZE monitor = MonitorSize(window);
    if (width < 1 || height < 1 || width > monitor.cx || height > monitor.cy) return;
    const SIZE scaledSize{static_cast<LONG>(width), static_cast<LONG>(height)};
    const raii::ScreenDc screen;
    if (Stretch(screen.get(), image_, scaledSize, &scaled_)) shown_ = &scaled_;
}

bool SplashPicture::PutInto(HWND window) const {
    if (!shown_->dc) return false;
    const raii::ScreenDc screen;
    POINT origin{0, 0};
    SIZE size = shown_->size;
    return ::UpdateLayeredWindow(window, screen.get(), nullptr, &size, shown_->dc.get(), &origin, 0, nullptr,
                                 ULW_OPAQUE);
}

void GetDpiScaleFactors(double* horizontal, double* vertical) {
    const raii::ScreenDc screen;
    *horizontal = ::GetDeviceCaps(screen.get(), LOGPIXELSX) / 96.0;
    *vertical = ::GetDeviceCaps(screen.get(), LOGPIXELSY) / 96.0;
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
