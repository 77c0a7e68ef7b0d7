/*
 * Tests, joins and cleans path texts by way of the Win32 file and shell functions. The tests
 * answer with a plain bool, so a missing file and an empty path look alike to the caller. No state
 * is kept between calls.
 */
#include "config/PathHelpers.h"

#include <windows.h>
#include <shlwapi.h>
#include "common/Raii.h"
#include "process/PathBuffer.h"

namespace config {

bool IsExistingFile(const std::wstring& path) {
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::wstring& path) {
    return !path.empty() && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool AppendPath(const std::wstring& folder, const wchar_t* name, std::wstring* path) {
    // lstrcpynW cuts without notice, so a folder that would not fit is refused first; 259
    // characters still fit with the terminator.
    if (!name || !path || folder.size() >= MAX_PATH) return false;
    wchar_t buffer[MAX_PATH];
    ::lstrcpynW(buffer, folder.c_str(), MAX_PATH);
    if (!::PathAppendW(buffer, name)) return false;
    *path = buffer;
    return true;
}

std::wstring FullPath(const std::wstring& path) {
    if (path.empty()) return path;
    const std::wstring full = ReadWholePath(
        [&path](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    return full.empty() ? path : full;
}

bool IsProfileReadable(const std::wstring& path) {
    if (path.empty() || path.size() >= MAX_PATH || ::PathIsRelativeW(path.c_str())) return false;
    const raii::UniqueFileHandle file{::CreateFileW(path.c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    // An open handle is not enough, because a device such as NUL can be opened too; GetFileType
    // tells it from a disk file.
    return file && ::GetFileType(file.get()) == FILE_TYPE_DISK;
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
        // A run of backslashes shrinks to half, rounded up: two become one, three or four become
        // two.
        if (path[i] == L'\\' && i + 1 < path.size() && path[i + 1] == L'\\') ++i;  // one of the pair
        ++i;
    }
    return result;
}

}  // namespace config
