/*
 * Settles which language is the product's primary one and applies it to the bundle's components.
 * An installed product keeps the language stored in its registry key, while a new one takes the
 * bundle's definition, the first configured language or a default, in that order. The result then
 * drives two walks over component groups, one setting a variable for each language package and one
 * requesting the matching start component. Both walks share one routine and differ in group, error
 * codes and the action taken on a member. DeterminePrimaryLanguage has to succeed first, since a
 * walk fails when no member matches the language it is given.
 */
#include "product/PrimaryLanguage.h"

#include <vector>

#include "BundleVariables.h"
#include "common/Raii.h"
#include "common/NoCase.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"
#include "languages/DefaultSetupLanguage.h"
#include "process/BundleStrings.h"
#include "product/ProductRegistry.h"

using namespace framework_errors;

namespace {

// Read from the same product key as the saved setup languages and the saved installer UI language.
constexpr wchar_t kPrimaryLanguageValue[] = L"PrimaryLanguage";

// Rows follow the read's steps: open, size, read. Each row pairs a general failure with a
// not-found outcome, and the not-found code is the same in all three. CheckSavedPrimaryLanguage
// later folds these codes into one, so the exact cause has to be taken from the log.
constexpr ProductValueFailures kPrimaryLanguageFailures = {
    {{E_SAVED_PRIMARY_LANGUAGE_OPEN,
      L"Failed to open NARV Registry key to get saved Primary language. Key: %ls, RegOpenKeyExW result: %d"},
     {E_SAVED_PRIMARY_LANGUAGE_NOT_FOUND,
      L"Failed to find NARV Registry key to get saved Primary language. Key: %ls, RegOpenKeyExW result: %d", true}},
    {{E_SAVED_PRIMARY_LANGUAGE_SIZE,
      L"Failed to retrieve size of NARV Primary Language from the NARV Registry Key. Key: %ls, Value: %ls, "
      L"RegGetValueW result: %d"},
     {E_SAVED_PRIMARY_LANGUAGE_NOT_FOUND,
      L"Failed to find the NARV Primary Language in the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW "
      L"result: %d",
      true}},
    {{E_SAVED_PRIMARY_LANGUAGE_READ,
      L"Failed to retrieve the Primary language from the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW "
      L"result: %d"},
     {E_SAVED_PRIMARY_LANGUAGE_NOT_FOUND,
      L"Failed to find the Primary Language in the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW result: %d",
      true}},
};

// For these actions a walk succeeds without touching a component, so neither variables nor
// requested states change.
bool SkipsLanguagePackages(SetupAction action) {
    return action == SETUP_ACTION_UNINSTALL || action == SETUP_ACTION_LAYOUT;
}

// The primary language of a product that is not installed yet.
HRESULT ChooseNewPrimaryLanguage(IBootstrapperEngine* engine, const FailureLog& log, const LanguageSet& setupLanguages,
                                 const std::wstring& firstConfiguredLanguage, std::wstring* primary) {
    std::wstring defined;
    const HRESULT hr = GetStringVariable(engine, bundle_variables::kDefinedSetupPrimaryLanguage, &defined);
    if (FAILED(hr))
        return log.Failed(hr,
                          L"Failed to retrieve defined setup primary language when setting NARVLanguage Primary "
                          L"Language. Burn Variable: %ls",
                          bundle_variables::kDefinedSetupPrimaryLanguage);
    // The bundle's choice wins outright: it is neither lower-cased nor checked against the setup
    // languages. A definition that matches no member of the language group therefore surfaces
    // later, as the not-found failure of the walk.
    if (!defined.empty()) {
        *primary = defined;
        return S_OK;
    }
    // The lookup lower-cases the code, so the set must hold lower-case codes for a match. A first
    // configured "DEU" with "deu" in the set gives "deu"; if "deu" is absent, the default is used
    // instead.
    if (!firstConfiguredLanguage.empty() && setupLanguages.count(NoCase::ToLower(firstConfiguredLanguage))) {
        *primary = NoCase::ToLower(firstConfiguredLanguage);
        return S_OK;
    }
    *primary = GetDefaultSetupLanguage(SetupLanguageSet(setupLanguages.begin(), setupLanguages.end()));
    // The chooser falls back to "enu" even when that is no setup language; a primary language whose packages
    // are not installed would leave the product without one, so take a setup language instead.
    if (!setupLanguages.empty() && !setupLanguages.count(*primary)) {
        // If the set begins with "deu" and lacks "enu", a default of "enu" is replaced by "deu".
        // The log line comes before the assignment because it needs the rejected language as well.
        log.Info(L"The default primary language %ls is not a setup language. Using %ls instead.", primary->c_str(),
                 setupLanguages.begin()->c_str());
        *primary = *setupLanguages.begin();
    }
    // With no setup languages at all there is nothing to replace the default with, so the
    // chooser's answer stands.
    return S_OK;
}

// One language group and what its walk fails with: no engine or component manager, a member without a language
// code, no member for the primary language.
struct GroupWalk {
    const wchar_t* group;
    // Returned as it is, without a log line, when a pointer is null.
    HRESULT partsMissingCode;
    HRESULT emptyCode;
    HRESULT notFoundCode;
    // Used as a format with one argument, so it must contain exactly one %ls.
    const wchar_t* notFoundLine;  // takes the primary language
};

// Each member of the group in turn (not at uninstall or layout): its language code (an empty one fails), then
// visit (id, whether it is the primary language's member), whose failure ends the walk. Members before a failing
// one have been visited. A group without the primary language's member fails after the walk.
template <typename Visit>
HRESULT WalkLanguageGroup(IBootstrapperEngine* engine, SetupAction action, IStandardComponentManagerAccess* components,
                          const FailureLog& log, const std::wstring& primary, const GroupWalk& walk, Visit visit) {
    // Tested before the action, so a null pointer fails even at uninstall or layout, where the
    // walk would have had nothing to do.
    if (!engine || !components) return walk.partsMissingCode;
    if (SkipsLanguagePackages(action)) return S_OK;
    // Holds both interfaces until the walk returns, as visit calls through the same raw pointers.
    const raii::ComPtr<IBootstrapperEngine> holdEngine{engine};
    const raii::ComPtr<IStandardComponentManagerAccess> holdComponents{components};

    std::vector<std::wstring> ids;
    HRESULT hr = components->IterateComponentGroup(walk.group, &ids);
    if (FAILED(hr)) return hr;
    bool found = false;
    for (const auto& id : ids) {
        std::wstring languageCode;
        hr = components->GetComponentLanguageCode(id.c_str(), &languageCode);
        if (FAILED(hr))
            return log.Failed(hr,
                              L"Failed to retrieve component language code when setting NARVLanguage Primary "
                              L"Language. ComponentId: %ls",
                              id.c_str());
        // Without a code the member cannot be compared, and treating it as not primary would hide
        // a component that lacks its language, so the walk stops.
        if (languageCode.empty())
            return log.Failed(walk.emptyCode,
                              L"Failed to retrieve component language code when setting NARVLanguage Primary "
                              L"Language. The returned value was empty. It should not be empty. ComponentId: %ls",
                              id.c_str());
        // Ignoring case matters because a primary language defined by the bundle or read from the
        // registry arrives here in its original case.
        const bool isPrimary = NoCase::Equals(languageCode, primary);
        // Once true it stays true, so later members in other languages do not undo the match, and
        // several members may share the primary language.
        found = found || isPrimary;
        // Members in other languages are visited too, so that visit can switch them off
        // explicitly.
        hr = visit(id, isPrimary);
        if (FAILED(hr)) return hr;
    }
    // An empty group ends here as well. By this point the members have been visited as not
    // primary: for "fra" against members "deu" and "enu", both have been switched off before the
    // failure is returned.
    if (!found) return log.Failed(walk.notFoundCode, walk.notFoundLine, primary.c_str());
    return S_OK;
}

}  // namespace

