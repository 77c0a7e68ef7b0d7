#include "app/StandardSetupManager.h"

#include "errors/FrameworkErrors.h"

using namespace framework_errors;

namespace {

SetupAction SetupActionFromCommand(const BOOTSTRAPPER_COMMAND* command) {
    switch (command ? command->action : BOOTSTRAPPER_ACTION_UNKNOWN) {
        case BOOTSTRAPPER_ACTION_REPAIR:
            return SETUP_ACTION_REPAIR;
        case BOOTSTRAPPER_ACTION_UNINSTALL:
            return SETUP_ACTION_UNINSTALL;
        case BOOTSTRAPPER_ACTION_LAYOUT:
            return SETUP_ACTION_LAYOUT;
        case BOOTSTRAPPER_ACTION_CACHE:
            return SETUP_ACTION_CACHE;
        default:
            return SETUP_ACTION_INSTALL;
    }
}

}  // namespace

StandardSetupManager::~StandardSetupManager() = default;

bool StandardSetupManager::Guard(HRESULT code, bool needsUI) {
    if (initialized_ && (!needsUI || ui_)) return true;
    log_.Tolerated(code, L"A function was called before the Setup Manager was initialized");
    return false;
}

HRESULT StandardSetupManager::Initialize(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                                         IStandardUI* ui, IAppInfo* appInfo, IStandardLogging* logging,
                                         bool prerequisiteMode) {
    log_ = FailureLog{logging};
    prerequisiteMode_ = prerequisiteMode;
    appInfo_ = raii::ComPtr<IAppInfo>(appInfo);
    engine_ = raii::ComPtr<IBootstrapperEngine>(engine);
    ui_ = raii::ComPtr<IStandardUI>(ui);
    setupAction_ = SetupActionFromCommand(command);
    initialized_ = true;
    return S_OK;
}

void StandardSetupManager::Uninitialize() {
    initialized_ = false;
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
    bundleInstalled_ = false;
    appInfo_.reset();
    engine_.reset();
    ui_.reset();
}

HRESULT StandardSetupManager::HandleConfiguration(bool* exit, bool bundleInstalled) {
    if (!Guard(E_GUARD_HANDLE_CONFIGURATION, false)) return E_GUARD_HANDLE_CONFIGURATION;
    bundleInstalled_ = bundleInstalled;
    if (exit) *exit = false;
    configurationHandled_ = true;
    return S_OK;
}

HRESULT StandardSetupManager::StartSetup(bool* complete, bool) {
    if (!Guard(E_GUARD_START_SETUP, false) || !configurationHandled_) return E_GUARD_START_SETUP;
    if (complete) *complete = false;
    if (prerequisiteMode_ && setupAction_ < SETUP_ACTION_HELP) setupAction_ = SETUP_ACTION_INSTALL;
    setupStarted_ = true;
    return S_OK;
}

HRESULT StandardSetupManager::Shutdown(bool* restart, bool* reloadBootstrapper) {
    if (restart) *restart = false;
    if (reloadBootstrapper) *reloadBootstrapper = false;
    if (!Guard(E_GUARD_SHUTDOWN, true)) return E_GUARD_SHUTDOWN;
    setupStarted_ = false;
    Uninitialize();
    return S_OK;
}

HRESULT StandardSetupManager::AddRelatedBundle(LPCWSTR bundleId, BOOTSTRAPPER_RELATED_OPERATION,
                                               BOOTSTRAPPER_RELATION_TYPE, DWORD64) {
    if (bundleId) relatedBundles_.insert(bundleId);
    return S_OK;
}

HRESULT StandardSetupManager::HandleRelatedMsiPackage(LPCWSTR, LPCWSTR, BOOL, DWORD64, BOOTSTRAPPER_RELATED_OPERATION) {
    return S_OK;
}

HRESULT StandardSetupManager::GetRelatedBundleRequestedState(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) {
    return S_OK;  // the engine's own plan for related bundles stands
}

HRESULT StandardSetupManager::GetComponentRequestedState(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE* state) {
    if (!state) return E_INVALIDARG;
    switch (setupAction_) {
        case SETUP_ACTION_INSTALL:
            *state = BOOTSTRAPPER_REQUEST_STATE_PRESENT;
            break;
        case SETUP_ACTION_REPAIR:
            *state = BOOTSTRAPPER_REQUEST_STATE_REPAIR;
            break;
        case SETUP_ACTION_UNINSTALL:
            *state = BOOTSTRAPPER_REQUEST_STATE_ABSENT;
            break;
        default:
            break;
    }
    return S_OK;
}

