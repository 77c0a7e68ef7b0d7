// The setup manager's creation, clean-up, guard and flag slots, and the base answers of the slots that the
// product's managers override.
#include "app/StandardSetupManager.h"

using namespace framework_errors;

// The single-instance mutex, if still held, closes with its guard.
StandardSetupManager::~StandardSetupManager() { Uninitialize(); }

// Tests initialized_ first and then each part whose bit is set in parts. For example kConfig |
// kConfigured is 1 + 32 = 33, which asks for the configuration manager and for HandleConfiguration
// to have run; 0 asks for initialization only. A new Part needs a free bit and a line here, or
// naming it would check nothing.
bool StandardSetupManager::Guard(HRESULT code, unsigned parts) {
    bool ok = initialized_;
    if (parts & kConfig) ok = ok && configManager_;
    if (parts & kUI) ok = ok && uiManager_;
    if (parts & kEngine) ok = ok && engine_;
    if (parts & kComponents) ok = ok && componentManager_;
    if (parts & kRelated) ok = ok && relatedBundles_;
    if (parts & kConfigured) ok = ok && configurationHandled_;
    // The line is the same whichever part is absent, so code is what identifies the calling method
    // in the log.
    if (!ok) log_.Failed(code, L"A function was called before the Setup Manager was initialized");
    return ok;
}

// Creates the parts in order and returns at the first failure. Parts made before it stay in their
// members, with initialized_ not yet set, until Uninitialize releases them.
HRESULT StandardSetupManager::Initialize(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                                         IStandardUI* ui, IAppInfo* appInfo, IStandardLogging* logging,
                                         bool prerequisiteMode) {
    // Set before anything is created, because the failure lines below are written through log_.
    log_ = FailureLog{logging};
    prerequisiteMode_ = prerequisiteMode;
    appInfo_ = raii::ComPtr<IAppInfo>(appInfo);
    engine_ = raii::ComPtr<IBootstrapperEngine>(engine);

    configManager_ = MakeComObject<StandardConfigManager>();
    if (!configManager_) return log_.Failed(E_CREATE_CONFIG_MANAGER, L"Failed to create Config Manager");
    HRESULT hr = configManager_->Initialize(command, appInfo, logging);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize ConfigManager");

    hr = StandardUIManager::Create(logging, &uiManager_);
    if (FAILED(hr)) return hr;
    hr = uiManager_->Initialize(ui);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize UI Manager");

    componentManager_ = MakeComObject<StandardComponentManager>();
    if (!componentManager_) return log_.Failed(E_CREATE_COMPONENT_MANAGER, L"Failed to create Component Manager");
    hr = componentManager_->Initialize(logging);
    if (FAILED(hr)) return hr;

    relatedBundles_ = raii::MakeUnique<RelatedBundleManager>(logging);
    if (!relatedBundles_) return E_OUTOFMEMORY;

    // Set last, so Guard refuses calls on a manager that is only partly built.
    initialized_ = true;
    return S_OK;
}

// Runs from OnFinalRelease and again from the destructor. The second run finds the pointers empty
// and merely resets the flags once more, so every new step here must also bear being repeated.
void StandardSetupManager::Uninitialize() {
    initialized_ = false;
    // Replacing the log lets go of the logging object, so nothing after this line can be logged
    // through log_.
    log_ = FailureLog{};
    setupStarted_ = false;
    prerequisiteMode_ = false;
    setupAction_ = SETUP_ACTION_NONE;
    failed_ = false;
    rebootPending_ = false;
    rebootPrompt_ = false;
    rebootImmediate_ = false;
    executeStarted_ = false;
    rollback_ = false;
    removeShared_ = false;
    bundleInstalled_ = false;
    appInfo_.reset();
    if (uiManager_) {
        uiManager_->Uninitialize();
        uiManager_.reset();
    }
    if (configManager_) {
        configManager_->Uninitialize();
        configManager_.reset();
    }
    // The component manager is reference counted, so reset() only gives up this reference. Clear
    // comes first so that its contents go even if another holder keeps the object alive.
    if (componentManager_) {
        componentManager_->Clear();
        componentManager_.reset();
    }
    relatedBundles_.reset();
}

// ---- flag slots ------------------------------------------------------------------------------------------------

BOOTSTRAPPER_ACTION StandardSetupManager::GetBurnAction() {
    switch (setupAction_) {
        case SETUP_ACTION_INSTALL:
            return BOOTSTRAPPER_ACTION_INSTALL;
        case SETUP_ACTION_REPAIR:
            return BOOTSTRAPPER_ACTION_REPAIR;
        case SETUP_ACTION_UNINSTALL:
            return BOOTSTRAPPER_ACTION_UNINSTALL;
        case SETUP_ACTION_LAYOUT:
            return BOOTSTRAPPER_ACTION_LAYOUT;
        case SETUP_ACTION_CACHE:
            return BOOTSTRAPPER_ACTION_CACHE;
        // SETUP_ACTION_NONE, the value before an action is chosen and after Uninitialize, also
        // ends up here. The caller gets BOOTSTRAPPER_ACTION_UNKNOWN and only the log tells of the
        // failure.
        default:
            log_.Error(L"Failed to convert process action. SetupAction: %d", static_cast<int>(setupAction_));
            return BOOTSTRAPPER_ACTION_UNKNOWN;
    }
}

