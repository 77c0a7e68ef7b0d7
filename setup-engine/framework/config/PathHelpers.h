#pragma once
// Existence tests for the files the configuration names, and the clean-up of a folder path stored with
// doubled backslashes.
#include <string>

namespace config {

// True when a file (not a folder) exists at the path.
bool IsExistingFile(const std::wstring& path);
// True when anything (a file or a folder) exists at the path.
bool PathExists(const std::wstring& path);

// Joins a folder and a name with one backslash between them (PathAppend). False when the result would not fit
// in MAX_PATH characters.
bool AppendPath(const std::wstring& folder, const wchar_t* name, std::wstring* path);

// The full path of a relative one (against the current folder); the path itself when it cannot be made full.
std::wstring FullPath(const std::wstring& path);

// True when the profile (INI) functions read this very file: a full path, shorter than MAX_PATH, that opens as
// a file on disk. They read a bare name from the Windows folder, and fail unseen on a longer path, a folder or
// a device (reading every key as its default).
bool IsProfileReadable(const std::wstring& path);

// Collapses each doubled backslash to one ("C:\\Data\\" -> "C:\Data\"), keeping the two backslashes that open
// a UNC or device path ("\\server\share" and "\\\\server\\share" both give "\\server\share").
std::wstring CollapseDoubledBackslashes(const std::wstring& path);

}  // namespace config
