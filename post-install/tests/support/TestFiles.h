// Files, INI, log and registry helpers of Tidewell's tests, over the shared test_support library (scratch
// folders, the program's data folder, tree removal, readers, ASCII text). Everything a test makes lives in a scratch folder of
// its own, or under a product name that no other test uses.
#pragma once

#include "AsciiText.h"
#include "ScratchFiles.h"

#include <windows.h>

#include <string>
#include <vector>

namespace tidewell_test {

using test_support::DataFolder;
using test_support::Exists;
using test_support::Narrow;
using test_support::ProgramFolder;
using test_support::ReadBytes;
using test_support::ReadUtf8;
using test_support::RemoveTree;
using test_support::ScratchFolder;
using test_support::Widen;
using test_support::WriteBytes;

std::wstring UniqueName(const std::wstring& stem);  // stem, process id and a counter
// The build tree, two folders above the tests' programs: the doubles' folder lies in it.
std::wstring BuildFolder();

void CopyTree(const std::wstring& from, const std::wstring& to);
void MakeFolders(const std::wstring& path);

// The messages of a Tidewell log: the text after each line's " - ", continuation lines joined with "\n".
std::vector<std::wstring> LogMessages(const std::wstring& path);
bool HasMessage(const std::vector<std::wstring>& messages, const std::wstring& text);
bool HasMessageContaining(const std::vector<std::wstring>& messages, const std::wstring& part);

// An INI value, or "<absent>" when the key is missing.
std::wstring IniValue(const std::wstring& file, const std::wstring& section, const std::wstring& key);

// HKEY_LOCAL_MACHINE helpers.
bool KeyExists(const std::wstring& path);
std::wstring RegistryString(const std::wstring& path, const std::wstring& name);  // "<absent>" when missing
void SetRegistryString(const std::wstring& path, const std::wstring& name, const std::wstring& value);
void CreateKey(const std::wstring& path);
void DeleteKeyTree(const std::wstring& path);

}  // namespace tidewell_test
