#pragma once
// Splash images made by the test that needs them (a large image of one colour compresses to a small JPEG, so
// nothing large lies in the source tree).
#include <windows.h>

#include <string>

namespace host_test {

// Writes a width x height JPEG of one colour to path; false when it could not be written.
bool WriteFlatJpeg(const std::wstring& path, int width, int height, COLORREF colour);

}  // namespace host_test
