// The setup manager between detection and apply: what detection found, and the requested state of every related
// bundle and package by the ordered planning rules.
#include <string>

#include "BundleVariables.h"
#include "SetupErrors.h"
#include "app/StandardSetupManager.h"
#include "common/Format.h"

using namespace framework_errors;
using setup_errors::E_NEWER_VERSION_INSTALLED;

namespace {
// The one failure that ShouldIgnoreLocalNotFound is willing to overlook.
constexpr HRESULT kFileNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);  // 0x80070002
}

// ---- detection -------------------------------------------------------------------------------------------------

HRESULT StandardSetupManager::AddRelatedBundle(LPCWSTR bundleId, BOOTSTRAPPER_RELATED_OPERATION operation,
                                               BOOTSTRAPPER_RELATION_TYPE relationType, DWORD64 version) {
    // Stores what detection reports about the bundle. GetRelatedBundleRequestedState reads the
    // operation, relation type and version back by the same id, so detection has to be complete
    // before bundles are planned.
    if (!Guard(E_GUARD_ADD_RELATED_BUNDLE, kRelated)) return E_GUARD_ADD_RELATED_BUNDLE;
    const HRESULT hr = relatedBundles_->Add(bundleId, operation, relationType, version);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to add related bundle to manager");
    return S_OK;
}

// Derives the direction of the setup from related MSI packages, but only from a package marked as
// upgrade control. The flags are set here and not cleared, so findings from several calls add up.
HRESULT StandardSetupManager::HandleRelatedMsiPackage(LPCWSTR packageId, LPCWSTR, BOOL, DWORD64,
                                                      BOOTSTRAPPER_RELATED_OPERATION operation) {
    if (!Guard(E_GUARD_RELATED_MSI_PACKAGE, kComponents)) return E_GUARD_RELATED_MSI_PACKAGE;
    bool upgradeControl = false;
    const HRESULT hr = componentManager_->GetComponentIsUpgradeControlMSI(packageId, &upgradeControl);
    if (FAILED(hr))
        return log_.Failed(
            hr, L"Failed to GetComponentIsUpgradeControlMSI when evaluating related MSI component. ComponentId: %ls",
            fmt::Text(packageId));
    if (!upgradeControl) return S_OK;
    switch (operation) {
        case BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE:
            upgradeControlMsiDowngrade_ = true;
            upgradeControlMsiDecided_ = true;
            break;
        // Minor updates and major upgrades are treated alike: either means that an older version
        // is being replaced.
        case BOOTSTRAPPER_RELATED_OPERATION_MINOR_UPDATE:
        case BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE:
            upgradeControlMsiUpgrade_ = true;
            upgradeControlMsiDecided_ = true;
            break;
        // Other operations say nothing about the direction, so the decision stays open for another
        // package or call.
        default:
            break;
    }
    return S_OK;
}

HRESULT StandardSetupManager::SetComponentInstalled(LPCWSTR packageId, BOOTSTRAPPER_PACKAGE_STATE state) {
    if (!Guard(E_GUARD_COMPONENT_INSTALLED, kComponents)) return E_GUARD_COMPONENT_INSTALLED;
    // An unknown state is refused because the test below would otherwise record it as not
    // installed, and planning relies on that record.
    if (state == BOOTSTRAPPER_PACKAGE_STATE_UNKNOWN) return E_INVALIDARG;
    // A superseded package counts as installed, since a newer one is in its place and planning
    // should treat the machine as having it. An absent package gives false.
    const bool installed =
        state == BOOTSTRAPPER_PACKAGE_STATE_PRESENT || state == BOOTSTRAPPER_PACKAGE_STATE_SUPERSEDED;
    const HRESULT hr = componentManager_->SetComponentAlreadyInstalled(packageId, installed);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to set component as already installed. Id: %ls", fmt::Text(packageId));
    return S_OK;
}

// ---- related bundles -------------------------------------------------------------------------------------------

