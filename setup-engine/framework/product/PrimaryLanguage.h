#pragma once
// The product's primary language: one of the run's setup languages that the product starts in. It reaches
// the product as the MSI property PRIMARY_LANGUAGE of every package of the group "NARVLanguage" ("1" for the
// primary language's package, "0" for the others) and as the one package of the group "NARVStart" that stays
// requested.
#include <string>

#include "IStandardComponentManagerAccess.h"
#include "IStandardSetupManager.h"
#include "common/FailureLog.h"

inline constexpr wchar_t kLanguageComponentGroup[] = L"NARVLanguage";
inline constexpr wchar_t kStartComponentGroup[] = L"NARVStart";

// The primary language of this run: the stored one for an installed product; else the bundle's
// DefinedSetupPrimaryLanguage, the first configured language when it is a setup language, or the default
// language among the setup languages. E_NO_PRIMARY_LANGUAGE_AT_LAYOUT and E_NO_PRIMARY_LANGUAGE_AT_UNINSTALL
// mean that no primary language is set in this run.
HRESULT DeterminePrimaryLanguage(IBootstrapperEngine* engine, SetupAction action, const FailureLog& log,
                                 bool productInstalled, const LanguageSet& setupLanguages,
                                 const std::wstring& firstConfiguredLanguage, std::wstring* primary);

// S_OK when a non-empty primary language is stored, else E_SAVED_LANGUAGES_MISSING (logged).
HRESULT CheckSavedPrimaryLanguage(IBootstrapperEngine* engine, const FailureLog& log);

// The stored primary language, as it is (emptied first).
HRESULT ReadSavedPrimaryLanguage(IBootstrapperEngine* engine, const FailureLog& log, std::wstring* language);

// Sets "<ComponentId>_PRIMARY_LANGUAGE" of every member of "NARVLanguage" (not at uninstall or layout).
HRESULT SetPrimaryLanguageProperties(IBootstrapperEngine* engine, SetupAction action, const std::wstring& primary,
                                     IStandardComponentManagerAccess* components, const FailureLog& log);

// Requests only the primary language's member of "NARVStart" (not at uninstall or layout).
HRESULT SetStartComponentsRequested(IBootstrapperEngine* engine, SetupAction action, const std::wstring& primary,
                                    IStandardComponentManagerAccess* components, const FailureLog& log);
