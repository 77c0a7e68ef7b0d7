#pragma once
// Full paths of loaded modules, however long: the buffer grows until the path fits, so a long path is never
// cut (and never left unterminated, as some loaders do with a cut path).
#include <string>

#include <windows.h>

// The file path of module (null: the process's program). Empty on failure.
std::wstring GetModuleFilePath(HMODULE module);
// The module that holds this code: the library (or program) that links the framework.
HMODULE GetOwnModule() noexcept;
// The folder of the module that holds this code, without a trailing backslash. Empty on failure.
std::wstring GetOwnModuleFolder();
