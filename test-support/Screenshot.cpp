/*
 * Copies a screen rectangle into a GDI bitmap, then has GDI+ encode it as a PNG beside the test
 * program. GDI+ is started and shut down within each save, with the encoder lookup in between. The
 * whole-screen form only supplies the rectangle.
 */
#include "Screenshot.h"

#include <objidl.h>
#include <gdiplus.h>

#include <filesystem>
#include <vector>

#include "ScratchFiles.h"
#include "common/Raii.h"

namespace test_support {

bool ImageEncoder(const wchar_t* mimeType, CLSID* clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || !size) return false;
    // Sized in bytes, not by count, because the strings the entries point to share this buffer.
    std::vector<BYTE> buffer(size);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == mimeType) {
            *clsid = encoders[i].Clsid;
            return true;
        }
    }
    return false;
}

std::wstring SaveScreenshot(const RECT& area, const std::wstring& name) {
    const std::filesystem::path folder = std::filesystem::path(ProgramFolder()) / L"screenshots";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::wstring path = (folder / (name + L".png")).wstring();

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return {};
    // The inner block destroys the GDI+ image before GdiplusShutdown, as GDI+ requires.
    bool saved = false;
    {
        const int width = area.right - area.left, height = area.bottom - area.top;
        const raii::ScreenDc screen;
        raii::UniqueMemoryDc memory{::CreateCompatibleDC(screen.get())};
        // Made from the screen's DC because a new memory DC is monochrome and would lose the
        // colours.
        raii::UniqueBitmap bitmap{::CreateCompatibleBitmap(screen.get(), width, height)};
        {
            // The selection ends with the copy: GDI+ must not receive a bitmap still selected into
            // a DC.
            const raii::SelectedObject selected{memory.get(), bitmap.get()};
            ::BitBlt(memory.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY);
        }
        CLSID png{};
        Gdiplus::Bitmap image(bitmap.get(), nullptr);
        saved = ImageEncoder(L"image/png", &png) && image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return saved ? path : std::wstring();
}

std::wstring SaveScreenshot(const std::wstring& name) {
    // These metrics cover the primary monitor, whose origin is 0,0.
    const RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    return SaveScreenshot(screen, name);
}

}  // namespace test_support
