// The setup manager at detect begin (configuration, single instance) and after detection (verification, the
// extraction actions, the choices offered to the user, the start handshake, the components).
#include <string>

#include "BundleVariables.h"
#include "SetupErrors.h"
#include "app/StandardSetupManager.h"
#include "config/TextHelpers.h"
#include "errors/ErrorSites.h"
#include "process/BundleStrings.h"
#include "related/InstallRequestedComponents.h"
#include "ui/StandardUIData.h"

using namespace framework_errors;
using setup_errors::E_NEWER_VERSION_INSTALLED;
using setup_errors::E_OTHER_SETUP_RUNNING;
using setup_errors::E_UI_ONLY_ACTION_DONE;
using setup_errors::E_USER_CANCELLED;
using setup_errors::S_ALREADY_INSTALLED;
using setup_errors::S_UI_SUPPRESSED;

namespace {

// The non-empty codes of a "," list, trimmed and lower-cased, in order.
LanguageList LanguageCodes(const std::wstring& text) {
    // Duplicates survive here: "en-US, ,en-us" gives en-us twice, and the blank part is dropped. A
    // caller that needs distinct codes puts them into a set, as OfferLanguageChoices does.
    LanguageList codes;
    for (auto& code : config::SplitLanguageList(text))
        if (!code.empty()) codes.push_back(std::move(code));
    return codes;
}

}  // namespace

// ---- detect begin ----------------------------------------------------------------------------------------------

HRESULT StandardSetupManager::HandleConfiguration(bool* exit, bool bundleInstalled) {
    // Two endings set *exit without being failures: S_ALREADY_INSTALLED and S_FALSE for a setup
    // that is already running. A caller has to look at *exit and not only at FAILED(hr). The
    // installed state is stored because VerifySetup needs it later, when StartSetup runs.
    if (!Guard(E_GUARD_HANDLE_CONFIGURATION, kConfig | kUI | kEngine)) return E_GUARD_HANDLE_CONFIGURATION;
    if (!exit) return E_INVALIDARG;
    bundleInstalled_ = bundleInstalled;
    *exit = false;
    // Writes two log lines, the specific step and then the general one, and hands the code back
    // for the return statement.
    const auto failed = [this](HRESULT hr, const wchar_t* line) {
        log_.Failed(hr, L"%ls", line);
        return log_.Failed(hr, L"Failed to handle configuration");
    };

    HRESULT hr = configManager_->ProcessConfiguration(engine_.get(), bundleInstalled);
    if (FAILED(hr)) return failed(hr, L"Failed to process configuration when starting setup");
    // This is a success code, so the FAILED test above lets it through and it needs a test of its
    // own.
    if (hr == S_ALREADY_INSTALLED) {
        log_.Info(
            L"A silent install was run when the current version was already installed. Exiting setup with no "
            L"actions performed.");
        // The run ends without any user interface, at shut-down too.
        uiManager_->SetUISuppressed(true);
        *exit = true;
        return S_ALREADY_INSTALLED;
    }

    bool silent = false;
    hr = configManager_->IsSilent(&silent);
    if (FAILED(hr)) return failed(hr, L"Failed to retrieve if setup is silent from config manager");
    // Set before any other call to the UI manager on this path, so that a silent run is known as
    // silent from the start.
    uiManager_->SetUISuppressed(silent);

    bool displayRemoveUserSettings = true;
    hr = configManager_->ShouldDisplayRemoveUserSettingsOption(&displayRemoveUserSettings);
    if (FAILED(hr)) return failed(hr, L"Failed get Should Display Remove User Settings Option");
    hr = uiManager_->DisplayRemoveUserSettingsOption(displayRemoveUserSettings);
    if (FAILED(hr)) return failed(hr, L"StandardUIManager::DisplayRemoveUserSettingsOption Failed");

    // The claim is made only after configuration was processed, since it takes the configuration
    // manager as input, and before the components are updated, so a second setup leaves without
    // touching them.
    hr = singleInstance_.FirstInstance(configManager_.get(), log_);
    if (FAILED(hr)) {
        log_.Tolerated(hr, L"CheckAndSetFirstInstance failed");
        if (hr == E_OTHER_SETUP_RUNNING) {
            log_.Tolerated(E_OTHER_SETUP_RUNNING, L"Setup Package already running. Exiting silently");
            // Without this the shut-down of the second setup could still show its closing prompts.
            uiManager_->SetUISuppressed(true);
            *exit = true;
            return S_FALSE;
        }
        // Any other failure: the run goes on without the mutex.
    }

    hr = configManager_->UpdateComponents(engine_.get(), componentManager_.get());
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to update components from config manager");

    // Reached only on the full path: both early exits and all returned failures leave the flag
    // untouched.
    configurationHandled_ = true;
    return S_OK;
}

