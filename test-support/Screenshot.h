#pragma once
// PNG screenshots of the test display, for a person to look at after a run, and the image encoders behind them.
#include <windows.h>

#include <string>

namespace test_support {

// Saves the area of the screen as "<program folder>\screenshots\<name>.png"; returns the file's path, or an empty
// string when it could not be saved.
std::wstring SaveScreenshot(const RECT& area, const std::wstring& name);
// The same for the whole screen.
std::wstring SaveScreenshot(const std::wstring& name);

// The class of GDI+'s encoder for the MIME type ("image/png", "image/jpeg"); false when GDI+ has none. GDI+ must
// be started.
bool ImageEncoder(const wchar_t* mimeType, CLSID* clsid);

}  // namespace test_support