HRESULT StandardSetupManager::GetRelatedBundleRequestedState(LPCWSTR bundleId, BOOTSTRAPPER_REQUEST_STATE* state) {
    // Adjusts the requested state of a related bundle. *state comes in with the caller's proposal
    // and is changed in just two cases: prerequisite mode, and an equal version that must be
    // replaced.
    if (!Guard(E_GUARD_RELATED_BUNDLE_STATE, kRelated | kEngine)) return E_GUARD_RELATED_BUNDLE_STATE;
    if (!bundleId || !state) return E_INVALIDARG;
    // A prerequisite run prepares the machine and does not install the product itself, so related
    // bundles are left in place, whatever their version.
    if (prerequisiteMode_) {
        log_.Info(L"Skipping handling of related bundle when installing prerequisites. BundleId: %ls", bundleId);
        *state = BOOTSTRAPPER_REQUEST_STATE_NONE;
        return S_OK;
    }

    BOOTSTRAPPER_RELATED_OPERATION operation = BOOTSTRAPPER_RELATED_OPERATION_NONE;
    HRESULT hr = relatedBundles_->GetOperation(bundleId, &operation);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve operation from related bundle manager. BundleId: %ls", bundleId);
    BOOTSTRAPPER_RELATION_TYPE relation = BOOTSTRAPPER_RELATION_NONE;
    hr = relatedBundles_->GetRelationType(bundleId, &relation);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve relation type from related bundle manager. BundleId: %ls",
                           bundleId);
    DWORD64 version = 0;
    hr = relatedBundles_->GetVersion(bundleId, &version);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve version from related bundle manager. BundleId: %ls", bundleId);
    // The bundle's own version and relation type are needed for the equal-version test. They are
    // read before the decision, and failing to read one ends the planning of this bundle instead
    // of guessing.
    DWORD64 ownVersion = 0;
    hr = engine_->GetVariableVersion(bundle_variables::kWixBundleVersion, &ownVersion);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve setup bundle version variable");
    BOOTSTRAPPER_RELATION_TYPE ownRelation = BOOTSTRAPPER_RELATION_NONE;
    hr = configManager_->GetRelationType(&ownRelation);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve relation type from config manager. BundleId: %ls", bundleId);

    if (operation == BOOTSTRAPPER_RELATED_OPERATION_NONE) {
        const bool sameVersionUpgrade = relation == BOOTSTRAPPER_RELATION_UPGRADE &&
                                        ownRelation != BOOTSTRAPPER_RELATION_UPDATE && version == ownVersion &&
                                        (setupAction_ == SETUP_ACTION_INSTALL || setupAction_ == SETUP_ACTION_REPAIR ||
                                         setupAction_ == SETUP_ACTION_CACHE);
        if (sameVersionUpgrade) {
            log_.Info(L"Same Version Upgrade Detected. Marking to be uninstalled. BundleId: %ls", bundleId);
            *state = BOOTSTRAPPER_REQUEST_STATE_ABSENT;
        }
    } else if (operation == BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE) {
        // A newer version is installed: the user is told here, and once more by the planning callback.
        HandleError(
            E_NEWER_VERSION_INSTALLED,
            fmt::Format(L"A newer version of this product is already installed. BundleId: %ls", bundleId).c_str());
        // The failure is returned whatever HandleError answered, because showing the message does
        // not make the downgrade acceptable. HandleError has also marked the run as failed.
        return E_NEWER_VERSION_INSTALLED;
    }
    // The remaining operations, such as a major upgrade, keep the state that the caller passed in.
    return S_OK;
}

// ---- packages --------------------------------------------------------------------------------------------------

void StandardSetupManager::Skip(BOOTSTRAPPER_REQUEST_STATE* state, const wchar_t* line, LPCWSTR packageId) {
    *state = BOOTSTRAPPER_REQUEST_STATE_NONE;
    // A null line skips silently, for callers whose reason is already in the log.
    if (line) log_.Info(line, packageId);
}