// ---- after detection -------------------------------------------------------------------------------------------

HRESULT StandardSetupManager::StartSetup(bool* complete, bool) {
    // Runs in three stages: extraction actions that need no user interface, the offer, then the
    // user's answer. *complete turns true when nothing is left to do, that is after an extraction,
    // a cancellation or a UI-only action. A normal start returns S_OK with *complete false.
    if (!Guard(E_GUARD_START_SETUP, kConfig | kUI | kEngine | kConfigured)) return E_GUARD_START_SETUP;
    if (!complete) return E_INVALIDARG;
    *complete = false;

    SetupAction action = SETUP_ACTION_NONE;
    HRESULT hr = configManager_->GetSetupAction(&action);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve setup action from config manager");

    bool handled = false;
    hr = HandleExtractionAction(action, &handled);
    // On failure handled is still false, so *complete stays false and the error code alone tells
    // the caller.
    if (FAILED(hr) || handled) {
        *complete = handled;
        return hr;
    }

    // Both stages work on this one record: OfferStart fills it and may change its action, and
    // AcceptStart falls back to it when the user interface is suppressed.
    StartChoices offered;
    offered.action = action;
    hr = OfferStart(&offered);
    if (FAILED(hr)) return hr;
    return AcceptStart(offered, complete);
}

// Decides what the user interface offers at the start and hands it over.
HRESULT StandardSetupManager::OfferStart(StartChoices* offered) {
    // The order matters. The related bundles are looked at first because CheckUpgradeControlMsi
    // has nothing to do once an upgrade is known, and both come before the language choices, which
    // depend on relatedUpgrade_. Verification precedes everything handed to the user interface.
    bool relatedUpgrade = false;
    HRESULT hr = AnyRelatedUpgrade(&relatedUpgrade);
    if (FAILED(hr))
        return log_.Failed(hr,
                           L"Failed to determine if related bundle with an upgrade or a patch relation existed "
                           L"during DetermineSelectedLanguage.");
    // Only ever raised here, never lowered, so an upgrade established earlier is not lost when no
    // related bundle is found.
    if (relatedUpgrade) relatedUpgrade_ = true;

    hr = CheckUpgradeControlMsi(offered->action);
    if (FAILED(hr)) return hr;
    hr = VerifySetup(offered->action, bundleInstalled_);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to verify setup");

    // Relies on the order of the enumeration: values below SETUP_ACTION_HELP become an install,
    // while HELP and those after it stay as they are. It follows VerifySetup, so a repair in
    // prerequisite mode is still checked as a repair before it is turned into an install.
    if (prerequisiteMode_ && offered->action < SETUP_ACTION_HELP) offered->action = SETUP_ACTION_INSTALL;

    hr = configManager_->IsRemoveShared(&offered->removeShared);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve if setup is removing shared from config manager");
    hr = configManager_->IsRemoveUserSettings(&offered->removeUserSettings);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve if setup is removing user settings from config manager");

    // Stays empty when setup languages are not supported, and is then passed on as an empty
    // string.
    std::wstring supportedText;
    hr = OfferLanguageChoices(offered->action, &supportedText, &offered->languages);
    if (FAILED(hr)) return hr;

    // The two product-version choices are never offered in this system; their defaults follow the offer.
    hr = uiManager_->EnableNARV2018Selection(IsNARV2018SelectionOffered());
    if (FAILED(hr)) return hr;
    // A default counts only while its selection is offered, so a choice the user never sees cannot
    // be switched on.
    offered->narv2018 = IsNARV2018SelectionOffered() && IsNARV2018SelectedByDefault();
    hr = uiManager_->EnableNARV2019Selection(IsNARV2019SelectionOffered());
    if (FAILED(hr)) return hr;
    offered->narv2019 = IsNARV2019SelectionOffered() && IsNARV2019SelectedByDefault();

    auto startData = MakeComObject<StandardUIData>();
    if (!startData) return log_.Failed(E_CREATE_UI_DATA, L"Failed to create UI Data instance");
    startData->SetSetupAction(offered->action);
    // Takes the member and not the local result, because the upgrade control MSI may have raised
    // it too.
    startData->SetIsUpgrade(relatedUpgrade_);
    startData->SetRemoveShared(offered->removeShared);
    startData->SetRemoveUserSettings(offered->removeUserSettings);
    startData->SetSupportedLanguages(supportedText.c_str());
    startData->SetSelectedLanguages(offered->languages.c_str());
    startData->SetNARV2018Selected(offered->narv2018);
    startData->SetNARV2019Selected(offered->narv2019);
    hr = uiManager_->OnStartup(startData.get());
    if (FAILED(hr)) return log_.Failed(hr, L"OnStartup call failed in UI Manager");
    return S_OK;
}

