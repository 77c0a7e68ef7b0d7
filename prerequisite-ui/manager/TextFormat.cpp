/*
 * Fills placeholders by walking the input once and appending to a separate output, so inserted
 * values are not scanned again. The parsing is done by hand, and anything unrecognised is copied
 * through unchanged.
 */
#include <windows.h>

#include "manager/TextFormat.h"

#include "common/Format.h"

namespace {

// Length of a string conversion starting at format[i] == '%', or 0 when none starts there.
size_t StringConversionLength(std::wstring_view format, size_t i) {
    // None of these spellings is a prefix of another, so their order does not matter. Near the end
    // substr returns a shorter piece, which simply fails to match.
    for (const std::wstring_view conversion : {L"%s", L"%ls", L"%S", L"%ws"}) {
        if (format.substr(i, conversion.size()) == conversion) return conversion.size();
    }
    return 0;
}

}  // namespace

std::wstring FormatText(std::wstring_view format, std::initializer_list<std::wstring_view> arguments) {
    std::wstring out;
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size();) {
        if (format[i] != L'%') {
            out += format[i++];
            continue;
        }
        // Must consume both characters: "%%s" gives "%s" as plain text, whereas a single step
        // would leave "%s" to take an argument.
        if (format.substr(i, 2) == L"%%") {
            out += L'%';
            i += 2;
        } else if (const size_t length = StringConversionLength(format, i)) {
            if (next != arguments.end()) out += *next++;
            i += length;
        } else {
            out += format[i++];
        }
    }
    return out;
}

std::wstring FillErrorPlaceholders(std::wstring_view description, std::wstring_view param1, std::wstring_view param2,
                                   std::wstring_view param3, HRESULT hr) {
    // Needs its own variable, because the table below holds a view into it. The unsigned cast
    // prints 0x80070005 as 80070005.
    const std::wstring code = fmt::Format(L"%lX", static_cast<unsigned long>(hr));
    const struct {
        std::wstring_view token;
        std::wstring_view value;
    } placeholders[] = {{L"%s1", param1}, {L"%s2", param2}, {L"%s3", param3}, {L"%hr", code}};

    std::wstring out;
    for (size_t i = 0; i < description.size();) {
        bool replaced = false;
        for (const auto& placeholder : placeholders) {
            if (description.substr(i, placeholder.token.size()) == placeholder.token) {
                out += placeholder.value;
                i += placeholder.token.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += description[i++];
    }
    return out;
}

std::wstring ReplaceFirst(std::wstring_view text, std::wstring_view token, std::wstring_view value) {
    std::wstring out(text);
    const size_t at = out.find(token);
    // An absent token leaves the text unchanged.
    if (at != std::wstring::npos) out.replace(at, token.size(), value);
    return out;
}