// Runs through the planning rules in a fixed order, and the first one that settles the matter
// returns. *state is both input and output: the rules that find nothing to change leave the
// caller's proposal standing.
HRESULT StandardSetupManager::GetComponentRequestedState(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state) {
    if (!Guard(E_GUARD_COMPONENT_STATE, kComponents | kEngine)) return E_GUARD_COMPONENT_STATE;
    if (!packageId || !state) return E_INVALIDARG;

    // A layout collects packages for use elsewhere, so conditions, installed state and restarts of
    // this machine must not influence it. That is why it is decided before the other rules.
    if (setupAction_ == SETUP_ACTION_LAYOUT) return PlanLayout(packageId, state);

    std::wstring runCondition;
    HRESULT hr = componentManager_->GetComponentRunCondition(packageId, &runCondition);
    if (FAILED(hr)) return hr;
    // An empty condition means that the component has none and always passes this rule. A
    // condition that cannot be evaluated is an error and not a reason to skip.
    if (!runCondition.empty()) {
        BOOL holds = FALSE;
        hr = engine_->EvaluateCondition(runCondition.c_str(), &holds);
        if (FAILED(hr)) return hr;
        if (!holds) {
            Skip(state, L"Skipping component based on failed RunCondition: %ls", packageId);
            return S_OK;
        }
    }

    // The member serves as a position in the package sequence. With packages A, B and C and the
    // value B, A is skipped, B is skipped and clears the value, and C is planned by the rules
    // below. This depends on packages being asked for in the same order as before the restart.
    if (!resumePackage_.empty()) {
        // Everything up to and including the package of the forced restart was handled before it.
        if (resumePackage_ == packageId) resumePackage_.clear();
        Skip(state, L"Resuming from reboot. Skipping previously handled component: %ls", packageId);
        return S_OK;
    }

    // In this mode the prerequisite flag alone decides. The requested flag and the setup languages
    // are not consulted, because the user's choices concern the product that is installed
    // afterwards.
    if (prerequisiteMode_) {
        bool prerequisite = false;
        hr = componentManager_->GetComponentPrereq(packageId, &prerequisite);
        if (FAILED(hr))
            return log_.Failed(hr, L"Failed to retrieve if component is prereq from manager. Id: %ls", packageId);
        if (prerequisite) {
            *state = BOOTSTRAPPER_REQUEST_STATE_PRESENT;
            log_.Info(L"Forcing install of prerequisite component: %ls", packageId);
        } else {
            Skip(state, L"Skipping non-prereq component during prereq setup: %ls", packageId);
        }
        return S_OK;
    }

    bool requested = false;
    hr = componentManager_->GetComponentRequested(packageId, &requested);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve if component is requested. Id: %ls", packageId);
    if (!requested) {
        Skip(state, L"Skipping non-requested component: %ls", packageId);
        return S_OK;
    }

    // Uninstall leaves the language test out. Otherwise a component whose language is not in the
    // current list would be skipped and would remain on the machine.
    if (AreSetupLanguagesSupported() && setupAction_ != SETUP_ACTION_UNINSTALL) {
        bool excluded = false;
        hr = IsComponentExcludedBySetupLanguages(packageId, &excluded);
        if (FAILED(hr)) return hr;
        if (excluded) {
            Skip(state, nullptr, packageId);  // the language test has said why
            return S_OK;
        }
    }

    switch (setupAction_) {
        case SETUP_ACTION_INSTALL:
            return PlanInstallOverInstalled(packageId, state);
        case SETUP_ACTION_UNINSTALL: {
            bool shared = false;
            hr = componentManager_->GetComponentIsShared(packageId, &shared);
            if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve if component is shared. Id: %ls", packageId);
            // A shared component may be in use by another product, so it stays unless removal was
            // asked for through removeShared_. In the other cases the proposed state is kept.
            if (shared && !removeShared_) Skip(state, L"Skipping shared component: %ls", packageId);
            return S_OK;
        }
        case SETUP_ACTION_REPAIR:
            // The repair rules can only hold a package back, so they matter just for packages that
            // would be installed or repaired. A proposal of none or absent passes unchanged.
            if (*state == BOOTSTRAPPER_REQUEST_STATE_PRESENT || *state == BOOTSTRAPPER_REQUEST_STATE_REPAIR)
                return PlanRepair(packageId, state);
            return S_OK;
        default:
            return S_OK;
    }
}

HRESULT StandardSetupManager::PlanLayout(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state) {
    // Without language selection a layout takes in the components of all languages. With it, the
    // choice made for the layout limits what is collected.
    if (IsSetupLanguageSelectionEnabled(nullptr)) {
        bool excluded = false;
        const HRESULT hr = IsComponentExcludedBySetupLanguages(packageId, &excluded);
        if (FAILED(hr)) return hr;
        if (excluded) {
            *state = BOOTSTRAPPER_REQUEST_STATE_NONE;
            log_.Info(
                L"Forcing requested state of \"None\" during a layout for component based on Setup Language : %ls",
                packageId);
            return S_OK;
        }
    }
    *state = BOOTSTRAPPER_REQUEST_STATE_PRESENT;
    log_.Info(L"Forcing requested state of \"Present\" during a layout for component : %ls", packageId);
    return S_OK;
}

