// Case-insensitive text helpers. They compare under the program's global locale, which App::Run sets to the
// system's ANSI code page before anything else runs.
#pragma once

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/find.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/range/iterator_range.hpp>

#include <locale>
#include <string>

namespace NoCase {

inline bool Equals(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && boost::algorithm::iequals(a, b, std::locale());
}

inline bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return boost::algorithm::istarts_with(text, prefix, std::locale());
}

inline bool Contains(const std::wstring& text, const std::wstring& part) {
    return boost::algorithm::icontains(text, part, std::locale());
}

inline std::wstring ToLower(const std::wstring& text) { return boost::algorithm::to_lower_copy(text, std::locale()); }

inline std::wstring ToUpper(const std::wstring& text) { return boost::algorithm::to_upper_copy(text, std::locale()); }

// Position of the first occurrence of `pattern` at or after `from`, or npos.
inline std::wstring::size_type Find(const std::wstring& text, const std::wstring& pattern,
                                    std::wstring::size_type from) {
    if (from > text.size() || pattern.empty()) return std::wstring::npos;
    const auto range = boost::make_iterator_range(text.begin() + static_cast<std::ptrdiff_t>(from), text.end());
    const auto found = boost::algorithm::ifind_first(range, pattern, std::locale());
    return found.empty() ? std::wstring::npos : static_cast<std::wstring::size_type>(found.begin() - text.begin());
}

}  // namespace NoCase
