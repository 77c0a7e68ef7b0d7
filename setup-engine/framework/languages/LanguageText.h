#pragma once
// Language codes as text: lists joined for variables, the registry and log lines.
#include <string>

#include "common/NoCase.h"

namespace setup_languages {

// The codes in their order, joined with separator and lower-cased.
template <typename Codes>
std::wstring JoinLower(const Codes& codes, const wchar_t* separator) {
    std::wstring text;
    bool first = true;
    for (const auto& code : codes) {
        if (!first) text += separator;
        text += code;
        first = false;
    }
    return NoCase::ToLower(std::move(text));
}

}  // namespace setup_languages
