#include "config/TextHelpers.h"

#include <windows.h>
#include <cwctype>

namespace config {

namespace {
bool EqualRangeNoCase(const wchar_t* a, const wchar_t* b, size_t length) {
    if (length == 0) return true;
    return ::CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) == CSTR_EQUAL;
}
}  // namespace

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() && EqualRangeNoCase(a.c_str(), b.c_str(), a.size());
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
    return text.size() >= prefix.size() && EqualRangeNoCase(text.c_str(), prefix.c_str(), prefix.size());
}

bool EndsWithNoCase(const std::wstring& text, const std::wstring& suffix) {
    return text.size() >= suffix.size() &&
           EqualRangeNoCase(text.c_str() + (text.size() - suffix.size()), suffix.c_str(), suffix.size());
}

std::wstring ToLower(std::wstring text) {
    if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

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
    for (auto& item : items) item = ToLower(Trim(item));
    return items;
}

}  // namespace config
