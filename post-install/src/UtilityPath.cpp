/*
 * Edits, tests and resolves paths as plain strings, leaving the rules of path syntax to the shell
 * and Win32 functions. The in-place edits share one buffer helper, so a failed edit leaves the
 * caller's string as it was. Confining an item to a folder builds on the rest: append, normalise
 * both paths, then compare them element by element. Nothing is kept between calls.
 */
#include "Utility.h"

#include "common/NoCase.h"

#include <shlwapi.h>

#include <algorithm>
#include <cwchar>

namespace Utility {

namespace {

// The shell's path functions edit a zero-terminated buffer in place: the path goes into a buffer of at least
// `capacity` characters and comes back only when the edit reports success.
template <typename Edit>
bool EditPath(std::wstring* path, size_t capacity, Edit edit) {
    if (path->empty()) return false;
    // The extra character holds the terminator. A capacity of 0 asks for just the path's own
    // length, enough for edits that only shorten it.
    std::vector<wchar_t> buffer(std::max(capacity, path->size() + 1), L'\0');
    std::copy(path->begin(), path->end(), buffer.begin());
    if (!edit(buffer.data())) return false;
    *path = buffer.data();
    return true;
}

}  // namespace

bool PathAppendW(std::wstring* path, const std::wstring& more) {
    // The 2 covers a separator and the terminator: "C:\a" and "b" need 4 + 1 + 2 = 7 characters.
    // MAX_PATH is the floor because the shell function assumes a buffer of that size.
    return EditPath(path, std::max<size_t>(MAX_PATH, path->size() + more.size() + 2),
                    [&](wchar_t* buffer) { return ::PathAppendW(buffer, more.c_str()) != FALSE; });
}

// False also when there is nothing to remove, as for a bare root.
bool RemoveFileSpec(std::wstring* path) {
    return EditPath(path, MAX_PATH, [](wchar_t* buffer) { return ::PathRemoveFileSpecW(buffer) != FALSE; });
}

void StripPath(std::wstring* path) {
    EditPath(path, 0, [](wchar_t* buffer) {
        ::PathStripPathW(buffer);
        return true;
    });
}

void RemoveExtension(std::wstring* path) {
    EditPath(path, 0, [](wchar_t* buffer) {
        ::PathRemoveExtensionW(buffer);
        return true;
    });
}

bool HasExtension(const std::wstring& path) {
    if (path.empty()) return false;
    std::wstring stripped = path;
    RemoveExtension(&stripped);
    return stripped.size() != path.size();
}

bool PathExists(const std::wstring& path) { return !path.empty() && ::PathFileExistsW(path.c_str()); }

bool IsDirectory(const std::wstring& path) { return !path.empty() && ::PathIsDirectoryW(path.c_str()); }

bool CreateDirectoryTree(const std::wstring& folder) {
    if (IsDirectory(folder)) return true;
    const int result = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    // The last test turns away a plain file that already has this name.
    return (result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS) && IsDirectory(folder);
}

// What exists is judged by the disk, so an existing folder "v1.2" is no file. A missing path is
// judged by its extension alone: "setup.log" counts as a file, "Logs" does not.
bool IsFilePath(const std::wstring& path) {
    if (path.empty()) return false;
    if (PathExists(path)) return !IsDirectory(path);
    return HasExtension(path);
}

bool FindOnPath(const std::wstring& fileName) {
    std::vector<wchar_t> searchPath(16384, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(L"PATH", searchPath.data(), static_cast<DWORD>(searchPath.size()));
    // A PATH too long for the buffer returns the size it needs, and counts as not found.
    if (length == 0 || length >= searchPath.size()) return false;
    wchar_t found[MAX_PATH] = {};
    const DWORD foundLength = ::SearchPathW(searchPath.data(), fileName.c_str(), L".exe", MAX_PATH, found, nullptr);
    return foundLength > 0 && foundLength < MAX_PATH;
}

// `path` and `full` must be different strings, since `full` is cleared before `path` is read. A
// relative path is resolved against the current directory.
bool FullPathName(const std::wstring& path, std::wstring* full) {
    full->clear();
    if (path.empty()) return false;
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return false;
    std::vector<wchar_t> buffer(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, buffer.data(), nullptr);
    // The first call counts the terminator and the second does not, so a good length is below
    // `needed`.
    if (length == 0 || length >= needed) return false;
    full->assign(buffer.data(), length);
    return true;
}

bool IsReservedDeviceName(const std::wstring& name) {
    // The platform looks at the part before the first dot, without trailing blanks.
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    const std::wstring upper = NoCase::ToUpper(base);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"}) {
        if (upper == device) return true;
    }
    if (upper.size() == 4 && (upper.starts_with(L"COM") || upper.starts_with(L"LPT"))) {
        const wchar_t digit = upper[3];
        // The superscript digits 1, 2 and 3 count as port digits too.
        return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    }
    return false;
}

bool IsPlainName(const std::wstring& name) {
    if (name.empty() || name.size() > 255) return false;
    for (const wchar_t c : name) {
        if (c < 0x20 || std::wcschr(L"<>:\"/\\|?*", c)) return false;
    }
    if (name.back() == L'.' || name.back() == L' ') return false;
    return !IsReservedDeviceName(name);
}

namespace {

// Empty pieces are dropped, so doubled or trailing backslashes add no element.
std::vector<std::wstring> PathElements(const std::wstring& path) {
    std::vector<std::wstring> elements;
    std::wstring::size_type start = 0;
    while (start < path.size()) {
        const auto end = std::min(path.find(L'\\', start), path.size());
        if (end > start) elements.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return elements;
}

}  // namespace

bool JoinInside(const std::wstring& folder, const std::wstring& item, std::wstring* path) {
    path->clear();
    std::wstring joined = folder;
    std::wstring base;
    std::wstring full;
    if (item.empty() || !PathAppendW(&joined, item) || !FullPathName(folder, &base) || !FullPathName(joined, &full))
        return false;
    if (full.size() >= MAX_PATH) return false;

    // The test is made on the path as the file functions will see it, so that no spelling the platform reads
    // differently from its text can lead out of the folder.
    const std::vector<std::wstring> baseElements = PathElements(base);
    const std::vector<std::wstring> fullElements = PathElements(full);
    // At least one element must lie below the folder, so an item such as "." fails.
    if (baseElements.empty() || fullElements.size() <= baseElements.size()) return false;
    // Splitting loses the leading backslashes, so a network path and a drive path are told apart
    // here.
    if (base.starts_with(L"\\\\") != full.starts_with(L"\\\\")) return false;
    // Whole elements are compared because a text prefix would let a sibling through: "C:\Data"
    // with "..\Database\x" gives "C:\Database\x", which fails at "Data" against "Database".
    for (size_t i = 0; i < baseElements.size(); ++i) {
        if (!NoCase::Equals(baseElements[i], fullElements[i])) return false;
    }
    for (size_t i = baseElements.size(); i < fullElements.size(); ++i) {
        if (!IsPlainName(fullElements[i])) return false;
    }
    *path = full;
    return true;
}

}  // namespace Utility
