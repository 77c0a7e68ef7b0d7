#pragma once
// Every visible text of the prerequisite user interface: the text-lookup library's text for the key, else the
// English default. A null key asks for the default's translation without a key.
#include <string>

std::wstring Localize(const wchar_t* key, const wchar_t* defaultText);