// Waits for the user to start setup (a silent run takes what was offered) and starts the run with the choices.
HRESULT StandardSetupManager::AcceptStart(const StartChoices& offered, bool* complete) {
    // Starts from a copy of the offer, which the wait then overwrites with the user's choices.
    // Cancellation and a finished UI-only action end the setup with S_OK and *complete true,
    // before any choice is stored. Both must be tested ahead of the general FAILED check, or an
    // ordinary cancellation could be reported as an error.
    HWND window = nullptr;
    StartChoices chosen = offered;
    HRESULT hr =
        uiManager_->WaitForSetupStart(&window, &chosen.action, &chosen.removeShared, &chosen.removeUserSettings,
                                      &chosen.languages, &chosen.narv2018, &chosen.narv2019);
    if (hr == E_USER_CANCELLED) {
        log_.Info(L"User cancelled while waiting to start setup");
        hr = SetUIState(UI_STATE_CANCELLED, true);
        if (FAILED(hr)) return log_.Failed(hr, L"Failed to change ui state to cancelled");
        *complete = true;
        return S_OK;
    }
    if (hr == E_UI_ONLY_ACTION_DONE) {
        log_.Info(L"A UI only setup action has completed. Marking setup complete.");
        *complete = true;
        return S_OK;
    }
    if (hr == S_UI_SUPPRESSED) {
        // Silent: the configured choices stand, without the product-version choices.
        window = nullptr;
        // Copied again because the wait received pointers into chosen and may have altered it.
        chosen = offered;
        chosen.narv2018 = chosen.narv2019 = false;
    } else if (FAILED(hr)) {
        return log_.Failed(hr, L"WaitForSetupStart Failed");
    }

    hr = SetUIState(UI_STATE_DETECTING, true);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to change ui state to detecting");

    // These members have to be set before InitializeComponents, which reads setupAction_ to decide
    // whether the requests are written. Shut-down reads it as well, for the launch and for the
    // final uninstall.
    setupAction_ = chosen.action;
    removeShared_ = chosen.removeShared;
    window_ = window;
    // The codes are added behind those already in the list; nothing is cleared first.
    for (auto& code : LanguageCodes(chosen.languages)) userLanguages_.push_back(std::move(code));

    // The engine variable is numeric, so the flag is passed as 1 or 0. It is set in both cases,
    // which overwrites a value left from before.
    hr = engine_->SetVariableNumeric(bundle_variables::kRemoveUserSettings, chosen.removeUserSettings ? 1 : 0);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to set remove user settings numeric variable");

    StoreNARV2018Selection(chosen.narv2018);
    StoreNARV2019Selection(chosen.narv2019);

    hr = InitializeComponents();
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize components");
    // An uninstall must not create the key anew. The call returns nothing, as a failure in it does
    // not stop the setup.
    if (setupAction_ == SETUP_ACTION_INSTALL || setupAction_ == SETUP_ACTION_REPAIR) PreCreateUserKey();

    // Set last, so a failure in any step above leaves the setup marked as not started. Shutdown
    // resets it.
    setupStarted_ = true;
    return S_OK;
}

