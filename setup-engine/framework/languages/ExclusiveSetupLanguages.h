#pragma once
// The language combinations of a setup-language exclusive component: the bundle variable
// "<ComponentId>_Exclusive_SetupLanguages" holds "|"-separated combinations of ","-separated codes. A
// combination with "*" admits further setup languages; one without it must list exactly the setup languages.
#include <string>

#include "IStandardSetupManager.h"
#include "common/FailureLog.h"

namespace setup_languages {

// Whether any combination of value matches the setup languages. S_OK with the answer; an empty value
// E_EXCLUSIVE_LANGUAGES_EMPTY and a combination without codes E_EXCLUSIVE_LANGUAGES_EMPTY_COMBINATION, unlogged.
HRESULT MatchExclusiveCombinations(const std::wstring& value, const LanguageSet& setupLanguages, bool* match);

// Reads the component's variable and matches it, logging each failure with the component and the variable.
HRESULT IsExclusiveSetupLanguageMatch(IBootstrapperEngine* engine, const FailureLog& log, LPCWSTR componentId,
                                      const LanguageSet& setupLanguages, bool* match);

}  // namespace setup_languages
