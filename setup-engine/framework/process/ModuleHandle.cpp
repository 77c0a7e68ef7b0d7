/*
 * Keeps one module handle in a global, null until set.
 */
#include "process/ModuleHandle.h"

namespace {
HMODULE g_module = nullptr;
}

void SetModuleHandleValue(HMODULE module) noexcept { g_module = module; }
HMODULE GetModuleHandleValue() noexcept { return g_module; }
