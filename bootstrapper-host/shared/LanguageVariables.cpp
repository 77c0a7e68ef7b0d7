#include "LanguageVariables.h"

#include <cwctype>

#include "BundleVariables.h"

#include "languages/SupportedLanguagesVariable.h"
#include "process/BundleStrings.h"

namespace {

std::wstring TrimmedLower(const std::wstring& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::iswspace(text[begin])) ++begin;
    while (end > begin && std::iswspace(text[end - 1])) --end;
    std::wstring entry = text.substr(begin, end - begin);
    for (auto& c : entry) c = static_cast<wchar_t>(std::towlower(c));
    return entry;
}

}  // namespace

HRESULT ReadDefinedSetupUILanguage(IBootstrapperEngine* engine, std::wstring* language) {
    if (!engine || !language) return E_INVALIDARG;
    language->clear();
    return GetStringVariable(engine, bundle_variables::kDefinedSetupUILanguage, language);
}

HRESULT ReadSupportedSetupLanguages(IBootstrapperEngine* engine, SetupLanguageSet* languages) {
    if (!engine || !languages) return E_INVALIDARG;
    languages->clear();
    std::wstring value;
    const HRESULT hr = ReadSupportedSetupLanguagesVariable(engine, &value);
    if (FAILED(hr)) return hr;
    size_t start = 0;
    while (start <= value.size()) {
        const size_t comma = value.find(L',', start);
        const size_t end = comma == std::wstring::npos ? value.size() : comma;
        if (end > start) languages->insert(TrimmedLower(value.substr(start, end - start)));
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return S_OK;
}

std::wstring ChooseUserInterfaceLanguage(IBootstrapperEngine* engine) {
    std::wstring language;
    if (SUCCEEDED(ReadDefinedSetupUILanguage(engine, &language)) && !language.empty()) return language;
    SetupLanguageSet supported;
    if (SUCCEEDED(ReadSupportedSetupLanguages(engine, &supported)) && !supported.empty())
        return GetDefaultSetupLanguage(supported);
    return {};
}
