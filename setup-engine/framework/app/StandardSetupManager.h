#pragma once
// The setup state machine behind IStandardSetupManager. It owns the configuration manager, the user-interface
// manager, the component manager and the related-bundle registry, keeps the run's state and decides: the
// configuration at detect begin and the start handshake after detection (StandardSetupManagerStart.cpp), the
// planning rules (StandardSetupManagerPlanning.cpp), progress, errors and restarts during apply
// (StandardSetupManagerApply.cpp) and the shut-down sequence (StandardSetupManagerShutdown.cpp).
//
// Everything runs on the bundle engine's thread; the waits for the user interface block that thread on the
// user-interface manager's events, and nothing here takes a lock of its own.
#include <memory>
#include <string>

#include "IStandardSetupManager.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "common/Raii.h"
#include "components/StandardComponentManager.h"
#include "config/StandardConfigManager.h"
#include "errors/FrameworkErrors.h"
#include "process/SingleInstanceGuard.h"
#include "related/RelatedBundleManager.h"
#include "ui/StandardUIManager.h"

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
    // What the product's managers build on: the run's log, the engine, the library's module information, and the
    // configuration and component managers through their interfaces.
    const FailureLog& Log() const { return log_; }
    IBootstrapperEngine* Engine() const { return engine_.get(); }
    IAppInfo* AppInfo() const { return appInfo_.get(); }
    IStandardConfigManager* Configuration() const { return configManager_.get(); }
    IStandardComponentManagerAccess* ComponentAccess() const { return componentManager_.get(); }
    // Only the parts that the product's own steps use, without a configuration or a user interface: how a product
    // manager's steps are driven one by one. Null parts are released.
    void AttachProductParts(IBootstrapperEngine* engine, IAppInfo* appInfo, IStandardLogging* logging,
                            StandardComponentManager* components) {
        engine_ = raii::ComPtr<IBootstrapperEngine>(engine);
        appInfo_ = raii::ComPtr<IAppInfo>(appInfo);
        log_ = FailureLog{logging};
        componentManager_ = raii::ComPtr<StandardComponentManager>(components);
    }

private:
    friend ComObject;
    // The last reference releases what Initialize created (nothing is left after Shutdown).
    void OnFinalRelease() { Uninitialize(); }

    // True when initialized and every named part is there; else logs the guard line with code.
    enum Part : unsigned {
        kConfig = 1,
        kUI = 2,
        kEngine = 4,
        kComponents = 8,
        kRelated = 16,
        kConfigured = 32,  // HandleConfiguration has run
    };
    bool Guard(HRESULT code, unsigned parts);

    // The language steps that the start, the planning and the detect completion call (see
    // StandardSetupManagerLanguages.cpp).
    HRESULT DetermineSelectedSetupLanguages(std::wstring* languages, bool allowSeveral);
    HRESULT DetermineInstallerUILanguage(std::wstring* language);
    HRESULT IsComponentExcludedBySetupLanguages(LPCWSTR componentId, bool* excluded);
    // The setup languages of an install or layout: the defined ones, or the user's with English added.
    HRESULT BuildInstallSetupLanguages(const LanguageList& defined, LanguageList* languages);
    HRESULT VerifySavedAgainstDefinedSetupLanguages(const LanguageList& saved, const LanguageSet& defined);
    // The stored languages that a repair, a cache or an install over the product needs: E_SAVED_LANGUAGES_MISSING
    // when they cannot be read or are none.
    HRESULT ReadSavedSetupLanguagesForRun(LanguageList* saved);

    // Start steps (StandardSetupManagerStart.cpp). What the user interface offers at the start, and what the user
    // chose when setup starts.
    struct StartChoices {
        SetupAction action = SETUP_ACTION_NONE;
        bool removeShared = false;
        bool removeUserSettings = false;
        std::wstring languages;  // "," list
        bool narv2018 = false;
        bool narv2019 = false;
    };
    HRESULT OfferStart(StartChoices* offered);
    HRESULT AcceptStart(const StartChoices& offered, bool* complete);
    HRESULT HandleExtractionAction(SetupAction action, bool* handled);
    HRESULT CheckUpgradeControlMsi(SetupAction action);
    HRESULT VerifySetup(SetupAction action, bool bundleInstalled);
    HRESULT OfferLanguageChoices(SetupAction action, std::wstring* supportedText, std::wstring* selectedLanguages);
    void PreCreateUserKey();
    // The stored requested components; a damaged value reads as none stored (logged once per damageLogged).
    HRESULT ReadStoredRequests(ComponentIdSet* ids, bool* damageLogged);
    HRESULT AnyRelatedUpgrade(bool* found);

    // Planning rules (StandardSetupManagerPlanning.cpp); each true when it decided the package's state.
    HRESULT PlanLayout(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state);
    HRESULT PlanInstallOverInstalled(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state);
    HRESULT PlanRepair(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state);
    void Skip(BOOTSTRAPPER_REQUEST_STATE* state, const wchar_t* line, LPCWSTR packageId);

    // Error objects and sources (StandardSetupManagerApply.cpp).
    HRESULT CreatePackageCacheError(LPCWSTR id, HRESULT hr, bool verify);
    // The download address's host addresses for a log line; a failed lookup is logged and gives what was found.
    std::wstring HostAddressesForLog(LPCWSTR url);

    // Shut-down steps (StandardSetupManagerShutdown.cpp).
    void MarkBundleForDeletion();
    void ClearStoredRequestsAfterUninstall();

    FailureLog log_;  // the logging object, counted inside
    raii::ComPtr<IAppInfo> appInfo_;
    raii::ComPtr<IBootstrapperEngine> engine_;
    LanguageSet supportedSetupLanguages_;
    bool prerequisiteMode_ = false;
    SetupAction setupAction_ = SETUP_ACTION_NONE;
    bool failed_ = false;
    bool errorShown_ = false;
    bool rebootPending_ = false;
    bool rebootPrompt_ = false;
    bool rebootImmediate_ = false;
    std::wstring resumePackage_;  // the package processed last before a forced restart
    bool executeStarted_ = false;
    bool rollback_ = false;
    bool removeShared_ = false;
    bool initialized_ = false;
    bool configurationHandled_ = false;
    bool setupStarted_ = false;
    bool bundleInstalled_ = false;
    bool applyCompleted_ = false;
    bool relatedUpgrade_ = false;  // the run upgrades or patches an installed version
    bool upgradeControlMsiUpgrade_ = false;
    bool upgradeControlMsiDowngrade_ = false;
    bool upgradeControlMsiDecided_ = false;
    ComponentIdSet storedRequestedComponents_;
    bool storedRequestedComponentsPresent_ = false;
    LanguageSet setupLanguages_;
    LanguageList userLanguages_;
    SingleInstanceGuard singleInstance_;
    std::wstring installerUILanguageToSave_;
    HWND window_ = nullptr;
    std::unique_ptr<StandardUIManager> uiManager_;
    raii::ComPtr<StandardComponentManager> componentManager_;
    std::unique_ptr<RelatedBundleManager> relatedBundles_;
    raii::ComPtr<StandardConfigManager> configManager_;
};