// A pending restart alone is not enough: with rebootPending_ true and rebootImmediate_ false the
// answer is false.
bool StandardSetupManager::IsImmediateRebootPending() { return rebootPending_ && rebootImmediate_; }

// This query can block: while the user has setup paused, it waits on the engine's thread. Without
// an initialized user-interface manager it answers false at once.
bool StandardSetupManager::IsCancelled() {
    if (!initialized_ || !uiManager_) return false;
    const HRESULT hr = uiManager_->WaitWhilePaused();
    if (FAILED(hr))
        log_.Tolerated(
            hr, L"Failed to check and pause setup when determining if cancelled. Ignoring error and continuing.");
    // Read after the wait, so that a cancel made during the pause is seen by this same call.
    return uiManager_->IsCancelledByUser();
}

void StandardSetupManager::SetExecuteStarted(bool value) { executeStarted_ = value; }
bool StandardSetupManager::IsExecuteStarted() { return executeStarted_; }
// A plain setter without a latch, so a later SetFailed(false) would take back the failure that
// RunThrew recorded.
void StandardSetupManager::SetFailed(bool value) { failed_ = value; }
bool StandardSetupManager::IsFailed() { return failed_; }
bool StandardSetupManager::IsErrorShown() { return errorShown_; }
void StandardSetupManager::SetRollback(bool value) { rollback_ = value; }
bool StandardSetupManager::IsRollback() { return rollback_; }
bool StandardSetupManager::IsPrereq() { return prerequisiteMode_; }
// Stays false until setup has started, even if bundleInstalled_ is already true.
bool StandardSetupManager::WasBundleInstalled() { return setupStarted_ && bundleInstalled_; }
void StandardSetupManager::SetApplyCompleted(bool value) { applyCompleted_ = value; }
bool StandardSetupManager::IsApplyCompleted() { return applyCompleted_; }
void StandardSetupManager::Reserved44() {}
HWND StandardSetupManager::GetWindowHandle() { return window_; }

HRESULT StandardSetupManager::HandleFilesInUse(LPCWSTR, DWORD, LPCWSTR*, bool* retry) {
    if (retry) *retry = false;  // the engine's own handling of files in use applies
    return S_OK;
}

// ---- base answers of the product's slots -----------------------------------------------------------------------

HRESULT StandardSetupManager::UpdateRequestedComponents(const ComponentIdSet&) { return S_FALSE; }
bool StandardSetupManager::AreSetupLanguagesSupported() { return false; }
// E_NOTIMPL is a failure code and the output string is left untouched, so a caller must check the
// result before reading it. The other language getters below behave the same way.
HRESULT StandardSetupManager::GetSupportedSetupLanguages(std::wstring*) { return E_NOTIMPL; }
HRESULT StandardSetupManager::SaveSetupLanguages(const LanguageList&) { return E_NOTIMPL; }
HRESULT StandardSetupManager::GetSavedSetupLanguages(LanguageList*) { return E_NOTIMPL; }

// Unlike the language getters, this one also sets its output, so a caller that ignores E_NOTIMPL
// still reads false. A null pointer is accepted.
HRESULT StandardSetupManager::IsProductInstalled(bool* installed) {
    if (installed) *installed = false;
    return E_NOTIMPL;
}

HRESULT StandardSetupManager::OnUpdatedSetupLanguages(const LanguageSet&) { return E_NOTIMPL; }
HRESULT StandardSetupManager::GetDefinedSetupLanguages(LanguageList*) { return E_NOTIMPL; }
// The allowSeveral output is not written, so it means nothing when the answer is false.
bool StandardSetupManager::IsSetupLanguageSelectionEnabled(bool*) { return false; }
HRESULT StandardSetupManager::EnsureEnglishSetupLanguage(LanguageList*) { return E_NOTIMPL; }
HRESULT StandardSetupManager::SaveInstallerUILanguage(const std::wstring&) { return E_NOTIMPL; }
HRESULT StandardSetupManager::GetSavedInstallerUILanguage(std::wstring*) { return E_NOTIMPL; }
bool StandardSetupManager::ShouldDisplayPrimaryLanguageInfo() { return false; }
// The base offers neither selection and its Store slots discard the value. A manager that
// overrides an offer must override the matching Store slot too, or the user's choice is lost.
bool StandardSetupManager::IsNARV2018SelectionOffered() { return false; }
bool StandardSetupManager::IsNARV2018SelectedByDefault() { return false; }
void StandardSetupManager::StoreNARV2018Selection(bool) {}
bool StandardSetupManager::IsNARV2019SelectionOffered() { return false; }
bool StandardSetupManager::IsNARV2019SelectedByDefault() { return false; }
void StandardSetupManager::StoreNARV2019Selection(bool) {}

HRESULT StandardSetupManager::GetVerifySetupMessage(std::wstring* message) {
    if (message) message->clear();
    return E_NOTIMPL;
}

// S_FALSE is a success code, so a SUCCEEDED test passes although there is nothing to launch.
// Callers have to compare with S_FALSE or look for the empty path; both strings are cleared so
// that no earlier value remains.
HRESULT StandardSetupManager::GetLaunchExeOnInstallInfo(std::wstring* exePath, std::wstring* runOnceName) {
    if (exePath) exePath->clear();
    if (runOnceName) runOnceName->clear();
    return S_FALSE;
}
