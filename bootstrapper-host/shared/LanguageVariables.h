#pragma once
// The two bundle variables from which the host and the prerequisite user interface choose their user-interface
// language, and that choice.
#include <string>

#include "bundle/BootstrapperEngine.h"
#include "languages/DefaultSetupLanguage.h"

// The value of "DefinedSetupUILanguage". E_INVALIDARG for a null engine or out string; the string is emptied
// first and stays empty on failure.
HRESULT ReadDefinedSetupUILanguage(IBootstrapperEngine* engine, std::wstring* language);

// The entries of "SupportedSetupLanguages": split at ",", trimmed, lower-cased (an entry of blanks becomes the
// empty string; runs of commas give no entries). The set is cleared first. E_INVALIDARG for a null engine or set.
HRESULT ReadSupportedSetupLanguages(IBootstrapperEngine* engine, SetupLanguageSet* languages);

// The user-interface language: "DefinedSetupUILanguage" unchanged when it is set and not empty; else the
// default language for the user (GetDefaultSetupLanguage) among a non-empty "SupportedSetupLanguages"; else empty.
std::wstring ChooseUserInterfaceLanguage(IBootstrapperEngine* engine);
