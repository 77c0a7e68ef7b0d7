/*
 * Each verifier runs the same membership test and, when it fails, builds its own log line and
 * result code. For the errors shown to the user, the rejected codes are joined into one text that
 * serves both the log line and the current error. The test lower-cases the list's codes but takes
 * the set as it stands, so a set has to hold lower-case codes for anything to match. Both
 * rejections of saved languages end in one helper and therefore return the same code.
 */
#include "languages/SetupLanguageChecks.h"

#include "common/NoCase.h"
#include "errors/ErrorSites.h"
#include "errors/FrameworkErrors.h"
#include "languages/LanguageText.h"

using namespace framework_errors;

namespace setup_languages {

namespace {

// The texts fill ErrorSiteTexts by position, so their order must follow its fields. The last text
// is two adjacent literals that join into one; a comma between them would make a fifth text.
constexpr ErrorSiteTexts kUnsupportedTexts = {
    L"Failed to retrieve Current Error Info instance for unsupported language error.",
    L"Failed to create instance of StandardError for unsupported selected language error.",
    L"Current Error Object already set. Skip setting unsupported language object",
    L"Failed to retrieve the error object for the current error when creating error on unsupported language. "
    L"Proceeding with null and current HRESULT.",
};

constexpr ErrorSiteTexts kIncompatibleTexts = {
    L"Failed to retrieve Current Error Info instance for incompatible language error.",
    L"Failed to create instance of StandardError for incompatible selected language error.",
    L"Current Error Object already set. Skip setting incompatible language object",
    L"Failed to retrieve the error object for the current error when creating error on incompatible language. "
    L"Proceeding with null and current HRESULT.",
};

// The result is fixed, whatever KeepOrSetCurrentError did with the error object, so trouble while
// recording the error never hides the language failure itself.
HRESULT Incompatible(const FailureLog& log, const std::wstring& languages) {
    KeepOrSetCurrentError(log, kIncompatibleTexts, ERROR_TYPE_INCOMPATIBLE_LANGUAGES, E_INCOMPATIBLE_SETUP_LANGUAGES,
                          languages.c_str());
    return E_INCOMPATIBLE_SETUP_LANGUAGES;
}

}  // namespace

bool CheckLanguagesInSet(const FailureLog& log, const LanguageList& list, const LanguageSet& set,
                         LanguageList* missing) {
    bool allPresent = true;
    // With the list "en-US", "fr-FR" and a set of only "en-us", the first code is found, "fr-fr"
    // is appended to missing and the answer is false. An empty list passes, and an absent code
    // listed twice is appended twice.
    for (const auto& code : list) {
        const std::wstring lower = NoCase::ToLower(code);
        if (set.count(lower)) continue;
        allPresent = false;
        if (!missing) break;
        missing->push_back(lower);
    }
    if (!allPresent) log.Error(L"The setup languages are incompatible with the supported setup languages.");
    return allPresent;
}

HRESULT VerifySelectedSetupLanguages(const FailureLog& log, const LanguageList& list, const LanguageSet& supported) {
    LanguageList missing;
    if (CheckLanguagesInSet(log, list, supported, &missing)) return S_OK;
    const std::wstring joined = JoinLower(missing, L", ");
    log.Failed(E_UNSUPPORTED_SETUP_LANGUAGES, L"Failed to verify the selected setup languages. Setup Languages: %ls",
               joined.c_str());
    KeepOrSetCurrentError(log, kUnsupportedTexts, ERROR_TYPE_UNSUPPORTED_LANGUAGES, E_UNSUPPORTED_SETUP_LANGUAGES,
                          joined.c_str());
    return E_UNSUPPORTED_SETUP_LANGUAGES;
}

HRESULT VerifySavedSetupLanguages(const FailureLog& log, const LanguageList& list, const LanguageSet& set) {
    // No out list is passed, so the test stops at the first absent code; the text below is made
    // from the whole saved list instead.
    if (CheckLanguagesInSet(log, list, set)) return S_OK;
    const std::wstring joined = JoinLower(list, L", ");
    log.Failed(E_INCOMPATIBLE_SETUP_LANGUAGES, L"Failed to verify the saved setup languages. Setup Languages: %ls",
               joined.c_str());
    return Incompatible(log, joined);
}

HRESULT RejectSavedAgainstDefinedCount(const FailureLog& log, const LanguageList& saved, const LanguageSet& defined) {
    const std::wstring joined = JoinLower(saved, L", ");
    // The joined text of the defined languages is a temporary that lives until the end of this
    // statement, long enough for the log call to read it.
    log.Failed(E_INCOMPATIBLE_SETUP_LANGUAGES,
               L"The setup languages are incompatible with the previous install of this product. Saved Languages: "
               L"%ls. Comparison Languages: %ls.",
               joined.c_str(), JoinLower(defined, L", ").c_str());
    return Incompatible(log, joined);
}

HRESULT VerifyInstallerUILanguage(const FailureLog& log, const std::wstring& language, const LanguageSet& supported) {
    if (CheckLanguagesInSet(log, {language}, supported)) return S_OK;
    log.Error(L"Failed to verify the installer UI language. Installer UI Language: %ls", language.c_str());
    return setup_errors::E_INSTALLER_LANGUAGE_INVALID;
}

}  // namespace setup_languages
