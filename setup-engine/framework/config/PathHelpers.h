#pragma once
// Existence tests for the files the configuration names, and the clean-up of a folder path stored with
// doubled backslashes.
#include <string>

namespace config {

// True when a file (not a folder) exists at the path.
bool IsExistingFile(const std::wstring& path);
// True when anything (a file or a folder) exists at the path.
bool PathExists(const std::wstring& path);

// Collapses each doubled backslash to one ("C:\\Data\\" -> "C:\Data\"), keeping the two backslashes that open
// a UNC or device path ("\\server\share" and "\\\\server\\share" both give "\\server\share").
std::wstring CollapseDoubledBackslashes(const std::wstring& path);

}  // namespace config
