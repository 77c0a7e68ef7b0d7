/*
 * Samples screen pixels and polls for the splash window, found by its class name, every 20 ms
 * until it shows or is gone.
 */
#include "Screen.h"

#include <cstdlib>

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

HWND FindSplashWindow() {
    const HWND window = ::FindWindowW(L"SetupSplashWindow", nullptr);
    return window && ::IsWindowVisible(window) ? window : nullptr;
}

HWND WaitForSplashWindow(DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    HWND window = FindSplashWindow();
    // Unsigned subtraction stays right when the tick count wraps: start 0xFFFFFFF0 and now 0x10
    // give 32 ms.
    for (; !window && ::GetTickCount() - start <= timeoutMs; window = FindSplashWindow()) ::Sleep(20);
    return window;
}

bool WaitForNoSplashWindow(DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    // Visibility is not tested here, so a hidden splash window still counts as present, unlike in
    // FindSplashWindow.
    while (::FindWindowW(L"SetupSplashWindow", nullptr)) {
        if (::GetTickCount() - start > timeoutMs) return false;
        ::Sleep(20);
    }
    return true;
}

}  // namespace host_test
