#pragma once
// Stand-in for the setup manager behind IStandardSetupManager: every call is recorded as "Name(args)", every
// HRESULT slot answers what the test scripted (S_OK unless set), the flag slots are plain fields. Thread-safe
// recording, so calls from the elevation worker are seen too; WaitForCall is event-driven.
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "IStandardSetupManager.h"
#include "common/ComObject.h"
#include "common/Raii.h"

class SetupManagerDouble final
    : public ComObject<SetupManagerDouble, IStandardSetupManager, IID_IStandardSetupManager> {
public:
    // Outputs the scripted slots give. Set before the calls that read them.
    struct Script {
        bool exit = false;             // HandleConfiguration
        bool complete = false;         // StartSetup
        bool restart = false;          // Shutdown
        bool reload = false;           // Shutdown
        bool retry = false;            // HandleFilesInUse
        bool download = false;         // ResolveSource
        bool relatedBundle = false;    // IsRelatedBundle
        bool setRequestState = false;  // Get*RequestedState writes requestState
        BOOTSTRAPPER_REQUEST_STATE requestState = BOOTSTRAPPER_REQUEST_STATE_PRESENT;
        BOOTSTRAPPER_ACTION burnAction = BOOTSTRAPPER_ACTION_INSTALL;
        bool immediateReboot = false;
        bool cancelled = false;
        bool prereq = false;
        bool ignoreLocalNotFound = false;
        bool bundleInstalled = false;  // WasBundleInstalled
        HWND window = nullptr;
        bool handleErrorMarksShown = true;  // HandleError sets failed and error shown, as the real one does
    };

    SetupManagerDouble() = default;

    Script script;
    // The flag fields the Set*/Is* slots write and read.
    bool executeStarted = false, failed = false, errorShown = false, rollback = false, applyCompleted = false;

    // The result of every later call of the named slot (its bare name, e.g. L"SetUIState").
    void SetResult(const std::wstring& method, HRESULT hr);

    std::vector<std::wstring> Calls() const;         // "Name(args)" in order
    std::vector<std::wstring> CallNames() const;     // the names only
    size_t Count(const std::wstring& method) const;  // calls of the named slot
    bool Called(const std::wstring& call) const;     // a call recorded exactly so, e.g. L"SetUIState(8,1)"
    void ClearCalls();
    // Back to the state of a new double: default script, flags cleared, every slot answering S_OK. Calls stay.
    void Reset();
    bool WaitForCall(const std::wstring& method, size_t count = 1, DWORD timeoutMs = 60000) const;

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
    ~SetupManagerDouble() override;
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

private:
    // Records "name(args)" and returns the scripted result of the slot.
    HRESULT Record(const wchar_t* name, const std::wstring& args = L"");
    // A query slot: records the call and answers the value.
    template <typename T>
    T Answer(const wchar_t* name, T value) {
        Record(name);
        return value;
    }
    // A setter slot: stores the flag and records the call.
    void Store(const wchar_t* name, bool& field, bool value);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::wstring> calls_;
    std::map<std::wstring, HRESULT> results_;
};