// For any action other than the two extractions it returns S_OK with *handled false, which tells
// StartSetup to carry on. S_OK alone therefore does not mean that something was extracted.
HRESULT StandardSetupManager::HandleExtractionAction(SetupAction action, bool* handled) {
    *handled = false;
    HRESULT hr = S_OK;
    if (action == SETUP_ACTION_EXTRACT_SETTINGS) {
        hr = configManager_->ExtractSettingsFile();
        if (FAILED(hr)) log_.Failed(hr, L"Failed to extract settings file");
    } else if (action == SETUP_ACTION_EXTRACT_ADDITIONAL_SETTINGS) {
        hr = configManager_->ExtractAdditionalSettingsFile();
        if (FAILED(hr)) log_.Failed(hr, L"Failed to extract additionalsettings file");
    } else {
        return S_OK;
    }
    // A second, general line that adds the action number to the specific one logged above.
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to handle no start ui no process action. Setup Action: %d",
                           static_cast<int>(action));
    log_.Info(L"Handled No Start UI, No Process Action. Marking setup complete. Action: %d", static_cast<int>(action));
    *handled = true;
    return S_OK;
}

// Shared by the start, where a hit makes the run an upgrade, and by the shut-down, where it
// prevents the launch of the program. A change to the list of relations affects both.
HRESULT StandardSetupManager::AnyRelatedUpgrade(bool* found) {
    return relatedBundles_->AnyWithRelationTypeIn({BOOTSTRAPPER_RELATION_UPGRADE, BOOTSTRAPPER_RELATION_PATCH}, found);
}

// Matters only for an install not yet known to be an upgrade. If the MSI is found installed on the
// first call, the decided and upgrade flags become true, and unless the downgrade flag is set as
// well, relatedUpgrade_ follows. A downgrade alone stops the setup. With both flags set, or
// neither, nothing changes.
HRESULT StandardSetupManager::CheckUpgradeControlMsi(SetupAction action) {
    if (relatedUpgrade_ || action != SETUP_ACTION_INSTALL) return S_OK;
    if (!upgradeControlMsiDecided_) {
        bool installed = false;
        const HRESULT hr = componentManager_->IsUpgradeControlMSIInstalled(&installed);
        if (FAILED(hr))
            return log_.Failed(hr, L"Failed to get if the upgrade control MSI component was already installed.");
        // The decision stays open in this case, so a later call asks the component manager again.
        if (!installed) return S_OK;
        log_.Info(L"The Upgrade Control MSI component is already installed. Setup will be treated as an upgrade.");
        upgradeControlMsiDecided_ = true;
        upgradeControlMsiUpgrade_ = true;
    }
    if (upgradeControlMsiUpgrade_ && !upgradeControlMsiDowngrade_) {
        log_.Info(L"The Upgrade Control MSI component is a upgrade.");
        relatedUpgrade_ = true;
    } else if (upgradeControlMsiDowngrade_ && !upgradeControlMsiUpgrade_) {
        log_.Error(L"The Upgrade Control MSI component is a downgrade.");
        return E_NEWER_VERSION_INSTALLED;
    }
    return S_OK;
}

