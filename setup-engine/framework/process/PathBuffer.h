#pragma once
// The buffer protocol of the Windows functions that write a path of unknown length: ask with a buffer, and
// ask again with a larger one while the path did not fit, so that a long path is never cut.
#include <windows.h>

#include <functional>
#include <string>

// fill(buffer, size) writes into the buffer and returns the length written, 0 on failure, or (when the path
// did not fit) the size it needs or the buffer's own size. Empty on failure or beyond the longest path.
std::wstring ReadWholePath(const std::function<DWORD(wchar_t* buffer, DWORD size)>& fill);