HRESULT ReadSavedPrimaryLanguage(IBootstrapperEngine* engine, const FailureLog& log, std::wstring* language) {
    if (!engine || !language) return E_INVALIDARG;
    // Keeps old text in the caller's string from passing for a stored language when the key path
    // cannot be built.
    language->clear();
    const raii::ComPtr<IBootstrapperEngine> hold{engine};
    std::wstring keyPath;
    const HRESULT hr = GetProductRegistryKeyPath(engine, &keyPath);
    if (FAILED(hr))
        return log.Failed(hr, L"Failed to retrieve NARV Registry key Path when getting saved Primary language.");
    return ReadProductValue(log, keyPath, kProductRegistryKey, kPrimaryLanguageValue, kPrimaryLanguageFailures,
                            language);
}

// Reduces a failed read and an empty value to one code, so callers need not tell them apart. The
// language itself is dropped; a caller that wants it reads again.
HRESULT CheckSavedPrimaryLanguage(IBootstrapperEngine* engine, const FailureLog& log) {
    std::wstring language;
    const HRESULT hr = ReadSavedPrimaryLanguage(engine, log, &language);
    if (FAILED(hr)) {
        log.Failed(hr, L"Failed to retrieve saved NARV primary language.");
        return setup_errors::E_SAVED_LANGUAGES_MISSING;
    }
    if (language.empty()) {
        log.Failed(hr, L"Retrieves saved NARV primary language was empty.");
        return setup_errors::E_SAVED_LANGUAGES_MISSING;
    }
    return S_OK;
}

