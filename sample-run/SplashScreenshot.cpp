#include "SplashScreenshot.h"

#include "Screenshot.h"
#include "common/Raii.h"

namespace {

constexpr wchar_t kSplashWindowClass[] = L"SetupSplashWindow";
// The splash screen may show only for a moment (until the user interface starts): it is taken as soon as it shows.
// A layered window shows what it was given before it became visible.
constexpr DWORD kPollMs = 5;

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
    path_.clear();
    stop_ = false;
    thread_ = std::thread([this] { Watch(); });
}

std::wstring SplashScreenshot::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return path_;
}

void SplashScreenshot::Watch() {
    while (!stop_) {
        const HWND window = ::FindWindowW(kSplashWindowClass, nullptr);
        RECT area{};
        if (window && ::IsWindowVisible(window) && ::GetWindowRect(window, &area) && area.right > area.left &&
            Drawn(area) && ::IsWindowVisible(window)) {
            path_ = test_support::SaveScreenshot(area, name_);
            return;
        }
        ::Sleep(kPollMs);
    }
}
