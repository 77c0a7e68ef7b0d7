#include "Screen.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdlib>

#include "HostFolder.h"
#include "common/Raii.h"

namespace host_test {

COLORREF ScreenPixel(int x, int y) {
    const raii::ScreenDc screen;
    return ::GetPixel(screen.get(), x, y);
}

bool ColourNear(COLORREF actual, COLORREF expected, int tolerance) {
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= tolerance &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= tolerance &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= tolerance;
}

std::wstring SaveScreenshot(const RECT& area, const std::wstring& name) {
    const std::wstring folder = test_support::ProgramFolder() + L"\\screenshots";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\" + name + L".png";

    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return {};
    bool saved = false;
    {
        const int width = area.right - area.left, height = area.bottom - area.top;
        const raii::ScreenDc screen;
        raii::UniqueMemoryDc memory{::CreateCompatibleDC(screen.get())};
        raii::UniqueBitmap bitmap{::CreateCompatibleBitmap(screen.get(), width, height)};
        {
            const raii::SelectedObject selected{memory.get(), bitmap.get()};
            ::BitBlt(memory.get(), 0, 0, width, height, screen.get(), area.left, area.top, SRCCOPY);
        }
        // image/png
        const CLSID png = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
        Gdiplus::Bitmap image(bitmap.get(), nullptr);
        saved = image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return saved ? path : std::wstring();
}

HWND FindSplashWindow() {
    const HWND window = ::FindWindowW(L"SetupSplashWindow", nullptr);
    return window && ::IsWindowVisible(window) ? window : nullptr;
}

bool WaitForNoSplashWindow(DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    while (::FindWindowW(L"SetupSplashWindow", nullptr)) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(20);
    }
    return true;
}

}  // namespace host_test