// The tests run in a fixed order, operating system, platform, then repair, and the first to fail
// decides the code and the error shown. A query that itself fails is only logged and returned,
// without replacing the current error, since it says nothing about the requirement.
HRESULT StandardSetupManager::VerifySetup(SetupAction action, bool bundleInstalled) {
    // Each failed test replaces the current error with its own and ends the run.
    const auto fail = [this](HRESULT code, const wchar_t* line, StandardErrorType type, const ErrorSiteTexts& texts,
                             const wchar_t* param1 = nullptr) {
        log_.Failed(code, L"%ls", line);
        ReplaceCurrentError(log_, texts, type, code, param1);
        return code;
    };

    bool requiredOS = false;
    HRESULT hr = configManager_->IsRequiredOS(&requiredOS);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve if setup is running on required OS from config manager");
    if (!requiredOS)
        return fail(E_REQUIRED_OS, L"The setup is not running on the required OS", ERROR_TYPE_REQUIRED_OS,
                    {L"Failed to retrieve Current Error Info instance for Required OS error",
                     L"Failed to create instance of StandardError for Required OS error"});

    bool requiredPlatform = false;
    hr = configManager_->IsRequiredPlatform(&requiredPlatform);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve if setup is running on required Plaftorm from config manager");
    if (!requiredPlatform) {
        std::wstring platform;
        // The name is only extra detail for the error. Any result but S_OK, other success codes
        // included, drops it, and the error is then raised with a null parameter instead of a
        // doubtful text.
        if (configManager_->GetRequiredPlatformString(&platform) != S_OK) platform.clear();
        return fail(E_REQUIRED_PLATFORM, L"The setup is not running on the required Platform",
                    ERROR_TYPE_REQUIRED_PLATFORM,
                    {L"Failed to retrieve Current Error Info instance for Required Platform error",
                     L"Failed to create instance of StandardError for Required Platform error"},
                    platform.empty() ? nullptr : platform.c_str());
    }

    // Uses the installed state kept from HandleConfiguration. Other actions pass whether the
    // bundle is installed or not.
    if (action == SETUP_ACTION_REPAIR && !bundleInstalled)
        return fail(E_REPAIR_NOT_INSTALLED, L"A repair was run when the setup package was not installed",
                    ERROR_TYPE_REPAIR_NOT_INSTALLED,
                    {L"Failed to retrieve Current Error Info instance for repair when not installed error",
                     L"Failed to create instance of StandardError for repair when not installed error"});
    return S_OK;
}

// The supported languages are collected even when selection is disabled. In that case
// selectedLanguages is left as it came, and the UI language is not set either.
HRESULT StandardSetupManager::OfferLanguageChoices(SetupAction action, std::wstring* supportedText,
                                                   std::wstring* selectedLanguages) {
    if (AreSetupLanguagesSupported()) {
        const HRESULT hr = GetSupportedSetupLanguages(supportedText);
        // Means that no list is available, which is acceptable: the text becomes empty and no
        // codes are added. Other failures end the start.
        if (hr == E_NOTIMPL) {
            supportedText->clear();
        } else if (FAILED(hr)) {
            return log_.Failed(hr, L"Failed to get supported setup languages");
        }
        // The set holds normalised codes, while supportedText keeps its original spelling for the
        // user interface.
        for (auto& code : LanguageCodes(*supportedText)) supportedSetupLanguages_.insert(std::move(code));
    }

    bool allowSeveral = false;
    if (!IsSetupLanguageSelectionEnabled(&allowSeveral))
        return uiManager_->EnableSetupLanguageSelection(false, allowSeveral);

    HRESULT hr = DetermineSelectedSetupLanguages(selectedLanguages, allowSeveral);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to determine selected setup languages");
    std::wstring uiLanguage;
    hr = DetermineInstallerUILanguage(&uiLanguage);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to determine specified UI Language");
    hr = uiManager_->SetUILanguage(uiLanguage.c_str());
    if (FAILED(hr)) return hr;

    // A fresh install of a product that is already there keeps the languages it was installed with.
    bool enabled = true;
    // For an install without an upgrade, a product already present gives enabled = false. For an
    // upgrade, a repair or an uninstall the product is not queried and the selection stays
    // enabled.
    if (action == SETUP_ACTION_INSTALL && !relatedUpgrade_) {
        bool installed = false;
        hr = IsProductInstalled(&installed);
        if (FAILED(hr)) return log_.Failed(hr, L"Failed to determine whether to use saved setup languages on install");
        enabled = !installed;
    }
    hr = uiManager_->EnableSetupLanguageSelection(enabled, allowSeveral);
    if (FAILED(hr)) return hr;
    // Which language is the primary one is a question only when several can be chosen and the
    // choice is open.
    if (enabled && allowSeveral) return uiManager_->DisplayPrimaryLanguageInfo(ShouldDisplayPrimaryLanguageInfo());
    return S_OK;
}

