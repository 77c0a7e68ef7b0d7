// Key names and modifier names that [AppConfiguration] entries may use in place of numbers.
#pragma once

#include <windows.h>

#include <map>
#include <string>

// Upper-case key name to virtual-key code; built once, at its first use, and never changed.
using KeyNameTable = std::map<std::wstring, WORD>;
const KeyNameTable& GetKeyNameTable();

// A key name of the table (any case) or a number in C notation, as a virtual-key code; 0 for none, and for
// codes of 255 or more.
WORD ParseVirtualKey(const std::wstring& text);
// Modifier names ("MOD_ALT", "MOD_CONTROL", "MOD_SHIFT", "MOD_WIN", "MOD_NOREPEAT", any case) joined by "|",
// OR-ed together; without any, the whole text as a number in C notation (0 when it is none).
DWORD ParseModifiers(const std::wstring& text);
// The leading unsigned 32-bit number of a text in C notation; 0 when there is none.
DWORD ParseUnsigned(const std::wstring& text);
