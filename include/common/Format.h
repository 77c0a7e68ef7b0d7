#pragma once
// printf-style formatting into std::wstring. Use %ls for wide strings: mingw's C++ mode takes %s as narrow.
#include <cstdarg>
#include <cwchar>
#include <string>

namespace fmt {

inline std::wstring VFormat(const wchar_t* format, va_list args) {
    std::wstring out(256, L'\0');
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        const int n = std::vswprintf(out.data(), out.size(), format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < out.size()) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        if (out.size() > (1u << 24)) return std::wstring(format);  // a broken format: keep the text, not a loop
        out.resize(out.size() * 2);
    }
}

inline std::wstring Format(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring s = VFormat(format, args);
    va_end(args);
    return s;
}

// The text of a string argument that may be null: empty for null (for a log line, or to keep a copy).
inline const wchar_t* Text(const wchar_t* s) { return s ? s : L""; }

}  // namespace fmt
