// Small free functions for paths, folders, the registry, INI reading, text splitting, unescaping and running
// programs. Each reports failure by its bool or empty result; only Run logs, through the logger it is given.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

class Logger;

namespace Utility {

// Paths
bool PathAppendW(std::wstring& path, const std::wstring& more);
bool RemoveFileSpec(std::wstring& path);
void StripPath(std::wstring& path);
void RemoveExtension(std::wstring& path);
bool HasExtension(const std::wstring& path);
bool IsFilePath(const std::wstring& path);
bool FindOnPath(const std::wstring& fileName);
bool PathExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
bool CreateDirectoryTree(const std::wstring& folder);  // with all missing parents; true when it exists after
// True when `item` names a file or sub-folder below a folder: not empty, not rooted, no drive or stream
// colon, no UNC prefix and no "." or ".." element. Settings entries name their files this way.
bool IsContainedRelativePath(const std::wstring& item);

// Texts
bool ContainsNoCase(const std::vector<std::wstring>& list, const std::wstring& text);
bool SplitKeyValue(const std::wstring& entry, std::wstring& key, std::wstring& value, bool allowEmptyValue);
size_t SplitLimited(std::vector<std::wstring>& list, const std::wstring& text, size_t limit);
std::vector<std::wstring> Split(const std::wstring& text);  // at every "|", empty items kept
std::wstring Unescape(const std::wstring& text);

// System
bool IsWow64();
std::wstring GetKnownFolderPath(REFKNOWNFOLDERID id);  // empty on failure
std::wstring GetProgramDataPath();
std::wstring GetProgramFilesPath();
std::wstring GetTempPath();
std::wstring GetProductGuid(const std::wstring& product);
std::wstring GetInstallationInformationPath(const std::wstring& product, const std::wstring& version);

// INI and registry
size_t ReadIniString(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue,
                     std::wstring& value, const std::wstring& file);
// The entries of a whole section, each "key=value" as the profile functions give it, in file order.
std::vector<std::wstring> ReadIniSection(const std::wstring& section, const std::wstring& file);
void ReadRegistryEntry(const std::wstring& keyPath, std::wstring& value);

// Processes
DWORD Run(Logger& logger, const std::wstring& program, const std::wstring& arguments);

}  // namespace Utility
