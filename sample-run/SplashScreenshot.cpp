#include "SplashScreenshot.h"

#include <objidl.h>
#include <gdiplus.h>

#include "common/Raii.h"

namespace {

constexpr wchar_t kSplashWindowClass[] = L"SetupSplashWindow";
// The splash screen may show only for a moment (until the user interface starts): it is taken as soon as it shows.
// A layered window shows what it was given before it became visible.
constexpr DWORD kPollMs = 5;

bool SavePng(const RECT& area, const std::wstring& path) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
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
        const CLSID png = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};  // image/png
        Gdiplus::Bitmap image(bitmap.get(), nullptr);
        saved = image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
    return saved;
}

// Whether the area shows anything yet: a splash window that has just become visible may not be drawn yet.
bool Drawn(const RECT& area) {
    const raii::ScreenDc screen;
    for (int y = area.top + 1; y < area.bottom; y += (area.bottom - area.top) / 8 + 1)
        for (int x = area.left + 1; x < area.right; x += (area.right - area.left) / 8 + 1)
            if (::GetPixel(screen.get(), x, y) != RGB(0, 0, 0)) return true;
    return false;
}

}  // namespace

void SplashScreenshot::Start() {
    ::DeleteFileW(path_.c_str());
    stop_ = false;
    thread_ = std::thread([this] { Watch(); });
}

std::wstring SplashScreenshot::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return saved_ ? path_ : std::wstring();
}

void SplashScreenshot::Watch() {
    while (!stop_) {
        const HWND window = ::FindWindowW(kSplashWindowClass, nullptr);
        RECT area{};
        if (window && ::IsWindowVisible(window) && ::GetWindowRect(window, &area) && area.right > area.left &&
            Drawn(area) && ::IsWindowVisible(window)) {
            saved_ = SavePng(area, path_);
            return;
        }
        ::Sleep(kPollMs);
    }
}
