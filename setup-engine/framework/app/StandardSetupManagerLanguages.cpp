// The language steps of the setup manager. The framework's own answers keep language handling off (no supported
// languages, no selection); the product's manager switches it on by overriding the language slots.
#include "app/StandardSetupManager.h"

using namespace framework_errors;

HRESULT StandardSetupManager::HandleSetupLanguages() {
    if (!Guard(E_GUARD_SETUP_LANGUAGES, kRelated)) return E_GUARD_SETUP_LANGUAGES;
    if (!AreSetupLanguagesSupported()) return S_FALSE;
    return E_NOTIMPL;
}

HRESULT StandardSetupManager::HandleInstallerUILanguage() {
    if (installerUILanguageToSave_.empty() || !IsSetupLanguageSelectionEnabled(nullptr)) return S_FALSE;
    const HRESULT hr = SaveInstallerUILanguage(installerUILanguageToSave_);
    if (SUCCEEDED(hr)) return S_OK;
    if (hr != E_NOTIMPL) log_.Tolerated(hr, L"Failed to save installer UI Language. Ignoring error and continuing.");
    return S_FALSE;
}

HRESULT StandardSetupManager::DetermineSelectedSetupLanguages(std::wstring*, bool) { return E_NOTIMPL; }
HRESULT StandardSetupManager::DetermineInstallerUILanguage(std::wstring*) { return E_NOTIMPL; }
HRESULT StandardSetupManager::IsComponentExcludedBySetupLanguages(LPCWSTR, bool*) { return E_NOTIMPL; }

HRESULT StandardSetupManager::IsExclusiveSetupLanguageMatch(LPCWSTR, const LanguageSet&, bool*) { return E_NOTIMPL; }
HRESULT StandardSetupManager::VerifySelectedSetupLanguages(const LanguageList&, const LanguageSet&) {
    return E_NOTIMPL;
}
HRESULT StandardSetupManager::VerifySavedSetupLanguages(const LanguageList&, const LanguageSet&) { return E_NOTIMPL; }
HRESULT StandardSetupManager::VerifyInstallerUILanguage(const std::wstring&, const LanguageSet&) { return E_NOTIMPL; }