HRESULT StandardSetupManager::HandleFilesInUse(LPCWSTR, DWORD, LPCWSTR*, bool* retry) {
    if (retry) *retry = false;
    return S_OK;
}

HRESULT StandardSetupManager::SetProgress(int percent) {
    if (!Guard(E_GUARD_SET_PROGRESS, true)) return E_GUARD_SET_PROGRESS;
    const HRESULT hr = ui_->OnProgressChange(percent);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to set UI Progress");
    return S_OK;
}

HRESULT StandardSetupManager::ResolveSource(LPCWSTR, LPCWSTR, LPCWSTR downloadSource, bool* download) {
    if (download) *download = downloadSource && *downloadSource;
    return S_OK;
}

HRESULT StandardSetupManager::UpdateBurnVariables() { return S_OK; }

HRESULT StandardSetupManager::SetComponentInstalled(LPCWSTR, BOOTSTRAPPER_PACKAGE_STATE) { return S_OK; }

HRESULT StandardSetupManager::HandleComponentReboot(LPCWSTR, BOOTSTRAPPER_APPLY_RESTART restart) {
    return HandleRelatedBundleReboot(nullptr, restart);  // every package behaves as "defer"
}

HRESULT StandardSetupManager::HandleRelatedBundleReboot(LPCWSTR, BOOTSTRAPPER_APPLY_RESTART restart) {
    if (restart != BOOTSTRAPPER_APPLY_RESTART_NONE && !rebootPending_) {
        rebootPending_ = true;
        rebootPrompt_ = true;
        rebootImmediate_ = false;
    }
    return S_OK;
}

HRESULT StandardSetupManager::SetComponentAcquire(LPCWSTR id, BOOTSTRAPPER_CACHE_OPERATION, LPCWSTR) {
    return id ? S_OK : E_INVALIDARG;
}

HRESULT StandardSetupManager::HandleSetupLanguages() { return S_OK; }
HRESULT StandardSetupManager::HandleInstallerUILanguage() { return S_FALSE; }
HRESULT StandardSetupManager::HandleVerifySetupMessage() { return S_FALSE; }

HRESULT StandardSetupManager::IsRelatedBundle(LPCWSTR id, bool* result) {
    if (!result) return E_INVALIDARG;
    *result = id && relatedBundles_.count(id) != 0;
    return S_OK;
}

// No error objects yet: nothing is made current.
HRESULT StandardSetupManager::CreateAcquireError(LPCWSTR id, HRESULT) { return id ? S_FALSE : E_INVALIDARG; }
HRESULT StandardSetupManager::CreateVerifyError(LPCWSTR id, HRESULT) { return id ? S_FALSE : E_INVALIDARG; }
HRESULT StandardSetupManager::CreateExecuteError(LPCWSTR id, HRESULT) { return id ? S_FALSE : E_INVALIDARG; }
HRESULT StandardSetupManager::CreateUnexpectedError(HRESULT) { return S_FALSE; }

HRESULT StandardSetupManager::SetUIState(int state, bool clearCurrentComponent) {
    if (!Guard(E_GUARD_SET_UI_STATE, true)) return E_GUARD_SET_UI_STATE;
    const HRESULT hr = ui_->OnStateChange(state, clearCurrentComponent ? VARIANT_TRUE : VARIANT_FALSE);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to set UI state");
    return S_OK;
}

HRESULT StandardSetupManager::SetCurrentComponent(LPCWSTR packageId) {
    if (!Guard(E_GUARD_SET_CURRENT_COMPONENT, true)) return E_GUARD_SET_CURRENT_COMPONENT;
    const HRESULT hr = ui_->OnCurrentComponentChange(packageId);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to set Current Component in UI Manager");
    return S_OK;
}

// Marks the run failed and logs the failure; showing it to the user and waiting comes with the error objects.
HRESULT StandardSetupManager::HandleError(HRESULT hr, LPCWSTR text) {
    failed_ = true;
    errorShown_ = true;
    if (!Guard(E_GUARD_HANDLE_ERROR, true)) return E_GUARD_HANDLE_ERROR;
    if (text) {
        log_.Tolerated(hr, L"%ls", text);
    } else {
        log_.Tolerated(hr);
    }
    return S_OK;
}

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
        default:
            log_.Error(L"Failed to convert process action. SetupAction: %d", static_cast<int>(setupAction_));
            return BOOTSTRAPPER_ACTION_UNKNOWN;
    }
}

