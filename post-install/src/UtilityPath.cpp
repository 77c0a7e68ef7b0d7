#include "Utility.h"

#include <shlwapi.h>

#include <algorithm>

namespace Utility {

bool PathAppendW(std::wstring& path, const std::wstring& more) {
    if (path.empty()) return false;
    std::vector<wchar_t> buffer(std::max<size_t>(MAX_PATH, path.size() + more.size() + 2), L'\0');
    std::copy(path.begin(), path.end(), buffer.begin());
    if (!::PathAppendW(buffer.data(), more.c_str())) return false;
    path = buffer.data();
    return true;
}

bool RemoveFileSpec(std::wstring& path) {
    if (path.empty()) return false;
    std::vector<wchar_t> buffer(std::max<size_t>(MAX_PATH, path.size() + 1), L'\0');
    std::copy(path.begin(), path.end(), buffer.begin());
    if (!::PathRemoveFileSpecW(buffer.data())) return false;
    path = buffer.data();
    return true;
}

void StripPath(std::wstring& path) {
    if (path.empty()) return;
    std::vector<wchar_t> buffer(path.begin(), path.end());
    buffer.push_back(L'\0');
    ::PathStripPathW(buffer.data());
    path = buffer.data();
}

void RemoveExtension(std::wstring& path) {
    if (path.empty()) return;
    std::vector<wchar_t> buffer(path.begin(), path.end());
    buffer.push_back(L'\0');
    ::PathRemoveExtensionW(buffer.data());
    path = buffer.data();
}

bool HasExtension(const std::wstring& path) {
    if (path.empty()) return false;
    std::wstring stripped = path;
    RemoveExtension(stripped);
    return stripped.size() != path.size();
}

bool PathExists(const std::wstring& path) { return !path.empty() && ::PathFileExistsW(path.c_str()); }

bool IsDirectory(const std::wstring& path) { return !path.empty() && ::PathIsDirectoryW(path.c_str()); }

bool CreateDirectoryTree(const std::wstring& folder) {
    if (IsDirectory(folder)) return true;
    const int result = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return (result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS) && IsDirectory(folder);
}

bool IsFilePath(const std::wstring& path) {
    if (path.empty()) return false;
    if (PathExists(path)) return !IsDirectory(path);
    return HasExtension(path);
}

bool FindOnPath(const std::wstring& fileName) {
    std::vector<wchar_t> searchPath(16384, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(L"PATH", searchPath.data(), static_cast<DWORD>(searchPath.size()));
    if (length == 0 || length >= searchPath.size()) return false;
    wchar_t found[MAX_PATH] = {};
    const DWORD foundLength = ::SearchPathW(searchPath.data(), fileName.c_str(), L".exe", MAX_PATH, found, nullptr);
    return foundLength > 0 && foundLength < MAX_PATH;
}

bool IsContainedRelativePath(const std::wstring& item) {
    if (item.empty() || item.front() == L'\\' || item.front() == L'/') return false;
    if (item.find(L':') != std::wstring::npos) return false;
    std::wstring::size_type start = 0;
    while (start <= item.size()) {
        const auto end = item.find_first_of(L"\\/", start);
        const std::wstring element = item.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (element == L"." || element == L"..") return false;
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return true;
}

}  // namespace Utility
