/*
 * Reads one fixed bundle variable through GetStringVariable, which leaves its out string alone on
 * failure; clearing it first keeps an old list from surviving a failed read.
 */
#include "languages/SupportedLanguagesVariable.h"

#include "BundleVariables.h"
#include "common/Raii.h"
#include "process/BundleStrings.h"

HRESULT ReadSupportedSetupLanguagesVariable(IBootstrapperEngine* engine, std::wstring* languages) {
    if (!engine || !languages) return E_INVALIDARG;
    const raii::ComPtr<IBootstrapperEngine> hold{engine};  // the engine stays for the whole read
    languages->clear();
    return GetStringVariable(engine, bundle_variables::kSupportedSetupLanguages, languages);
}
