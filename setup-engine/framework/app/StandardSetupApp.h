#pragma once
// The bundle's bootstrapper application: every engine callback is checked, forwarded to the setup manager and
// answered with the engine's codes; the application moves the engine from detect to plan, apply and quit and
// owns the elevation at start-up.
#include <memory>

#include "IActionCallback.h"
#include "IStandardLogging.h"
#include "IStandardSetupManager.h"
#include "app/SetupAppBase.h"
#include "common/FailureLog.h"
#include "common/Raii.h"
#include "elevation/StandardElevationManager.h"

class StandardSetupApp final : public SetupAppBase, public IActionCallback {
public:
    StandardSetupApp() = default;

    HRESULT Initialize(IBootstrapperEngine* engine, IStandardSetupManager* setupManager, IStandardLogging* logging);
    void Uninitialize();

    // IUnknown (shared by both interfaces)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return SetupAppBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return SetupAppBase::Release(); }

    // IActionCallback
    HRESULT STDMETHODCALLTYPE ActionComplete(int actionId, HRESULT status) override;

    // IBootstrapperApplication callbacks this application acts on
    HRESULT STDMETHODCALLTYPE OnStartup() override;
    int STDMETHODCALLTYPE OnShutdown() override;
    int STDMETHODCALLTYPE OnDetectBegin(BOOL fInstalled, DWORD cPackages) override;
    int STDMETHODCALLTYPE OnDetectRelatedBundle(LPCWSTR wzBundleId, BOOTSTRAPPER_RELATION_TYPE relationType,
                                                LPCWSTR wzBundleTag, BOOL fPerMachine, DWORD64 dw64Version,
                                                BOOTSTRAPPER_RELATED_OPERATION operation) override;
    int STDMETHODCALLTYPE OnDetectPackageBegin(LPCWSTR wzPackageId) override;
    int STDMETHODCALLTYPE OnDetectRelatedMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode, BOOL fPerMachine,
                                                    DWORD64 dw64Version,
                                                    BOOTSTRAPPER_RELATED_OPERATION operation) override;
    void STDMETHODCALLTYPE OnDetectPackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                   BOOTSTRAPPER_PACKAGE_STATE state) override;
    void STDMETHODCALLTYPE OnDetectComplete(HRESULT hrStatus) override;
    int STDMETHODCALLTYPE OnPlanRelatedBundle(LPCWSTR wzBundleId, BOOTSTRAPPER_REQUEST_STATE* pRequestedState) override;
    int STDMETHODCALLTYPE OnPlanPackageBegin(LPCWSTR wzPackageId, BOOTSTRAPPER_REQUEST_STATE* pRequestedState) override;
    void STDMETHODCALLTYPE OnPlanComplete(HRESULT hrStatus) override;
    int STDMETHODCALLTYPE OnProgress(DWORD dwProgressPercentage, DWORD dwOverallPercentage) override;
    int STDMETHODCALLTYPE OnError(BOOTSTRAPPER_ERROR_TYPE errorType, LPCWSTR wzPackageId, DWORD dwCode, LPCWSTR wzError,
                                  DWORD uiFlags, DWORD cData, LPCWSTR* rgwzData, int nRecommendation) override;
    int STDMETHODCALLTYPE OnCacheBegin() override;
    int STDMETHODCALLTYPE OnCachePackageBegin(LPCWSTR wzPackageId, DWORD cCachePayloads,
                                              DWORD64 dw64PackageCacheSize) override;
    int STDMETHODCALLTYPE OnCacheAcquireBegin(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                              BOOTSTRAPPER_CACHE_OPERATION operation, LPCWSTR wzSource) override;
    int STDMETHODCALLTYPE OnResolveSource(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId, LPCWSTR wzLocalSource,
                                          LPCWSTR wzDownloadSource) override;
    int STDMETHODCALLTYPE OnCacheAcquireComplete(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId, HRESULT hrStatus,
                                                 int nRecommendation) override;
    int STDMETHODCALLTYPE OnCacheVerifyComplete(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId, HRESULT hrStatus,
                                                int nRecommendation) override;
    int STDMETHODCALLTYPE OnCachePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus, int nRecommendation) override;
    int STDMETHODCALLTYPE OnExecuteBegin(DWORD cExecutingPackages) override;
    int STDMETHODCALLTYPE OnExecutePackageBegin(LPCWSTR wzPackageId, BOOL fExecute) override;
    int STDMETHODCALLTYPE OnExecuteMsiMessage(LPCWSTR wzPackageId, INSTALLMESSAGE mt, UINT uiFlags, LPCWSTR wzMessage,
                                              DWORD cData, LPCWSTR* rgwzData, int nRecommendation) override;
    int STDMETHODCALLTYPE OnExecuteFilesInUse(LPCWSTR wzPackageId, DWORD cFiles, LPCWSTR* rgwzFiles) override;
    int STDMETHODCALLTYPE OnExecutePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                   BOOTSTRAPPER_APPLY_RESTART restart, int nRecommendation) override;
    int STDMETHODCALLTYPE OnApplyComplete(HRESULT hrStatus, BOOTSTRAPPER_APPLY_RESTART restart) override;

    bool IsCancelled() override;

