// The language steps of the setup manager. The framework's own answers keep language handling off (no supported
// languages, no selection); the product's manager switches it on by overriding the language slots, and the steps
// here then decide the run's languages: the choices offered at the start, the setup languages after detection,
// the installer UI language to save and the components that the languages leave out.
#include "app/StandardSetupManager.h"

#include <algorithm>

#include "common/NoCase.h"
#include "errors/FrameworkErrors.h"
#include "languages/DefaultSetupLanguage.h"
#include "languages/ExclusiveSetupLanguages.h"
#include "languages/LanguageText.h"
#include "languages/SetupLanguageChecks.h"

using namespace framework_errors;
using setup_errors::E_INSTALLER_LANGUAGE_INVALID;
using setup_errors::E_SAVED_LANGUAGES_MISSING;
using setup_errors::E_SEVERAL_SETUP_LANGUAGES;

namespace {

// The helper works on a SetupLanguageSet, so the supported codes are copied into one first.
std::wstring DefaultLanguage(const LanguageSet& supported) {
    return GetDefaultSetupLanguage(SetupLanguageSet(supported.begin(), supported.end()));
}

// The non-empty codes, lower-cased.
LanguageSet LowerCodes(const LanguageList& codes) {
    // A set also merges duplicates: "en-US", "" and "EN-US" give the single code "en-us". Its size
    // can therefore be smaller than that of the list, which matters where the counts are compared.
    LanguageSet set;
    for (const auto& code : codes)
        if (!code.empty()) set.insert(NoCase::ToLower(code));
    return set;
}

}  // namespace

// Proposes the languages to offer at the start, as one comma-separated string. Configured
// languages come first, and the default is used when there are none. *languages is written on
// success alone, so a failing call leaves the caller's text as it was.
HRESULT StandardSetupManager::DetermineSelectedSetupLanguages(std::wstring* languages, bool allowSeveral) {
    if (!languages) return E_INVALIDARG;
    LanguageList configured;
    HRESULT hr = configManager_->GetSetupLanguages(&configured);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve setup language from config manager");
    if (configured.empty()) {
        configured.push_back(DefaultLanguage(supportedSetupLanguages_));  // proposed as it is, unverified
    } else if (configured.size() > 1 && !allowSeveral) {
        // With "de-DE" and "fr-FR" configured, a call with allowSeveral false ends here before any
        // check of the codes; with allowSeveral true both are verified and then joined.
        return log_.Failed(E_SEVERAL_SETUP_LANGUAGES, L"Multilanguage not supported. Selected Languages: %ls.",
                           setup_languages::JoinLower(configured, L", ").c_str());
    } else {
        hr = VerifySelectedSetupLanguages(configured, supportedSetupLanguages_);
        if (FAILED(hr)) return hr;
    }
    *languages = setup_languages::JoinLower(configured, L",");
    return S_OK;
}

// Tries three sources in order: the configured language, the saved one, and the default for the
// supported languages. The first two have to pass verification; the default is taken as it is.
HRESULT StandardSetupManager::DetermineInstallerUILanguage(std::wstring* language) {
    if (!language) return E_INVALIDARG;
    std::wstring code;
    HRESULT hr = configManager_->GetInstallerUILanguage(&code);
    if (FAILED(hr)) {
        log_.Tolerated(hr,
                       L"Failed to retrieve installer ui language from config manager. Ignoring error and continuing.");
        code.clear();
    }
    // Remembered now, because code may be filled from the saved value below and the two origins
    // are treated differently: an unsupported configured language is an error, an unsupported
    // saved one gives way to the default.
    const bool configured = !code.empty();
    if (!configured) {
        hr = GetSavedInstallerUILanguage(&code);
        if (FAILED(hr)) {
            // E_NOTIMPL means that no saved language is provided, which is normal and not worth a
            // line in the log. Other failures are logged, and both lead on to the default.
            if (hr != E_NOTIMPL)
                log_.Tolerated(hr, L"Failed to retrieve saved installer ui language. Ignoring error and continuing.");
            code.clear();
        }
    }
    if (!code.empty()) {
        hr = VerifyInstallerUILanguage(code, supportedSetupLanguages_);
        if (SUCCEEDED(hr)) {
            // Keeps a newly configured choice for HandleInstallerUILanguage to store later. A
            // language that came from the saved value is already stored and needs no second write.
            if (configured) installerUILanguageToSave_ = code;
            *language = code;
            return S_OK;
        }
        // The user or command asked for this language explicitly, so replacing it silently would
        // be wrong. Other verification failures fall through to the default with a log line.
        if (configured && hr == E_INSTALLER_LANGUAGE_INVALID)
            return log_.Failed(hr,
                               L"Failed to verify installer ui language. The specified language is unsupported. "
                               L"Language: %ls",
                               code.c_str());
        log_.Tolerated(hr, L"Failed to verify installer ui language. Ignoring error and continuing. Language: %ls",
                       code.c_str());
    }
    *language = DefaultLanguage(supportedSetupLanguages_);
    return S_OK;
}