// Handles a package that an install finds already present: it can be left untouched, repaired, or
// treated as proposed. A package that is not installed returns early with its state unchanged.
HRESULT StandardSetupManager::PlanInstallOverInstalled(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state) {
    bool installed = false;
    HRESULT hr = componentManager_->GetComponentAlreadyInstalled(packageId, &installed);
    if (FAILED(hr)) {
        log_.Info(L"Failed to retrieve if component already installed. Id: %ls", packageId);
        return hr;
    }
    if (!installed) return S_OK;

    bool blocking = false;
    if (FAILED(componentManager_->GetComponentBlockUpdate(packageId, &blocking))) {
        log_.Info(L"Failed to retrieve if component blocks updates. Id: %ls", packageId);
        // The flag is a restriction, so failing to read it is taken as no restriction, and the
        // install goes on normally.
        blocking = false;
    }
    if (blocking) log_.Info(L"Blocking update for component: %ls", packageId);

    bool repair = false;
    // The condition is read only if the package is meant to be present; a package proposed as none
    // or absent must not be turned into a repair.
    if (*state == BOOTSTRAPPER_REQUEST_STATE_PRESENT) {
        std::wstring condition;
        hr = componentManager_->GetComponentRepairOnInstallCondition(packageId, &condition);
        if (FAILED(hr))
            return log_.Failed(hr, L"Failed to retrieve component repair on install condition. Id: %ls", packageId);
        if (!condition.empty()) {
            BOOL holds = FALSE;
            hr = engine_->EvaluateCondition(condition.c_str(), &holds);
            // A condition that fails to evaluate stops the planning of this package, in contrast
            // to the block flag above, because there is no sensible answer to assume.
            if (FAILED(hr)) {
                log_.Info(L"Failed to evaluate repair on install condition. ComponentId: %ls, Condition: %ls",
                          packageId, condition.c_str());
                return hr;
            }
            repair = holds != FALSE;
            if (repair) log_.Info(L"Repairing component during install: %ls", packageId);
        }
    }

    // Blocking outranks repair. If both are true the result is none, so the installed package
    // stays as it is even when its repair condition holds.
    if (blocking) {
        *state = BOOTSTRAPPER_REQUEST_STATE_NONE;
    } else if (repair) {
        *state = BOOTSTRAPPER_REQUEST_STATE_REPAIR;
    }
    return S_OK;
}

// Failed queries are logged and answered with S_OK here, so one unreadable setting does not
// prevent the repair of the product; the state then stays as proposed.
HRESULT StandardSetupManager::PlanRepair(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state) {
    bool installed = false;
    HRESULT hr = componentManager_->GetComponentAlreadyInstalled(packageId, &installed);
    if (FAILED(hr)) {
        log_.Tolerated(
            hr,
            L"Failed to retrieve if component is already installed when determining to install on repair. Id: %ls. ",
            packageId);
        return S_OK;
    }
    if (!installed) {
        // A missing package is normally put back by a repair, unless the original install did not
        // ask for it. With A and B stored, a missing A is installed and a missing C is skipped. An
        // absent or empty stored list gives no such evidence, so nothing is skipped on its
        // account.
        if (storedRequestedComponentsPresent_ && !storedRequestedComponents_.empty() &&
            storedRequestedComponents_.count(packageId) == 0)
            Skip(state, L"Skipping repair of component not requested during the original install: %ls", packageId);
        return S_OK;
    }
    bool blocking = false;
    hr = componentManager_->GetComponentBlockUpdate(packageId, &blocking);
    if (FAILED(hr)) {
        log_.Tolerated(hr, L"Failed to retrieve if component blocks updates. Id: %ls", packageId);
        blocking = false;
    }
    // Reached for installed packages only. The block flag protects the installed copy from being
    // replaced by a repair, just as it does during an install.
    if (blocking) Skip(state, L"Blocking repair for component: %ls", packageId);
    return S_OK;
}

// ---- cache -----------------------------------------------------------------------------------------------------

bool StandardSetupManager::ShouldIgnoreLocalNotFound(LPCWSTR id, HRESULT hr) {
    // Tested by hand because the method answers with a bool and has no error code to return. False
    // is the cautious answer: the failure is not ignored.
    if (!initialized_ || !componentManager_) {
        log_.Error(L"A function was called before the Setup Manager was initialized");
        return false;
    }
    if (hr != kFileNotFound) return false;
    bool localNotFound = false;
    // The query results go into hrQuery so that they are not confused with hr, the failure being
    // judged.
    HRESULT hrQuery = componentManager_->GetComponentLocalNotFound(id, &localNotFound);
    if (FAILED(hrQuery)) {
        log_.Tolerated(hrQuery, L"Failed to get if local component was not found. Id: %ls", fmt::Text(id));
        return false;
    }
    bool ignore = false;
    hrQuery = componentManager_->GetComponentIgnoreLocalNotFound(id, &ignore);
    if (FAILED(hrQuery)) {
        log_.Tolerated(hrQuery, L"Failed to retrieve if component ignoring local not found error. Id: %ls",
                       fmt::Text(id));
        return false;
    }
    // Both must hold: ResolveSource marked the local file as missing, and the component permits
    // that. With 0x80070002, the mark set and no permission, the result is false and the failure
    // stands.
    return localNotFound && ignore;
}
