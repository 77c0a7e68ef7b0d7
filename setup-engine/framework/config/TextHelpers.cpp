/*
 * Trims with half-open index bounds and splits in one left-to-right scan; the language list runs
 * that split first, then trims and folds each piece in place.
 */
#include "config/TextHelpers.h"

#include <cwctype>

#include "common/NoCase.h"

namespace config {

std::wstring Trim(const std::wstring& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::vector<std::wstring> SplitSkippingEmpty(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    // For "a,,b" start goes 0, 2, 3 and then 5, which is past the size of 4 and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::wstring> SplitLanguageList(const std::wstring& text) {
    std::vector<std::wstring> items = SplitSkippingEmpty(text, L',');
    for (auto& item : items) item = NoCase::ToLower(Trim(item));
    return items;
}

}  // namespace config
