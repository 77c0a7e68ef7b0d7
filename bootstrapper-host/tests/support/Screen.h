#pragma once
// Reading the screen back in-process, and PNG screenshots for a person to look at.
#include <windows.h>

#include <string>

namespace host_test {

// The colour on the screen at (x, y).
COLORREF ScreenPixel(int x, int y);
// Whether two colours differ by at most tolerance in each channel (JPEG is lossy).
bool ColourNear(COLORREF actual, COLORREF expected, int tolerance = 40);
// Saves the screen's area as a PNG under the build tree's "screenshots" folder; returns the file's path, or an
// empty string when it could not be saved.
std::wstring SaveScreenshot(const RECT& area, const std::wstring& name);

// The one top-level splash window, visible; null when there is none.
HWND FindSplashWindow();
// Waits until no splash window is left; false after timeoutMs.
bool WaitForNoSplashWindow(DWORD timeoutMs = 10000);

}  // namespace host_test
