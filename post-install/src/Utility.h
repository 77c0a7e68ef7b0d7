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
bool PathAppendW(std::wstring* path, const std::wstring& more);
bool RemoveFileSpec(std::wstring* path);
void StripPath(std::wstring* path);
void RemoveExtension(std::wstring* path);
bool HasExtension(const std::wstring& path);
bool IsFilePath(const std::wstring& path);
bool FindOnPath(const std::wstring& fileName);
bool PathExists(const std::wstring& path);
bool IsDirectory(const std::wstring& path);
bool CreateDirectoryTree(const std::wstring& folder);  // with all missing parents; true when it exists after
// The full, normalised form of a path as the file functions will read it (GetFullPathNameW); false on failure.
bool FullPathName(const std::wstring& path, std::wstring* full);
// True for the names the platform maps to devices (CON, PRN, AUX, NUL, COM0-9, LPT0-9 and the like), with or
// without an extension: a file of that name stores nothing.
bool IsReservedDeviceName(const std::wstring& name);
// True when `name` can stand as one folder or file name of its own: not empty, at most 255 characters, none of
// the characters a name cannot hold (separators, drive and stream colons, wildcards, control characters), no
// trailing dot or blank (the platform drops them, so "..." or ".. " would mean something else), and no device.
bool IsPlainName(const std::wstring& name);
// Joins `item` to `folder` and keeps the result only when its normalised form lies below `folder`: every
// element of the folder matched whole (any case), and every element below it a plain name, so no climb,
// root, drive, UNC or device form and no stream. `path` is that normalised path, the one to use; it fits a
// path buffer (MAX_PATH). Every path built from the settings file or the command line goes through here.
bool JoinInside(const std::wstring& folder, const std::wstring& item, std::wstring* path);
// Makes a new folder with a unique name under `parent` that only its owner, the administrators and the system
// may open: a folder that already exists is never taken, so nobody can have planted files in it.
bool CreatePrivateFolder(const std::wstring& parent, const std::wstring& stem, std::wstring* folder);
// Deletes a folder with everything in it; false when something stays.
bool RemoveTree(const std::wstring& folder);
// The full path of a program in the system folder, such as msiexec.exe; empty on failure.
std::wstring SystemProgramPath(const std::wstring& fileName);

// Texts
bool ContainsNoCase(const std::vector<std::wstring>& list, const std::wstring& text);
bool SplitKeyValue(const std::wstring& entry, std::wstring* key, std::wstring* value, bool allowEmptyValue);
size_t SplitLimited(std::vector<std::wstring>* list, const std::wstring& text, size_t limit);
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator = L'|');  // empty items kept
std::wstring Unescape(const std::wstring& text);
// `text` as one double-quoted program argument that the program's command-line parser reads back unchanged:
// a quote inside is escaped, and backslashes are doubled where they stand before a quote or at the end.
std::wstring QuoteArgument(const std::wstring& text);
// `text` as it is when it is one argument already (not empty, no blank, tab or quote), else QuoteArgument.
std::wstring QuoteArgumentIfNeeded(const std::wstring& text);
// An address as it may be logged: everything before its last "@" but an http, https or ftp scheme with its
// slashes is replaced by "***", since any of it may be a user name or password, however the address is spelt.
std::wstring WithoutCredentials(const std::wstring& address);
// Command-line arguments as they may be logged: the value of every NAME=value argument (Windows Installer
// properties, which may carry passwords or keys) replaced by "***".
std::wstring MaskArgumentValues(const std::wstring& arguments);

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
                     std::wstring* value, const std::wstring& file);
// The entries of a whole section, each "key=value" as the profile functions give it, in file order. A section
// longer than kMaxIniSectionCharacters is cut: only the entries that fitted whole are returned and `cut` is set.
inline constexpr size_t kMaxIniSectionCharacters = 0x100000;
std::vector<std::wstring> ReadIniSection(const std::wstring& section, const std::wstring& file, bool* cut = nullptr);
// A REG_SZ value as it is or a REG_EXPAND_SZ value expanded, at most 4096 characters; false, with `value`
// unchanged, for any other type or failure. `view` adds a registry view flag to KEY_READ.
bool ReadRegistryString(HKEY root, const std::wstring& keyPath, const wchar_t* valueName, REGSAM view,
                        std::wstring* value);
void ReadRegistryEntry(const std::wstring& keyPath, std::wstring* value);

// Processes
// Starts `program` with ShellExecuteExW in the show state `show` and waits for its end. True with its exit
// code; false with the error of the step that failed: starting it, getting a process to wait for (started
// without one: kErrorNoProcessHandle) or the wait itself.
enum class LaunchStep { Start, Process, Wait };
bool LaunchAndWait(const std::wstring& program, const std::wstring& arguments, int show, DWORD* exitCode, DWORD* error,
                   LaunchStep* failedStep);
// RunLogged (LoggedRun.h) hidden, into the program's log, with the arguments shown as they are.
DWORD Run(Logger& logger, const std::wstring& program, const std::wstring& arguments);

}  // namespace Utility
