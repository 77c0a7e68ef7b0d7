#pragma once
// Text helpers of the configuration readers: trimming, flags and lists (case folding: common/NoCase.h).
#include <string>
#include <vector>

namespace config {

std::wstring Trim(const std::wstring& text);
// "true" or "false", as the log lines spell a flag.
inline const wchar_t* TrueFalse(bool value) { return value ? L"true" : L"false"; }

// The pieces between the separators, in order; empty pieces (two separators in a row, or one at either end)
// are left out.
std::vector<std::wstring> SplitSkippingEmpty(const std::wstring& text, wchar_t separator);

// A "," list of language abbreviations: empty pieces (two commas in a row) give nothing, every other piece is
// trimmed of white space and lower-cased (a piece of blanks only gives an empty item).
std::vector<std::wstring> SplitLanguageList(const std::wstring& text);

}  // namespace config