// ---- components ------------------------------------------------------------------------------------------------

// A stored value that cannot be read as the list (wrong type, odd size, no terminator) counts as nothing stored:
// it must not stop the install that replaces it, nor the repair, nor the uninstall that removes it.
HRESULT StandardSetupManager::ReadStoredRequests(ComponentIdSet* ids, bool* damageLogged) {
    // Damaged data is turned into the code for nothing stored, so callers handle both in one
    // branch. Other failures pass through unchanged. The caller owns damageLogged and passes the
    // same flag to both reads, which keeps the log to one line for the same damage.
    const HRESULT hr = ReadInstallRequestedComponents(engine_.get(), ids);
    if (hr != HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) return hr;
    // The failed read may have left part of the list behind.
    ids->clear();
    if (!*damageLogged) {
        *damageLogged = true;
        log_.Tolerated(hr,
                       L"Failed to read the stored requested components: the stored value is damaged. Treating it "
                       L"as absent. Ignoring error and continuing.");
    }
    return E_NO_STORED_REQUESTED_COMPONENTS;
}

// Reads the stored requests, updates the components from them, writes the new set on an install,
// and reads again. The first read must precede the write, which would otherwise replace the
// earlier requests before they were taken into account.
HRESULT StandardSetupManager::InitializeComponents() {
    ComponentIdSet stored;
    bool damageLogged = false;
    HRESULT hr = ReadStoredRequests(&stored, &damageLogged);
    if (hr == E_NO_STORED_REQUESTED_COMPONENTS) {
        stored.clear();
    } else if (FAILED(hr)) {
        return log_.Failed(hr, L"Failed to get stored requested components to update requested components.");
    }
    hr = UpdateRequestedComponents(stored);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to update requested components.");

    // Repair and uninstall leave the stored value alone, so their second read finds what the first
    // one did.
    if (setupAction_ == SETUP_ACTION_INSTALL) {
        hr = WriteInstallRequestedComponents(componentManager_.get(), engine_.get());
        if (FAILED(hr)) return hr;
    }

    // The members are filled from what is stored now, not from the local set: after an install
    // that is the list just written.
    storedRequestedComponents_.clear();
    hr = ReadStoredRequests(&storedRequestedComponents_, &damageLogged);
    if (hr == E_NO_STORED_REQUESTED_COMPONENTS) {
        // Kept apart from the set, because an empty set alone could not tell a stored empty list
        // from no list at all.
        storedRequestedComponentsPresent_ = false;
    } else if (FAILED(hr)) {
        return hr;
    } else {
        storedRequestedComponentsPresent_ = true;
    }

    BOOTSTRAPPER_RESUME_TYPE resumeType = BOOTSTRAPPER_RESUME_TYPE_NONE;
    hr = configManager_->GetResumeType(&resumeType);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve resume type from config manager");
    // The package name is of use only when the run resumes after a restart. If it cannot be read,
    // the run continues with an empty name, as if no package had been recorded.
    if (resumeType == BOOTSTRAPPER_RESUME_TYPE_REBOOT) {
        hr = GetStringVariable(engine_.get(), bundle_variables::kWixBundleForcedRestartPackage, &resumePackage_);
        if (FAILED(hr)) {
            log_.Tolerated(hr,
                           L"Failed to retrieve last package processed before restart variable. Ignoring error "
                           L"and continuing.");
            resumePackage_.clear();
        } else {
            log_.Info(L"Setting last component processed before restart to the %ls component", resumePackage_.c_str());
        }
    }
    return S_OK;
}

void StandardSetupManager::PreCreateUserKey() {
    raii::RegKey key;
    // An existing key is simply opened and its content is kept. The non-volatile option applies
    // only when the key is created here, and makes it outlast a restart. The handle is not used
    // further; raii::RegKey holds it until the method ends.
    const LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Orinthal", 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS)
        log_.Error(L"Failed to pre-create non-volatile registry key. Ignoring error and continuing. Error: %d",
                   static_cast<int>(status));
}
