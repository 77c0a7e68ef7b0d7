#pragma once
// The loader of Verbisk.dll, the text-lookup library: loads it once per library and keeps its interface.
// Callers ask LoadVerbiskInterface right before each use and skip the use when it says false.
#include "IVerbisk.h"

// Where to look for Verbisk.dll (a full folder path) and whether to load it with the system's restricted
// search (LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR). Set before the first load.
// Without a folder the library is looked for in the folder of the module that links this code.
void SetVerbiskSearchFolder(const wchar_t* folder, bool restrictedSearch);

// True when the interface of Verbisk.dll is available (loaded now or earlier).
bool LoadVerbiskInterface() noexcept;

// The kept interface; null until LoadVerbiskInterface has said true.
IVerbisk* GetVerbisk() noexcept;
