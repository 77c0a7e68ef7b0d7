#include "process/PathBuffer.h"

#include <algorithm>

namespace {
constexpr DWORD kLongestPath = 32768;  // the longest path Windows has, terminator included
}

std::wstring ReadWholePath(const std::function<DWORD(wchar_t* buffer, DWORD size)>& fill) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = fill(path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            return path;
        }
        // Cut. Some functions say the size they need; GetModuleFileNameW says the buffer's size, terminated or not.
        if (size >= kLongestPath) return {};
        path.assign(std::min(std::max(length, size * 2), kLongestPath), L'\0');
    }
}
