#pragma once
// Tells a library that links the framework its own module handle and folder. Stays inside the library:
// the IUnknown slots are COM calls, the rest ordinary member calls.
#include <windows.h>
#include <objbase.h>
#include <string>

// {5A0D7E13-92C4-4B6F-8E1A-C47F3D2B9E06}
inline constexpr IID IID_IAppInfo = {0x5A0D7E13, 0x92C4, 0x4B6F, {0x8E, 0x1A, 0xC4, 0x7F, 0x3D, 0x2B, 0x9E, 0x06}};

struct IAppInfo : public IUnknown {
    virtual HMODULE GetModule() = 0;                         // 3
    virtual void GetModuleFolder(std::wstring* folder) = 0;  // 4: no trailing backslash
};
