#pragma once
// Waiting for a library to leave the process after its last FreeLibrary: a thread that keeps its library loaded
// (a PinnedThread) lets it go only as it ends, a moment after the owner has let the thread go.
#include <windows.h>

#include <string>

namespace test_support {

// Whether no module of this file name or path is loaded, waiting up to timeoutMs for it to leave.
bool WaitUntilUnloaded(const std::wstring& module, DWORD timeoutMs = 10000);

}  // namespace test_support
