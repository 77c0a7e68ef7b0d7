#pragma once
// The handle of the library that links the framework: set by its entry point at process attach.
#include <windows.h>

void SetModuleHandleValue(HMODULE module) noexcept;
HMODULE GetModuleHandleValue() noexcept;

// The part of a library's entry point that keeps its handle: DllMain hands on its module and reason.
inline void KeepModuleHandle(HMODULE module, DWORD reason) noexcept {
    if (reason == DLL_PROCESS_ATTACH) SetModuleHandleValue(module);
    if (reason == DLL_PROCESS_DETACH) SetModuleHandleValue(nullptr);
}
