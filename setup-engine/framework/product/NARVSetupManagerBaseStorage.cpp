// Where the product stands: its package id, whether it is installed, and the languages an earlier install
// stored in the product's registry key. A fresh install hands its choices to the bundle's packages through
// per-package variables; the product's installer writes them into the key that later runs read.
#include "BundleVariables.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"
#include "languages/LanguageText.h"
#include "process/BundleStrings.h"
#include "product/NARVSetupManagerBase.h"
#include "product/ProductPackage.h"
#include "product/ProductRegistry.h"

using namespace framework_errors;

namespace {

// Burn defines this built-in variable on 64-bit Windows, so naming it alone makes a condition that
// is true there and false on 32-bit Windows.
constexpr wchar_t kVersionNT64Condition[] = L"VersionNT64";
// The value names are those the product's installer writes under the product's key. Renaming one
// here alone would make languages stored by earlier installs unreadable.
constexpr wchar_t kSetupLanguagesValue[] = L"SetupLanguages";
constexpr wchar_t kInstallerUILanguageValue[] = L"InstallerUILanguage";

// This line has two placeholders, the key and then the result. The size and read lines below have
// three, with the value name in between, so keep their number and order when rewording.
constexpr wchar_t kOpenSetupLanguagesLine[] =
    L"Failed to open NARV Registry key to get saved setup languages. Key: %ls, RegOpenKeyExW result: %d";
constexpr wchar_t kSizeSetupLanguagesLine[] =
    L"Failed to retrieve size of NARV Setup Languages from the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW "
    L"result: %d";
constexpr wchar_t kReadSetupLanguagesLine[] =
    L"Failed to retrieve the setup languages from the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW result: "
    L"%d";
// One row for each step: opening the key, sizing the value, reading it. Within a row both outcomes
// share a log line, so the error code alone tells a missing key or value from another failure.
constexpr ProductValueFailures kSetupLanguagesFailures = {
    {{E_SAVED_LANGUAGES_OPEN, kOpenSetupLanguagesLine}, {E_SAVED_LANGUAGES_NOT_FOUND, kOpenSetupLanguagesLine}},
    {{E_SAVED_LANGUAGES_SIZE, kSizeSetupLanguagesLine}, {E_SAVED_LANGUAGES_NOT_FOUND, kSizeSetupLanguagesLine}},
    {{E_SAVED_LANGUAGES_READ, kReadSetupLanguagesLine}, {E_SAVED_LANGUAGES_NOT_FOUND, kReadSetupLanguagesLine}},
};

// Unlike the table above, a missing key or value has its own wording here, and those entries also
// set the third field. The three steps share one not-found code, so a caller can test for it
// without knowing which step came up empty.
constexpr ProductValueFailures kInstallerUILanguageFailures = {
    {{E_SAVED_INSTALLER_UI_LANGUAGE_OPEN,
      L"Failed to open NARV Registry key to get saved installer ui language. Key: %ls, RegOpenKeyExW result: %d"},
     {E_SAVED_INSTALLER_UI_LANGUAGE_NOT_FOUND,
      L"Failed to find NARV Registry key to get saved installer ui language. Key: %ls, RegOpenKeyExW result: %d",
      true}},
    {{E_SAVED_INSTALLER_UI_LANGUAGE_SIZE,
      L"Failed to retrieve size of NARV Installer UI Language from the NARV Registry Key. Key: %ls, Value: %ls, "
      L"RegGetValueW result: %d"},
     {E_SAVED_INSTALLER_UI_LANGUAGE_NOT_FOUND,
      L"Failed to find the NARV Installer UI Language in the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW "
      L"result: %d",
      true}},
    {{E_SAVED_INSTALLER_UI_LANGUAGE_READ,
      L"Failed to retrieve the installer UI language from the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW "
      L"result: %d"},
     {E_SAVED_INSTALLER_UI_LANGUAGE_NOT_FOUND,
      L"Failed to find the Installer UI Language in the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW result: "
      L"%d",
      true}},
};

}  // namespace

// Asks the engine anew on each call and keeps nothing. Both the installed check and the names of
// the per-package variables rest on this id, so a failure here stops saving as well as detection.
HRESULT NARVSetupManagerBase::GetProductPackageId(std::wstring* id) {
    if (!id) return E_INVALIDARG;
    // Methods that call this first may use Engine() afterwards without a check of their own,
    // because a null engine has already failed here.
    if (!Engine()) return E_POINTER;
    BOOL is64 = FALSE;
    HRESULT hr = Engine()->EvaluateCondition(kVersionNT64Condition, &is64);
    if (FAILED(hr))
        return Log().Failed(hr, L"Failed to determine if running on x86 or x64 during saving setup languages.");
    const wchar_t* variable = is64 ? bundle_variables::kNARV64PackageId : bundle_variables::kNARV32PackageId;
    hr = GetStringVariable(Engine(), variable, id);
    if (FAILED(hr))
        return Log().Failed(hr,
                            L"Failed to read the %ls burn variable containing the NARV Package Id during saving setup "
                            L"languages.",
                            variable);
    return S_OK;
}