bool StandardSetupManager::IsImmediateRebootPending() { return rebootPending_ && rebootImmediate_; }
bool StandardSetupManager::IsCancelled() { return false; }  // the user's cancel arrives with the UI callback
void StandardSetupManager::SetExecuteStarted(bool value) { executeStarted_ = value; }
bool StandardSetupManager::IsExecuteStarted() { return executeStarted_; }
void StandardSetupManager::SetFailed(bool value) { failed_ = value; }
bool StandardSetupManager::IsFailed() { return failed_; }
bool StandardSetupManager::IsErrorShown() { return errorShown_; }
void StandardSetupManager::SetRollback(bool value) { rollback_ = value; }
bool StandardSetupManager::IsRollback() { return rollback_; }
bool StandardSetupManager::IsPrereq() { return prerequisiteMode_; }
bool StandardSetupManager::ShouldIgnoreLocalNotFound(LPCWSTR, HRESULT) { return false; }
bool StandardSetupManager::WasBundleInstalled() { return setupStarted_ && bundleInstalled_; }
void StandardSetupManager::SetApplyCompleted(bool value) { applyCompleted_ = value; }
bool StandardSetupManager::IsApplyCompleted() { return applyCompleted_; }
void StandardSetupManager::Reserved44() {}
HWND StandardSetupManager::GetWindowHandle() { return window_; }

bool StandardSetupManager::ShouldLaunchExeOnInstall() { return false; }

HRESULT StandardSetupManager::GetLaunchExeOnInstallInfo(std::wstring* exePath, std::wstring* runOnceName) {
    if (exePath) exePath->clear();
    if (runOnceName) runOnceName->clear();
    return S_FALSE;
}

HRESULT StandardSetupManager::LaunchExeOnInstall(bool) { return S_FALSE; }
HRESULT StandardSetupManager::InitializeComponents() { return S_OK; }
HRESULT StandardSetupManager::UpdateRequestedComponents(const ComponentIdSet&) { return S_FALSE; }

bool StandardSetupManager::AreSetupLanguagesSupported() { return false; }
HRESULT StandardSetupManager::GetSupportedSetupLanguages(std::wstring*) { return E_NOTIMPL; }
HRESULT StandardSetupManager::SaveSetupLanguages(const LanguageList&) { return E_NOTIMPL; }
HRESULT StandardSetupManager::GetSavedSetupLanguages(LanguageList*) { return E_NOTIMPL; }

HRESULT StandardSetupManager::IsProductInstalled(bool* installed) {
    if (installed) *installed = false;
    return E_NOTIMPL;
}

HRESULT StandardSetupManager::OnUpdatedSetupLanguages(const LanguageSet&) { return E_NOTIMPL; }

HRESULT StandardSetupManager::IsExclusiveSetupLanguageMatch(LPCWSTR, const LanguageSet&, bool* match) {
    if (!match) return E_INVALIDARG;
    *match = true;  // no exclusive-language components yet
    return S_OK;
}

HRESULT StandardSetupManager::GetDefinedSetupLanguages(LanguageList*) { return E_NOTIMPL; }
bool StandardSetupManager::IsSetupLanguageSelectionEnabled(bool*) { return false; }
HRESULT StandardSetupManager::EnsureEnglishSetupLanguage(LanguageList*) { return E_NOTIMPL; }
HRESULT StandardSetupManager::VerifySelectedSetupLanguages(const LanguageList&, const LanguageSet&) { return S_OK; }
HRESULT StandardSetupManager::VerifySavedSetupLanguages(const LanguageList&, const LanguageSet&) { return S_OK; }
HRESULT StandardSetupManager::VerifyInstallerUILanguage(const std::wstring&, const LanguageSet&) { return S_OK; }
HRESULT StandardSetupManager::SaveInstallerUILanguage(const std::wstring&) { return E_NOTIMPL; }
HRESULT StandardSetupManager::GetSavedInstallerUILanguage(std::wstring*) { return E_NOTIMPL; }
bool StandardSetupManager::ShouldDisplayPrimaryLanguageInfo() { return false; }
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
