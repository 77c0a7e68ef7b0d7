// Case-insensitive text helpers. They fold case with the C runtime's character functions under the locale
// that App::Run sets for the whole process to the system's ANSI code page before anything else runs.
#pragma once

#include <cwctype>
#include <string>

namespace NoCase {

inline wchar_t Fold(wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); }

inline bool SameAt(const std::wstring& text, std::wstring::size_type at, const std::wstring& part) {
    for (std::wstring::size_type i = 0; i < part.size(); ++i) {
        if (Fold(text[at + i]) != Fold(part[i])) return false;
    }
    return true;
}

inline bool Equals(const std::wstring& a, const std::wstring& b) { return a.size() == b.size() && SameAt(a, 0, b); }

inline bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return prefix.size() <= text.size() && SameAt(text, 0, prefix);
}

// Position of the first occurrence of `pattern` at or after `from`, or npos.
inline std::wstring::size_type Find(const std::wstring& text, const std::wstring& pattern,
                                    std::wstring::size_type from) {
    if (from > text.size() || pattern.empty() || pattern.size() > text.size()) return std::wstring::npos;
    for (std::wstring::size_type at = from; at + pattern.size() <= text.size(); ++at) {
        if (SameAt(text, at, pattern)) return at;
    }
    return std::wstring::npos;
}

inline bool Contains(const std::wstring& text, const std::wstring& part) {
    return part.empty() || Find(text, part, 0) != std::wstring::npos;
}

inline std::wstring ToLower(std::wstring text) {
    for (wchar_t& c : text) c = Fold(c);
    return text;
}

inline std::wstring ToUpper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

}  // namespace NoCase