HRESULT NARVSetupManagerBase::IsProductInstalled(bool* installed) {
    // The answer is set to false before the id is looked up, so a caller that goes on after a
    // failure does not see an old value.
    if (!installed) return E_INVALIDARG;
    *installed = false;
    std::wstring packageId;
    const HRESULT hr = GetProductPackageId(&packageId);
    if (FAILED(hr))
        return Log().Failed(
            hr, L"Failed to get the NARV Package Id when deciding to use saved setup languages on install.");
    // OnUpdatedSetupLanguages uses the same check with the same id, so both places judge the
    // installed state alike.
    return IsProductPackageInstalled(packageId.c_str(), ComponentAccess(), Log(), installed);
}

// Joins id and suffix without a separator: an id of "Pkg" and a suffix of "Lang" would set
// "PkgLang". Any separator has to be part of the suffix.
HRESULT NARVSetupManagerBase::SetProductPackageVariable(const wchar_t* suffix, const std::wstring& value,
                                                        const wchar_t* idFailedLine, const wchar_t* setFailedLine) {
    std::wstring packageId;
    HRESULT hr = GetProductPackageId(&packageId);
    // The caller's line goes in as an argument, not as the format, so a percent sign in it would
    // be logged as plain text.
    if (FAILED(hr)) return Log().Failed(hr, L"%ls", idFailedLine);
    const std::wstring variable = packageId + suffix;
    hr = Engine()->SetVariableString(variable.c_str(), value.c_str());
    if (FAILED(hr)) return Log().Failed(hr, L"%ls", setFailedLine);
    return S_OK;
}

// The comma must stay the same as in ReadSavedSetupLanguages, which splits the stored text on it.
// "DEU" and "ENU" are saved as "deu,enu".
HRESULT NARVSetupManagerBase::SaveSetupLanguages(const LanguageList& languages) {
    return SetProductPackageVariable(
        bundle_variables::kSetupLanguagesSuffix, setup_languages::JoinLower(languages, L","),
        L"Failed to get the NARV Package Id when saving setup languages.", L"Failed to save NARV Setup Languages.");
}

// The language is passed on exactly as given; unlike the setup languages it is not lower-cased.
HRESULT NARVSetupManagerBase::SaveInstallerUILanguage(const std::wstring& language) {
    return SetProductPackageVariable(bundle_variables::kInstallerUILanguageSuffix, language,
                                     L"Failed to get the NARV Package Id when saving installer ui language.",
                                     L"Failed to save NARV installer ui language.");
}

// Appends to the list, so the caller has to clear it first. Stored text of "ENU, deu,," yields
// "ENU" and "deu": empty pieces are dropped and the blank before "deu" is trimmed.
HRESULT NARVSetupManagerBase::ReadSavedSetupLanguages(LanguageList* languages) {
    std::wstring keyPath;
    HRESULT hr = GetProductRegistryKeyPath(Engine(), &keyPath);
    if (FAILED(hr))
        return Log().Failed(hr, L"Failed to retrieve NARV Registry key Path when getting saved setup languages.");
    std::wstring text;
    hr = ReadProductValue(Log(), keyPath, nullptr, kSetupLanguagesValue, kSetupLanguagesFailures, &text);
    if (FAILED(hr)) return hr;
    // Trimmed but not lower-cased: the language steps lower-case what they keep.
    for (const auto& piece : config::SplitSkippingEmpty(text, L',')) languages->push_back(config::Trim(piece));
    // A value that is present but empty ends here too, giving success with no languages. Callers
    // that need at least one must check the list themselves.
    return S_OK;
}

HRESULT NARVSetupManagerBase::GetSavedSetupLanguages(LanguageList* languages) {
    if (!languages) return E_INVALIDARG;
    // Needed because the reader appends: without it, languages already in the caller's list would
    // mix with the stored ones.
    languages->clear();
    const HRESULT hr = ReadSavedSetupLanguages(languages);
    if (FAILED(hr)) return Log().Failed(hr, L"Failed to retrieve the NARV saved setup languages.");
    return hr;
}

// Kept apart from the public method so that each failing step logs its own line, and the public
// method then adds one line for the whole request.
HRESULT NARVSetupManagerBase::ReadSavedInstallerUILanguage(std::wstring* language) {
    std::wstring keyPath;
    const HRESULT hr = GetProductRegistryKeyPath(Engine(), &keyPath);
    if (FAILED(hr))
        return Log().Failed(hr, L"Failed to retrieve NARV Registry key Path when getting saved installer ui language.");
    return ReadProductValue(Log(), keyPath, kProductRegistryKey, kInstallerUILanguageValue,
                            kInstallerUILanguageFailures, language);
}

HRESULT NARVSetupManagerBase::GetSavedInstallerUILanguage(std::wstring* language) {
    if (!language) return E_INVALIDARG;
    // Cleared before the read so that old text in the caller's string does not survive a failure
    // to build the key path.
    language->clear();
    const HRESULT hr = ReadSavedInstallerUILanguage(language);
    if (FAILED(hr)) return Log().Failed(hr, L"Failed to retrieve the NARV installer ui language.");
    return hr;
}