// Builds the list for a layout or a first install. Without language selection the defined
// languages are taken over unverified; with it, the user's languages are the starting point.
HRESULT StandardSetupManager::BuildInstallSetupLanguages(const LanguageList& defined, LanguageList* languages) {
    if (!IsSetupLanguageSelectionEnabled(nullptr)) {
        *languages = defined;
        return S_OK;
    }
    // A bundle that lets the user choose always installs English too.
    *languages = userLanguages_;
    HRESULT hr = EnsureEnglishSetupLanguage(languages);
    // E_NOTIMPL leaves the user's list as it is and is accepted, while a real failure stops the
    // step, as the list could be incomplete.
    if (FAILED(hr) && hr != E_NOTIMPL) return log_.Failed(hr, L"Failed to update selected setup languages.");
    // Verification comes after the English step, so a language added there must be supported as
    // well and the list is checked in the form that will be used.
    hr = VerifySelectedSetupLanguages(*languages, supportedSetupLanguages_);
    if (FAILED(hr)) return hr;
    return S_OK;
}

HRESULT StandardSetupManager::VerifySavedAgainstDefinedSetupLanguages(const LanguageList& saved,
                                                                      const LanguageSet& defined) {
    // Lists of different length cannot agree, for example two saved codes against three defined
    // ones, so they go to a separate path that reports the count. With equal counts the codes
    // themselves are compared.
    if (saved.size() == defined.size()) return VerifySavedSetupLanguages(saved, defined);
    return setup_languages::RejectSavedAgainstDefinedCount(log_, saved, defined);
}

HRESULT StandardSetupManager::ReadSavedSetupLanguagesForRun(LanguageList* saved) {
    const HRESULT hr = GetSavedSetupLanguages(saved);
    if (FAILED(hr)) {
        // The original failure goes into the log, and the caller gets E_SAVED_LANGUAGES_MISSING
        // instead. Unreadable and empty saved languages thus end in the same code.
        log_.Failed(hr, L"Failed to retrieve saved setup languages.");
        return E_SAVED_LANGUAGES_MISSING;
    }
    if (saved->empty())
        return log_.Failed(E_SAVED_LANGUAGES_MISSING, L"There were no saved setup languages retrieved.");
    return S_OK;
}

// Fixes the languages of the run in setupLanguages_, which the component exclusion test reads, so
// it must run before packages are planned. The setup action, the upgrade flag and the user's
// languages have to be known by then, because they decide where the list comes from.
HRESULT StandardSetupManager::HandleSetupLanguages() {
    if (!Guard(E_GUARD_SETUP_LANGUAGES, kRelated)) return E_GUARD_SETUP_LANGUAGES;
    // S_FALSE tells the caller that language handling is off. Nothing has been changed at this
    // point.
    if (!AreSetupLanguagesSupported()) return S_FALSE;

    LanguageList defined;
    HRESULT hr = GetDefinedSetupLanguages(&defined);
    if (FAILED(hr) && hr != E_NOTIMPL) return log_.Failed(hr, L"Failed to get the defined setup languages.");
    const bool selection = IsSetupLanguageSelectionEnabled(nullptr);
    // hr still holds the result of GetDefinedSetupLanguages here, so E_NOTIMPL, tolerated above,
    // counts as no defined languages. That is acceptable only if the user can select languages,
    // since otherwise there would be no source for the list.
    if (!selection && (FAILED(hr) || defined.empty()))
        return log_.Failed(E_NO_DEFINED_SETUP_LANGUAGES,
                           L"Failed to get the defined setup languages and Language Selection is not supported.");

    bool productInstalled = false;
    hr = IsProductInstalled(&productInstalled);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to determine whether to use saved setup languages on install");

    LanguageList languages;
    // An install over an existing product, or one that upgrades a related bundle, is not fresh. It
    // takes the last branch below and keeps to the languages saved earlier.
    const bool freshInstall = setupAction_ == SETUP_ACTION_INSTALL && !relatedUpgrade_ && !productInstalled;
    if (setupAction_ == SETUP_ACTION_LAYOUT || freshInstall) {
        hr = BuildInstallSetupLanguages(defined, &languages);
        if (FAILED(hr)) return hr;
        // A layout builds the same list but installs nothing on this machine, so it must not leave
        // saved languages behind for a later run to find.
        if (freshInstall) {
            hr = SaveSetupLanguages(languages);
            if (FAILED(hr) && hr != E_NOTIMPL) return log_.Failed(hr, L"Failed to store the setup languages.");
        }
    } else if (setupAction_ == SETUP_ACTION_UNINSTALL) {
        // Whatever is stored, the product goes: nothing is verified.
        if (selection) {
            // A failed read may have filled part of the list, so it is emptied. Uninstall then
            // goes on with no languages, and planning does not apply the language test to that
            // action.
            if (FAILED(GetSavedSetupLanguages(&languages))) languages.clear();
        } else {
            languages = defined;
        }
        log_.Info(L"Skipped verification of Setup Languages during uninstall. Setup Languages: %ls",
                  languages.empty() ? L"Empty" : setup_languages::JoinLower(languages, L", ").c_str());
    } else {
        // Repair, upgrade and the remaining actions work on a product that already has its
        // languages. Missing saved languages are therefore an error and are not replaced by a
        // default.
        LanguageList saved;
        hr = ReadSavedSetupLanguagesForRun(&saved);
        if (FAILED(hr)) return hr;
        if (selection) {
            // With selection the saved codes were the user's choice, so they are checked against
            // what is supported and then used. Without selection they must agree with the defined
            // languages, and the defined list is used.
            hr = VerifySavedSetupLanguages(saved, supportedSetupLanguages_);
            if (FAILED(hr)) return hr;
            languages = saved;
        } else {
            hr = VerifySavedAgainstDefinedSetupLanguages(saved, LowerCodes(defined));
            if (FAILED(hr)) return hr;
            languages = defined;
        }
    }

    // Stored in lower case because the exclusion test lowers a component's codes before looking
    // them up here. The member is set before the hook below runs, so an override sees the final
    // value.
    setupLanguages_ = LowerCodes(languages);

    hr = OnUpdatedSetupLanguages(setupLanguages_);
    if (FAILED(hr) && hr != E_NOTIMPL) return log_.Failed(hr, L"OnUpdatedSetupLanguages failed");
    return S_OK;
}

