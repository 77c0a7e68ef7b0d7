/*
 * Decides whether the chosen setup languages fit one of the combinations a component lists in its
 * bundle variable. IsExclusiveSetupLanguageMatch reads the variable and hands its text to
 * MatchExclusiveCombinations, which splits and checks every combination before Matches compares
 * any. A malformed value comes back as a failure code, not as a plain mismatch, and only the outer
 * function logs it.
 */
#include "languages/ExclusiveSetupLanguages.h"

#include <algorithm>
#include <vector>

#include "BundleVariables.h"
#include "common/Raii.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"
#include "process/BundleStrings.h"

using namespace framework_errors;

namespace setup_languages {

namespace {

constexpr wchar_t kAnyFurther[] = L"*";

// A "*" lifts the size check and counts as present itself, but the other codes must still be in
// the set. Against {enu, deu}, "enu,*" matches, while "enu" alone fails on size, 1 against 2.
bool Matches(const std::vector<std::wstring>& combination, const LanguageSet& setupLanguages) {
    const bool open = std::find(combination.begin(), combination.end(), kAnyFurther) != combination.end();
    if (!open && combination.size() != setupLanguages.size()) return false;
    return std::all_of(combination.begin(), combination.end(), [&](const std::wstring& code) {
        return (open && code == kAnyFurther) || setupLanguages.count(code) != 0;
    });
}

}  // namespace

HRESULT MatchExclusiveCombinations(const std::wstring& value, const LanguageSet& setupLanguages, bool* match) {
    if (!match) return E_INVALIDARG;
    *match = false;
    if (value.empty()) return E_EXCLUSIVE_LANGUAGES_EMPTY;

    std::vector<std::vector<std::wstring>> combinations;
    for (const auto& piece : config::SplitSkippingEmpty(value, L'|')) {
        // A piece of blanks is an empty code that no set holds; a combination of nothing else has no code.
        auto codes = config::SplitLanguageList(config::Trim(piece));
        // all_of is also true for an empty list, so a piece that yields no codes is rejected too.
        // One such piece fails the whole value, even if an earlier combination would match.
        if (std::all_of(codes.begin(), codes.end(), [](const std::wstring& code) { return code.empty(); }))
            return E_EXCLUSIVE_LANGUAGES_EMPTY_COMBINATION;
        combinations.push_back(std::move(codes));
    }
    *match = std::any_of(combinations.begin(), combinations.end(),
                         [&](const auto& combination) { return Matches(combination, setupLanguages); });
    return S_OK;
}

HRESULT IsExclusiveSetupLanguageMatch(IBootstrapperEngine* engine, const FailureLog& log, LPCWSTR componentId,
                                      const LanguageSet& setupLanguages, bool* match) {
    // Checked before the name is built, since a std::wstring cannot be made from a null
    // componentId.
    if (!engine || !componentId || !match) return E_INVALIDARG;
    *match = false;
    const raii::ComPtr<IBootstrapperEngine> hold{engine};
    const std::wstring variable = std::wstring(componentId) + bundle_variables::kExclusiveSetupLanguagesSuffix;

    std::wstring value;
    HRESULT hr = GetStringVariable(engine, variable.c_str(), &value);
    if (FAILED(hr))
        return log.Failed(hr,
                          L"Failed to retrieve exclusive setup languages burn variable. ComponentId: %ls, "
                          L"BurnVariable: %ls",
                          componentId, variable.c_str());
    // The match pointer was checked above, so past the two codes logged below only S_OK is left to
    // return.
    hr = MatchExclusiveCombinations(value, setupLanguages, match);
    if (hr == E_EXCLUSIVE_LANGUAGES_EMPTY)
        return log.Failed(hr, L"Exclusive Setup Languages burn variable is empty. ComponentId: %ls, BurnVariable: %ls",
                          componentId, variable.c_str());
    if (hr == E_EXCLUSIVE_LANGUAGES_EMPTY_COMBINATION)
        return log.Failed(hr,
                          L"Exclusive Setup Languages burn variable has an empty combo. ComponentId: %ls, "
                          L"BurnVariable: %ls",
                          componentId, variable.c_str());
    return hr;
}

}  // namespace setup_languages
