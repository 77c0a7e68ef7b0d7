// What the binary doubles share: their own path, appending a record to a UTF-8 file, and the command line after
// the program's name as the platform's parser skips it.
#pragma once

#include "common/Raii.h"

#include <windows.h>

#include <string>

namespace double_record {

inline std::wstring OwnPath() {
    wchar_t path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    path[MAX_PATH] = L'\0';
    return path;
}

// Several doubles may append to one file at the same moment (a test that gathers every start in one record):
// each open shares writing, and each record is one appending write.
inline void AppendUtf8(const std::wstring& file, const std::wstring& text) {
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    const raii::UniqueFileHandle handle{::CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                      FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD written = 0;
    if (handle) ::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

inline std::wstring ArgumentsText(const wchar_t* line) {
    const wchar_t* at = line;
    if (*at == L'"') {
        ++at;
        while (*at && *at != L'"') ++at;
        if (*at) ++at;
    } else {
        while (*at && *at != L' ' && *at != L'\t') ++at;
    }
    while (*at == L' ' || *at == L'\t') ++at;
    return at;
}

}  // namespace double_record
