#pragma once
// Filling texts that come from outside (translations, dialog templates, error descriptions). Such a text is never
// handed to printf: a stray conversion in a translation must not read arguments that were never passed.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

// Replaces each "%s" (also written "%ls", "%S" or "%ws") by the next argument, an empty text once they run out;
// "%%" gives "%"; every other "%" stays as it is.
std::wstring FormatText(std::wstring_view format, std::initializer_list<std::wstring_view> arguments);

// Fills an error description: "%s1", "%s2" and "%s3" take the three parameters and "%hr" the HRESULT in upper-case
// hexadecimal without prefix. One pass over the description: placeholders inside a parameter stay as they are.
std::wstring FillErrorPlaceholders(std::wstring_view description, std::wstring_view param1, std::wstring_view param2,
                                   std::wstring_view param3, HRESULT hr);

// Replaces the first occurrence of the token (such as "{0}") by the value.
std::wstring ReplaceFirst(std::wstring_view text, std::wstring_view token, std::wstring_view value);
