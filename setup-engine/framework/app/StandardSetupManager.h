#pragma once
// The setup state machine behind IStandardSetupManager: the action comes from the engine's command record
// (install when it names none we carry), every package is requested present on install, repaired on repair and
// absent on uninstall, state, progress and current component go to the user interface, the flags are plain
// fields, and Shutdown asks the user interface nothing and never restarts.
#include <set>
#include <string>

#include "IStandardSetupManager.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "common/Raii.h"

class StandardSetupManager : public ComObject<StandardSetupManager, IStandardSetupManager, IID_IStandardSetupManager> {
public:
    StandardSetupManager() = default;

    // The stored setup action (a plain member, outside the interface).
    SetupAction GetSetupAction() const { return setupAction_; }

    // IStandardSetupManager
    HRESULT HandleConfiguration(bool* exit, bool bundleInstalled) override;
    HRESULT StartSetup(bool* complete, bool bundleInstalled) override;
    HRESULT Shutdown(bool* restart, bool* reloadBootstrapper) override;
    HRESULT AddRelatedBundle(LPCWSTR bundleId, BOOTSTRAPPER_RELATED_OPERATION operation,
                             BOOTSTRAPPER_RELATION_TYPE relationType, DWORD64 version) override;
    HRESULT HandleRelatedMsiPackage(LPCWSTR packageId, LPCWSTR productCode, BOOL perMachine, DWORD64 version,
                                    BOOTSTRAPPER_RELATED_OPERATION operation) override;
    HRESULT GetRelatedBundleRequestedState(LPCWSTR bundleId, BOOTSTRAPPER_REQUEST_STATE* state) override;
    HRESULT GetComponentRequestedState(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state) override;
    HRESULT HandleFilesInUse(LPCWSTR packageId, DWORD fileCount, LPCWSTR* files, bool* retry) override;
    HRESULT SetProgress(int percent) override;
    HRESULT ResolveSource(LPCWSTR id, LPCWSTR localSource, LPCWSTR downloadSource, bool* download) override;
    HRESULT UpdateBurnVariables() override;
    HRESULT SetComponentInstalled(LPCWSTR packageId, BOOTSTRAPPER_PACKAGE_STATE state) override;
    HRESULT HandleComponentReboot(LPCWSTR packageId, BOOTSTRAPPER_APPLY_RESTART restart) override;
    HRESULT HandleRelatedBundleReboot(LPCWSTR bundleId, BOOTSTRAPPER_APPLY_RESTART restart) override;
    HRESULT SetComponentAcquire(LPCWSTR id, BOOTSTRAPPER_CACHE_OPERATION operation, LPCWSTR source) override;
    HRESULT HandleSetupLanguages() override;
    HRESULT HandleInstallerUILanguage() override;
    HRESULT HandleVerifySetupMessage() override;
    HRESULT IsRelatedBundle(LPCWSTR id, bool* result) override;
    HRESULT CreateAcquireError(LPCWSTR id, HRESULT hr) override;
    HRESULT CreateVerifyError(LPCWSTR id, HRESULT hr) override;
    HRESULT CreateExecuteError(LPCWSTR id, HRESULT hr) override;
    HRESULT CreateUnexpectedError(HRESULT hr) override;
    HRESULT SetUIState(int state, bool clearCurrentComponent) override;
    HRESULT SetCurrentComponent(LPCWSTR packageId) override;
    HRESULT HandleError(HRESULT hr, LPCWSTR text) override;
    BOOTSTRAPPER_ACTION GetBurnAction() override;
    bool IsImmediateRebootPending() override;
    bool IsCancelled() override;
    void SetExecuteStarted(bool value) override;
    bool IsExecuteStarted() override;
    void SetFailed(bool value) override;
    bool IsFailed() override;
    bool IsErrorShown() override;
    void SetRollback(bool value) override;
    bool IsRollback() override;
    bool IsPrereq() override;
    bool ShouldIgnoreLocalNotFound(LPCWSTR id, HRESULT hr) override;
    bool WasBundleInstalled() override;
    void SetApplyCompleted(bool value) override;
    bool IsApplyCompleted() override;
    void Reserved44() override;
    HWND GetWindowHandle() override;
    ~StandardSetupManager() override;
    HRESULT Initialize(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command, IStandardUI* ui,
                       IAppInfo* appInfo, IStandardLogging* logging, bool prerequisiteMode) override;
    void Uninitialize() override;
    bool ShouldLaunchExeOnInstall() override;
    HRESULT GetLaunchExeOnInstallInfo(std::wstring* exePath, std::wstring* runOnceName) override;
    HRESULT LaunchExeOnInstall(bool runOnce) override;
    HRESULT InitializeComponents() override;
    HRESULT UpdateRequestedComponents(const ComponentIdSet& storedComponentIds) override;
    bool AreSetupLanguagesSupported() override;
    HRESULT GetSupportedSetupLanguages(std::wstring* languages) override;
    HRESULT SaveSetupLanguages(const LanguageList& languages) override;
    HRESULT GetSavedSetupLanguages(LanguageList* languages) override;
    HRESULT IsProductInstalled(bool* installed) override;
    HRESULT OnUpdatedSetupLanguages(const LanguageSet& setupLanguages) override;
    HRESULT IsExclusiveSetupLanguageMatch(LPCWSTR componentId, const LanguageSet& setupLanguages, bool* match) override;
    HRESULT GetDefinedSetupLanguages(LanguageList* languages) override;
    bool IsSetupLanguageSelectionEnabled(bool* allowSeveral) override;
    HRESULT EnsureEnglishSetupLanguage(LanguageList* languages) override;
    HRESULT VerifySelectedSetupLanguages(const LanguageList& languages, const LanguageSet& supported) override;
    HRESULT VerifySavedSetupLanguages(const LanguageList& languages, const LanguageSet& supported) override;
    HRESULT VerifyInstallerUILanguage(const std::wstring& language, const LanguageSet& supported) override;
    HRESULT SaveInstallerUILanguage(const std::wstring& language) override;
    HRESULT GetSavedInstallerUILanguage(std::wstring* language) override;
    bool ShouldDisplayPrimaryLanguageInfo() override;
    bool IsNARV2018SelectionOffered() override;
    bool IsNARV2018SelectedByDefault() override;
    void StoreNARV2018Selection(bool selected) override;
    bool IsNARV2019SelectionOffered() override;
    bool IsNARV2019SelectedByDefault() override;
    void StoreNARV2019Selection(bool selected) override;
    HRESULT GetVerifySetupMessage(std::wstring* message) override;

protected:
    // Logs the guard line and returns false when the manager is not initialized (or lacks the user interface).
    bool Guard(HRESULT code, bool needsUI);

    raii::ComPtr<IAppInfo> appInfo_;
    raii::ComPtr<IBootstrapperEngine> engine_;
    raii::ComPtr<IStandardUI> ui_;
    FailureLog log_;
    bool prerequisiteMode_ = false;
    SetupAction setupAction_ = SETUP_ACTION_NONE;
    bool failed_ = false;
    bool errorShown_ = false;
    bool rebootPending_ = false;
    bool rebootPrompt_ = false;
    bool rebootImmediate_ = false;
    bool executeStarted_ = false;
    bool rollback_ = false;
    bool initialized_ = false;
    bool configurationHandled_ = false;
    bool setupStarted_ = false;
    bool bundleInstalled_ = false;
    bool applyCompleted_ = false;
    std::set<std::wstring> relatedBundles_;
    HWND window_ = nullptr;

private:
    friend ComObject;
    // The last reference releases what Initialize created.
    void OnFinalRelease() { Uninitialize(); }
};
