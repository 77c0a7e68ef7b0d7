/*
 * Answers the framework's language questions from bundle variables and turns the final setup
 * languages into settings for the product's packages. The getters read through the engine on each
 * call, except the language selection switch, which is kept after its first successful read.
 * OnUpdatedSetupLanguages is where the results meet: it publishes the product languages, finds out
 * whether the product is installed, settles one primary language and passes it to the two language
 * group walks. The package id and installed state must be known before the primary language is
 * determined, because they decide between the stored language and a new choice.
 */
#include "product/NARVSetupManagerBase.h"

#include <algorithm>

#include "BundleVariables.h"
#include "common/NoCase.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"
#include "languages/LanguageText.h"
#include "languages/SupportedLanguagesVariable.h"
#include "process/BundleStrings.h"
#include "product/PrimaryLanguage.h"
#include "product/ProductPackage.h"

using namespace framework_errors;

namespace {

// Compared without regard to case but appended in this lower-case form, the same case the joined
// language lists use.
constexpr wchar_t kEnglish[] = L"enu";

}  // namespace

NARVSetupManagerBase::~NARVSetupManagerBase() = default;

bool NARVSetupManagerBase::AreSetupLanguagesSupported() { return true; }
bool NARVSetupManagerBase::ShouldDisplayPrimaryLanguageInfo() { return true; }

HRESULT NARVSetupManagerBase::GetSupportedSetupLanguages(std::wstring* languages) {
    const HRESULT hr = ReadSupportedSetupLanguagesVariable(Engine(), languages);
    if (FAILED(hr))
        return Log().Failed(hr, L"Failed to read the burn variable containing the NARV supported setup languages.");
    // The reader's own success code is passed on rather than replaced by S_OK.
    return hr;
}

// Adds to the caller's list and does not clear it, so entries already there stay in front. When
// the variable cannot be read, the list is left as it was.
HRESULT NARVSetupManagerBase::GetDefinedSetupLanguages(LanguageList* languages) {
    if (!languages) return E_INVALIDARG;
    std::wstring text;
    const HRESULT hr = GetStringVariable(Engine(), bundle_variables::kDefinedSetupLanguages, &text);
    if (FAILED(hr))
        return Log().Failed(hr, L"Failed to read the %ls burn variable containing the NARV supported setup languages.",
                            bundle_variables::kDefinedSetupLanguages);
    const LanguageList defined = config::SplitLanguageList(text);
    languages->insert(languages->end(), defined.begin(), defined.end());
    return S_OK;
}

// Only a successful read is remembered: a failed one means "enabled, one language" and is tried again next time.
bool NARVSetupManagerBase::IsSetupLanguageSelectionEnabled(bool* allowSeveral) {
    // Set before the read so that the early return below reports one language. A readable 1 gives
    // true with several allowed, a readable 0 gives false with one, and an unreadable variable
    // gives true with one.
    if (allowSeveral) *allowSeveral = false;
    if (!selectionSwitchRead_) {
        LONGLONG value = 0;
        // A manager without an engine takes the same path as a failed read: selection counts as
        // enabled and the next call tries again.
        const HRESULT hr = Engine()
                               ? Engine()->GetVariableNumeric(bundle_variables::kEnableSetupLanguageSelection, &value)
                               : E_POINTER;
        if (FAILED(hr)) {
            Log().Tolerated(
                hr, L"Failed to read the %ls burn variable containing if NARV should enable language selection.",
                bundle_variables::kEnableSetupLanguageSelection);
            return true;
        }
        selectionEnabled_ = value != 0;
        // Set after the value is stored, and not on the failing path, so selectionEnabled_ is
        // consulted only once it holds a value that was read.
        selectionSwitchRead_ = true;
    }
    if (selectionEnabled_ && allowSeveral) *allowSeveral = true;
    return selectionEnabled_;
}

HRESULT NARVSetupManagerBase::EnsureEnglishSetupLanguage(LanguageList* languages) {
    if (!languages) return E_INVALIDARG;
    // Case is ignored, so a list holding "ENU" counts as having English and gets no second entry.
    const bool present = std::any_of(languages->begin(), languages->end(),
                                     [](const std::wstring& code) { return NoCase::Equals(code, kEnglish); });
    if (!present) languages->push_back(kEnglish);
    return S_OK;
}

// Steps run in order and nothing is rolled back: a failure late in the method leaves the variables
// and component states set before it in place.
HRESULT NARVSetupManagerBase::OnUpdatedSetupLanguages(const LanguageSet& setupLanguages) {
    if (!ComponentAccess() || !Engine() || !Configuration())
        return Log().Failed(E_PRODUCT_LANGUAGE_PARTS_MISSING,
                            L"The component manager access pointer is not valid when initializing components for NARV");

    // Tidewell receives the product languages on its command line.
    const std::wstring productLanguages = setup_languages::JoinLower(setupLanguages, L"|");
    // With no languages the variable is not written at all and keeps whatever value it had. Setup
    // goes on either way, since the primary language can still come from the bundle or the
    // registry.
    if (productLanguages.empty()) {
        Log().Error(
            L"No setup languages were provided for the post-install product languages. Ignoring error and "
            L"continuing.");
    } else {
        const HRESULT hr =
            Engine()->SetVariableString(bundle_variables::kTidewellProductLanguages, productLanguages.c_str());
        if (FAILED(hr))
            Log().Tolerated(hr, L"Failed to set post install product languages. Ignoring error and continuing.");
    }

    std::wstring packageId;
    HRESULT hr = GetProductPackageId(&packageId);
    if (FAILED(hr)) return Log().Failed(hr, L"Failed to get the NARV Package Id when setting NARV Primary Language.");
    // This flag picks the source of the primary language: true reads the one stored in the
    // registry, false makes a new choice.
    bool installed = false;
    hr = IsProductPackageInstalled(packageId.c_str(), ComponentAccess(), Log(), &installed);
    if (FAILED(hr))
        return Log().Failed(hr,
                            L"Failed to determine if NARV was already installed when setting NARV Primary Language.");
    std::wstring firstConfigured;
    // Merely a candidate: it is used when the product is not installed and the bundle defines no
    // primary language. A failure to get it still ends the method, even for an installed product.
    hr = Configuration()->GetFirstSetupLanguage(&firstConfigured);
    if (FAILED(hr))
        return Log().Failed(hr, L"Failed to get first configured setup language when setting NARV Primary Language.");

    std::wstring primary;
    hr = DeterminePrimaryLanguage(Engine(), GetSetupAction(), Log(), installed, setupLanguages, firstConfigured,
                                  &primary);
    // These two codes say that the action has no primary language to work with, not that something
    // broke. Returning here also skips both group walks, which need a primary language to match
    // against.
    if (hr == E_NO_PRIMARY_LANGUAGE_AT_UNINSTALL || hr == E_NO_PRIMARY_LANGUAGE_AT_LAYOUT) return S_OK;
    if (FAILED(hr))
        return Log().Failed(hr, L"Failed to determine primary setup language when setting NARV Primary Language.");

    // Both walks must get the same primary language, otherwise the language package marked as
    // primary and the requested start component would differ. If this one fails, the start
    // components keep their present state.
    hr = SetPrimaryLanguageProperties(Engine(), GetSetupAction(), primary, ComponentAccess(), Log());
    if (FAILED(hr)) return hr;
    hr = SetStartComponentsRequested(Engine(), GetSetupAction(), primary, ComponentAccess(), Log());
    if (FAILED(hr)) return hr;
    return S_OK;
}
