#pragma once
// Reading the screen back in-process, and the splash window on it.
#include <windows.h>

namespace host_test {

// The colour on the screen at (x, y).
COLORREF ScreenPixel(int x, int y);
// Whether two colours differ by at most tolerance in each channel (JPEG is lossy).
bool ColourNear(COLORREF actual, COLORREF expected, int tolerance = 40);

// The one top-level splash window, visible; null when there is none.
HWND FindSplashWindow();
// Waits until the splash window is there and visible; null after timeoutMs.
HWND WaitForSplashWindow(DWORD timeoutMs);
// Waits until no splash window is left; false after timeoutMs.
bool WaitForNoSplashWindow(DWORD timeoutMs = 10000);

}  // namespace host_test
