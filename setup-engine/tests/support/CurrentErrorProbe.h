#pragma once
// The current user-facing error as a test sees it, and a marker error that tells whether a step replaced it.
#include <windows.h>
#include <string>

namespace setup_test {

// The code of the marker error.
inline constexpr int kMarkerCode = 0x0A28FFFF;

// The current error's type, code and first two parameters; type -1 when there is none.
struct CurrentError {
    int type = -1;
    int code = 0;
    std::wstring param1;
    std::wstring param2;
};

CurrentError GetCurrentError();

// Makes a marker error (type 0, code kMarkerCode) current.
void SetMarkerError();

}  // namespace setup_test
