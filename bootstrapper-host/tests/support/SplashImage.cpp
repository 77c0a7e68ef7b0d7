/*
 * Draws a bitmap of one colour with the GDI+ flat API and saves it as a JPEG, starting and
 * shutting down GDI+ within each call. A failing step ends the work and yields false.
 */
#include "SplashImage.h"

#include <objidl.h>
#include <gdiplus.h>

#include <memory>

#include "Screenshot.h"

namespace host_test {

namespace {

struct DisposeImage {
    void operator()(Gdiplus::GpBitmap* bitmap) const { Gdiplus::DllExports::GdipDisposeImage(bitmap); }
};
struct DeleteGraphics {
    void operator()(Gdiplus::GpGraphics* graphics) const { Gdiplus::DllExports::GdipDeleteGraphics(graphics); }
};

bool Write(const std::wstring& path, int width, int height, COLORREF colour) {
    using namespace Gdiplus::DllExports;
    Gdiplus::GpBitmap* created = nullptr;
    if (GdipCreateBitmapFromScan0(width, height, 0, PixelFormat24bppRGB, nullptr, &created) != Gdiplus::Ok)
        return false;
    const std::unique_ptr<Gdiplus::GpBitmap, DisposeImage> bitmap{created};
    Gdiplus::GpGraphics* opened = nullptr;
    if (GdipGetImageGraphicsContext(bitmap.get(), &opened) != Gdiplus::Ok) return false;
    // Declared after bitmap, so it is deleted first, while the bitmap it draws on still exists.
    const std::unique_ptr<Gdiplus::GpGraphics, DeleteGraphics> graphics{opened};
    // COLORREF keeps red in the lowest byte, GDI+ in the third: RGB(255, 0, 0) is 0x000000FF and
    // becomes the opaque 0xFFFF0000.
    const Gdiplus::Color fill(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    CLSID jpeg{};
    return GdipGraphicsClear(graphics.get(), fill.GetValue()) == Gdiplus::Ok &&
           test_support::ImageEncoder(L"image/jpeg", &jpeg) &&
           GdipSaveImageToFile(bitmap.get(), path.c_str(), &jpeg, nullptr) == Gdiplus::Ok;
}

}  // namespace

bool WriteFlatJpeg(const std::wstring& path, int width, int height, COLORREF colour) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
    // Write's owners release their GDI+ objects on return, which has to happen before the
    // shutdown.
    const bool written = Write(path, width, height, colour);
    Gdiplus::GdiplusShutdown(token);
    return written;
}

}  // namespace host_test
