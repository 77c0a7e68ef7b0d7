#pragma once
// Reading the bundle's list of supported setup languages, as the setup engine, the host and the prerequisite
// user interface all do.
#include <string>

#include "bundle/BootstrapperEngine.h"

// The text of "SupportedSetupLanguages", unsplit. E_INVALIDARG for a null engine or out string; the string is emptied
// first and stays empty when the read fails, whose HRESULT is returned.
HRESULT ReadSupportedSetupLanguagesVariable(IBootstrapperEngine* engine, std::wstring* languages);
