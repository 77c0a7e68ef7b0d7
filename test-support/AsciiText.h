#pragma once
// Text between the wide strings of the code under test and the narrow ones of files and failure messages: what
// tests write and compare is ASCII.
#include <string>

namespace test_support {

// Each character below 128 as it is, any other as '?'.
inline std::string Narrow(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

inline std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace test_support