// Layout is ruled out first, whether or not the product is installed. After that the installed
// flag alone chooses between a new language and the stored one, so an uninstall with the flag
// false still goes through the new choice.
HRESULT DeterminePrimaryLanguage(IBootstrapperEngine* engine, SetupAction action, const FailureLog& log,
                                 bool productInstalled, const LanguageSet& setupLanguages,
                                 const std::wstring& firstConfiguredLanguage, std::wstring* primary) {
    if (!engine || !primary) return E_INVALIDARG;
    const raii::ComPtr<IBootstrapperEngine> hold{engine};
    if (action == SETUP_ACTION_LAYOUT) return E_NO_PRIMARY_LANGUAGE_AT_LAYOUT;
    if (!productInstalled)
        return ChooseNewPrimaryLanguage(engine, log, setupLanguages, firstConfiguredLanguage, primary);

    // An installed product keeps the primary language of its first install.
    HRESULT hr = CheckSavedPrimaryLanguage(engine, log);
    // The check comes first because the plain read can succeed with an empty string, which the
    // check turns into a failure. This second read then fills primary.
    if (SUCCEEDED(hr)) hr = ReadSavedPrimaryLanguage(engine, log, primary);
    // At uninstall a missing language becomes a code that OnUpdatedSetupLanguages treats as
    // success, so a damaged registry key does not block removal. For other actions the failure
    // goes back to the caller.
    if (FAILED(hr)) return action == SETUP_ACTION_UNINSTALL ? E_NO_PRIMARY_LANGUAGE_AT_UNINSTALL : hr;
    return S_OK;
}

// Marks one language as primary across the language packages, through a variable per component
// that the engine holds.
HRESULT SetPrimaryLanguageProperties(IBootstrapperEngine* engine, SetupAction action, const std::wstring& primary,
                                     IStandardComponentManagerAccess* components, const FailureLog& log) {
    static constexpr GroupWalk kWalk = {
        kLanguageComponentGroup, E_PRIMARY_PROPERTY_PARTS_MISSING, E_LANGUAGE_MEMBER_CODE_EMPTY,
        E_PRIMARY_LANGUAGE_NOT_IN_LANGUAGE_GROUP,
        L"Failed to set NARV Language Primary Language MSI property. Primary Language was not found. PrimaryLanguage: "
        L"%ls"};
    return WalkLanguageGroup(
        engine, action, components, log, primary, kWalk, [&](const std::wstring& id, bool isPrimary) {
            // The name is the component id followed directly by the suffix. With primary "deu",
            // the "deu" member's variable becomes "1" and an "enu" member's becomes "0". Writing
            // the "0" matters when the setup languages change during a run: a former primary would
            // otherwise keep its "1".
            const std::wstring variable = id + bundle_variables::kPrimaryLanguageSuffix;
            const HRESULT set = engine->SetVariableString(variable.c_str(), isPrimary ? L"1" : L"0");
            if (FAILED(set))
                return log.Failed(set,
                                  isPrimary ? L"Failed to enable primary language MSI Property. Component: %ls"
                                            : L"Failed to disable primary language MSI Property. Component: %ls",
                                  id.c_str());
            return S_OK;
        });
}

// Requests the start component in the primary language and withdraws the request for the others in
// the group. This uses the component manager rather than engine variables, so the engine is needed
// here just for the walk's pointer check.
HRESULT SetStartComponentsRequested(IBootstrapperEngine* engine, SetupAction action, const std::wstring& primary,
                                    IStandardComponentManagerAccess* components, const FailureLog& log) {
    // Missing parts give the general E_INVALIDARG here, while the property walk has a code of its
    // own for them.
    static constexpr GroupWalk kWalk = {
        kStartComponentGroup, E_INVALIDARG, E_START_MEMBER_CODE_EMPTY, E_PRIMARY_LANGUAGE_NOT_IN_START_GROUP,
        L"Failed to set NARV Start requested setup state. Primary Language was not found. PrimaryLanguage: %ls"};
    return WalkLanguageGroup(
        engine, action, components, log, primary, kWalk, [&](const std::wstring& id, bool requested) {
            // Called with false as well as true, so a start component requested for an earlier
            // primary language does not stay requested beside the new one.
            const HRESULT set = components->SetComponentRequested(id.c_str(), requested);
            if (FAILED(set))
                return log.Failed(set,
                                  L"Failed to set NARV Start requested based on setup languages. ComponentId: %ls, "
                                  L"Requested:%ls",
                                  id.c_str(), config::TrueFalse(requested));
            log.Info(
                L"Modified NARV Start component requested state based on primary language. ComponentId: %ls, "
                L"Requested: %ls, PrimaryLangauge: %ls",
                id.c_str(), config::TrueFalse(requested), primary.c_str());
            return S_OK;
        });
}
