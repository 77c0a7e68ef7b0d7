#include "config/PathHelpers.h"

#include <windows.h>

namespace config {

bool IsExistingFile(const std::wstring& path) {
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path) {
    return !path.empty() && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace config

namespace config {

std::wstring CollapseDoubledBackslashes(const std::wstring& path) {
    std::wstring result;
    result.reserve(path.size());
    size_t i = 0;
    // A path that begins with two or more backslashes is a UNC or device path: it keeps exactly two.
    size_t leading = 0;
    while (leading < path.size() && path[leading] == L'\\') ++leading;
    if (leading >= 2) {
        result = L"\\\\";
        i = leading;
    }
    while (i < path.size()) {
        result += path[i];
        if (path[i] == L'\\' && i + 1 < path.size() && path[i + 1] == L'\\') ++i;  // one of the pair
        ++i;
    }
    return result;
}

}  // namespace config
