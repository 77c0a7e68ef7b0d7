/*
 * Reads the two language variables through the engine and picks the user-interface language from
 * them. Both readers clear the out value before reading, so an old value cannot pass for a new
 * one.
 */
#include "LanguageVariables.h"

#include "BundleVariables.h"

#include "config/TextHelpers.h"
#include "languages/SupportedLanguagesVariable.h"
#include "process/BundleStrings.h"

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
    for (auto& code : config::SplitLanguageList(value)) languages->insert(std::move(code));
    return S_OK;
}

std::wstring ChooseUserInterfaceLanguage(IBootstrapperEngine* engine) {
    std::wstring language;
    // A failed read counts the same as an empty value: the choice moves on to the supported
    // languages, and the caller sees no error, at worst an empty string.
    if (SUCCEEDED(ReadDefinedSetupUILanguage(engine, &language)) && !language.empty()) return language;
    SetupLanguageSet supported;
    if (SUCCEEDED(ReadSupportedSetupLanguages(engine, &supported)) && !supported.empty())
        return GetDefaultSetupLanguage(supported);
    return {};
}