HRESULT StandardSetupManager::HandleInstallerUILanguage() {
    // Nothing is written unless DetermineInstallerUILanguage accepted a configured language and
    // selection is on. Failing to store it is tolerated, since it affects the display language and
    // not what gets installed.
    if (installerUILanguageToSave_.empty() || !IsSetupLanguageSelectionEnabled(nullptr)) return S_FALSE;
    const HRESULT hr = SaveInstallerUILanguage(installerUILanguageToSave_);
    if (SUCCEEDED(hr)) return S_OK;
    if (hr != E_NOTIMPL) log_.Tolerated(hr, L"Failed to save installer UI Language. Ignoring error and continuing.");
    return S_FALSE;
}

// Applies two tests in turn: the component's languages must overlap those of the run, and a
// component marked as exclusive must also pass the exclusive match. A query that fails is returned
// as an error, so the caller does not take *excluded as an answer.
HRESULT StandardSetupManager::IsComponentExcludedBySetupLanguages(LPCWSTR componentId, bool* excluded) {
    if (!componentId || !excluded) return E_INVALIDARG;
    *excluded = false;
    std::vector<std::wstring> componentLanguages;
    HRESULT hr = componentManager_->GetComponentSetupLanguage(componentId, &componentLanguages);
    if (FAILED(hr)) {
        log_.Info(L"Failed to retrieve the component setup language. Id: %ls", componentId);
        return hr;
    }
    // One shared code is enough. A component for "de-DE" and "fr-FR" stays when the run has
    // "en-us" and "fr-fr", and is left out when it has "en-us" alone. The test for empty is needed
    // because none_of is true for an empty range, which would exclude components that have no
    // language.
    if (!componentLanguages.empty() &&
        std::none_of(componentLanguages.begin(), componentLanguages.end(),
                     [this](const std::wstring& code) { return setupLanguages_.count(NoCase::ToLower(code)) != 0; })) {
        *excluded = true;
        log_.Info(L"Skipping component based on setup languages. ComponentId: %ls", componentId);
        return S_OK;
    }

    bool exclusive = false;
    hr = componentManager_->GetComponentIsSetupLanguageExclusive(componentId, &exclusive);
    if (FAILED(hr)) {
        log_.Info(L"Failed to retrieve if the component is setup language exclusive. Id: %ls", componentId);
        return hr;
    }
    if (!exclusive) return S_OK;
    bool match = false;
    hr = IsExclusiveSetupLanguageMatch(componentId, setupLanguages_, &match);
    if (FAILED(hr)) {
        log_.Info(L"Failed to determine exclusive component setup. Id: %ls", componentId);
        return hr;
    }
    if (!match) {
        *excluded = true;
        log_.Info(L"Skipping exclusive setup language component. ComponentId: %ls", componentId);
    }
    return S_OK;
}

HRESULT StandardSetupManager::IsExclusiveSetupLanguageMatch(LPCWSTR componentId, const LanguageSet& setupLanguages,
                                                            bool* match) {
    return setup_languages::IsExclusiveSetupLanguageMatch(engine_.get(), log_, componentId, setupLanguages, match);
}

HRESULT StandardSetupManager::VerifySelectedSetupLanguages(const LanguageList& languages,
                                                           const LanguageSet& supported) {
    // The log is handed over so that the check can report the offending codes itself; the callers
    // here return its failure without a line of their own.
    return setup_languages::VerifySelectedSetupLanguages(log_, languages, supported);
}

HRESULT StandardSetupManager::VerifySavedSetupLanguages(const LanguageList& languages, const LanguageSet& supported) {
    return setup_languages::VerifySavedSetupLanguages(log_, languages, supported);
}

HRESULT StandardSetupManager::VerifyInstallerUILanguage(const std::wstring& language, const LanguageSet& supported) {
    // Unlike the other two checks, the caller logs the outcome here, because the same failure is
    // fatal for a configured language and tolerated for a saved one.
    return setup_languages::VerifyInstallerUILanguage(log_, language, supported);
}