protected:
    const FailureLog& ThrownLog() const noexcept override { return log_; }
    // Fails the run with what a callback threw: shown to the user, the engine quits with it.
    void RunThrew(HRESULT hr, AfterThrow after) noexcept override;

private:
    ~StandardSetupApp() override;

    // The bodies of the callbacks (StandardSetupAppCallbacks.cpp puts each behind its barrier).
    HRESULT CompleteAction(int actionId, HRESULT status);
    HRESULT Startup();
    int Shutdown();
    int DetectBegin(BOOL fInstalled);
    int DetectRelatedBundle(LPCWSTR wzBundleId, BOOTSTRAPPER_RELATION_TYPE relationType, DWORD64 dw64Version,
                            BOOTSTRAPPER_RELATED_OPERATION operation);
    int DetectPackageBegin();
    int DetectRelatedMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode, BOOL fPerMachine, DWORD64 dw64Version,
                                BOOTSTRAPPER_RELATED_OPERATION operation);
    void DetectPackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus, BOOTSTRAPPER_PACKAGE_STATE state);
    void DetectComplete(HRESULT hrStatus);
    void PlanComplete(HRESULT hrStatus);
    int Progress(DWORD dwOverallPercentage);
    int EngineError(BOOTSTRAPPER_ERROR_TYPE errorType, DWORD dwCode, int nRecommendation);
    int CacheBegin();
    int CachePackageBegin(LPCWSTR wzPackageId);
    int CacheAcquireBegin(LPCWSTR wzPackageOrContainerId, BOOTSTRAPPER_CACHE_OPERATION operation, LPCWSTR wzSource);
    int ResolveSource(LPCWSTR wzPackageOrContainerId, LPCWSTR wzLocalSource, LPCWSTR wzDownloadSource);
    int CachePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus, int nRecommendation);
    int ExecuteBegin();
    int ExecutePackageBegin(LPCWSTR wzPackageId, BOOL fExecute);
    int ExecuteFilesInUse(LPCWSTR wzPackageId, DWORD cFiles, LPCWSTR* rgwzFiles);
    int ExecutePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus, BOOTSTRAPPER_APPLY_RESTART restart,
                               int nRecommendation);
    int ApplyComplete(HRESULT hrStatus, BOOTSTRAPPER_APPLY_RESTART restart);

    enum class Needs { SetupManager, Engine, EngineAndElevation };
    // The guard of every overridden callback: initialized, a setup manager, what `needs` adds and the
    // callback's own pointer arguments. Logs the guard line with `code` when it fails.
    bool Guard(HRESULT code, Needs needs, bool argumentsPresent = true);
    // Shows hr to the user through the setup manager (which must be held); a failure of that is only logged.
    void ShowError(HRESULT hr);
    // Shows hr to the user when a setup manager is held. Returns IDERROR.
    int ErrorPath(HRESULT hr);
    // Ends the run after a failed phase; calls only what is held.
    void PhaseError(HRESULT hr, bool report);
    // A step of a phase: a failure is logged with its line and ends the run. True when the step succeeded.
    bool PhaseStep(HRESULT hr, const wchar_t* failedLine);
    HRESULT UserCancel(HRESULT hr);
    // The user ended the run: shows the cancelled state and quits with the cancel code, or ends the run as failed
    // when the state cannot be shown.
    void CancelRun();
    // The end of a phase: the user's cancel, a failed phase (logged with failedLine when there is one) or a run
    // that failed earlier (afterFailureCode) ends the run here, and the answer is true.
    bool PhaseEndedRun(HRESULT hrStatus, const wchar_t* failedLine, HRESULT afterFailureCode);
    bool ShouldReport();  // not IsErrorShown
    // Asks the engine to end the run with the exit code; a failing code is logged first.
    void Quit(DWORD exitCode);
    // Asks the engine to detect (the engine must be held); a refusal ends the run.
    void BeginDetect();
    int RecommendationUnlessDefault(int recommendation);
    int PlanRequest(bool relatedBundle, LPCWSTR id, BOOTSTRAPPER_REQUEST_STATE* state);
    int CacheCompleteWithError(HRESULT guardCode, bool verify, LPCWSTR id, HRESULT status, int recommendation);
    void RecordUnexpected(HRESULT hr, const wchar_t* createFailedLine);

    bool initialized_ = false;
    bool startupBegun_ = false;  // OnStartup has begun the run: a repeat asks the engine for nothing
    bool shutDown_ = false;      // OnShutdown has run: a repeat runs nothing and answers as it did
    int shutdownAnswer_ = IDNOACTION;
    bool exitAtDetectBegin_ = false;
    bool prereqUninstallPlanned_ = false;
    bool applyRetried_ = false;
    bool firstPackagePending_ = true;
    bool bundleInstalled_ = false;
    raii::ComPtr<IBootstrapperEngine> engine_;
    raii::ComPtr<IStandardSetupManager> setupManager_;
    std::unique_ptr<StandardElevationManager> elevationManager_;
    FailureLog log_;
};
