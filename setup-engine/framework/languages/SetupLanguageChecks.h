#pragma once
// The tests of language lists against a set of codes, and the user-facing errors of those that fail. The
// setup manager's verification slots run these; each error keeps one that is already current.
#include <string>

#include "IStandardSetupManager.h"
#include "common/FailureLog.h"

namespace setup_languages {

// Whether every code of the list (lower-cased) is in the set. With missing, every absent code is appended
// to it; without, the test stops at the first. A failed test logs one error line.
bool CheckLanguagesInSet(const FailureLog& log, const LanguageList& list, const LanguageSet& set,
                         LanguageList* missing = nullptr);

// The user's languages against the supported ones: E_UNSUPPORTED_SETUP_LANGUAGES with the missing codes.
HRESULT VerifySelectedSetupLanguages(const FailureLog& log, const LanguageList& list, const LanguageSet& supported);

// Stored languages against a set: E_INCOMPATIBLE_SETUP_LANGUAGES with the whole list.
HRESULT VerifySavedSetupLanguages(const FailureLog& log, const LanguageList& list, const LanguageSet& set);

// Stored languages that cannot match the defined ones because their counts differ: always
// E_INCOMPATIBLE_SETUP_LANGUAGES, with both lists in the line.
HRESULT RejectSavedAgainstDefinedCount(const FailureLog& log, const LanguageList& saved, const LanguageSet& defined);

// One installer UI language against the supported ones: E_INSTALLER_LANGUAGE_INVALID, no error object.
HRESULT VerifyInstallerUILanguage(const FailureLog& log, const std::wstring& language, const LanguageSet& supported);

}  // namespace setup_languages
