#pragma once
// The handle of the library that links the framework: set by its entry point at process attach.
#include <windows.h>

void SetModuleHandleValue(HMODULE module) noexcept;
HMODULE GetModuleHandleValue() noexcept;
