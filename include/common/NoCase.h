#pragma once
// Case-insensitive comparison and case mapping of names: command-line switches, INI section and key names,
// language and locale abbreviations, setup type names, file and folder names, registry and address parts.
//
// One folding rule for every library: ordinal, by the system's own case table (CompareStringOrdinal with
// ignore-case; CharLowerBuffW and CharUpperBuffW, which agree with it and never turn I into a dotless i). It is how
// Windows compares file and registry names, and it gives the same answer on every machine: the C runtime's towlower
// follows whatever locale a library or program sets (in the "C" locale it folds ASCII only), and a linguistic
// comparison follows the user's language.
#include <windows.h>

#include <string>
#include <string_view>

namespace NoCase {

inline bool SameRange(const wchar_t* a, const wchar_t* b, size_t length) {
    if (length == 0) return true;
    return ::CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

inline bool Equals(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && SameRange(a.data(), b.data(), a.size());
}

inline bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return prefix.size() <= text.size() && SameRange(text.data(), prefix.data(), prefix.size());
}

inline bool EndsWith(std::wstring_view text, std::wstring_view suffix) {
    return suffix.size() <= text.size() &&
           SameRange(text.data() + (text.size() - suffix.size()), suffix.data(), suffix.size());
}

// Position of the first occurrence of `pattern` at or after `from`, or npos (always npos for an empty pattern).
inline size_t Find(std::wstring_view text, std::wstring_view pattern, size_t from = 0) {
    if (from > text.size() || pattern.empty() || pattern.size() > text.size()) return std::wstring_view::npos;
    for (size_t at = from; at + pattern.size() <= text.size(); ++at) {
        if (SameRange(text.data() + at, pattern.data(), pattern.size())) return at;
    }
    return std::wstring_view::npos;
}

inline bool Contains(std::wstring_view text, std::wstring_view part) {
    return part.empty() || Find(text, part) != std::wstring_view::npos;
}

inline std::wstring ToLower(std::wstring text) {
    if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

inline std::wstring ToUpper(std::wstring text) {
    if (!text.empty()) ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace NoCase
