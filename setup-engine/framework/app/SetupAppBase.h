/*
 * Gives a concrete setup application everything it needs to stand in front of the engine, so that
 * it overrides only what it cares about. A callback enters from the engine, runs its body through
 * Shield or ShieldedDefault, and leaves with either the body's answer or a fallback. The class
 * holds no data; it reaches the run through three virtual hooks: IsCancelled steers the default
 * answers, ThrownLog says where a throw is logged, and RunThrew turns the throw into a failed run.
 * A derived class that overrides a callback has to call Shield itself, because the barrier sits
 * inside each body and not around the call.
 */
#pragma once
// The bundle engine's callback interface with a default answer for every callback: IDCANCEL while the run is
// cancelled, IDNOACTION otherwise. StandardSetupApp overrides the callbacks it acts on. Every callback runs its
// body behind the barrier (Shield): nothing thrown reaches the engine.
#include <utility>

#include "bundle/BootstrapperApplication.h"
#include "common/Barrier.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"

// Passes itself to ComObject together with the one interface it exposes and that interface's id.
// Derived applications inherit this COM identity and are created through MakeComObject like any
// other object.
class SetupAppBase : public ComObject<SetupAppBase, IBootstrapperApplication, IID_IBootstrapperApplication> {
public:
    SetupAppBase() noexcept = default;

    // IBootstrapperApplication
    HRESULT STDMETHODCALLTYPE OnStartup() override;
    int STDMETHODCALLTYPE OnShutdown() override;
    // The default returns nRecommendation as it came, so an override that replaces this should
    // return it too wherever it has no view of its own.
    int STDMETHODCALLTYPE OnSystemShutdown(DWORD dwEndSession, int nRecommendation) override;
    int STDMETHODCALLTYPE OnDetectBegin(BOOL fInstalled, DWORD cPackages) override;
    // The default ignores nRecommendation. An override that wants the engine's suggestion has to
    // return it explicitly, since calling the base version gives the cancel-or-no-action answer
    // instead.
    int STDMETHODCALLTYPE OnDetectForwardCompatibleBundle(LPCWSTR wzBundleId, BOOTSTRAPPER_RELATION_TYPE relationType,
                                                          LPCWSTR wzBundleTag, BOOL fPerMachine, DWORD64 dw64Version,
                                                          int nRecommendation) override;
    int STDMETHODCALLTYPE OnDetectUpdateBegin(LPCWSTR wzUpdateLocation, int nRecommendation) override;
    int STDMETHODCALLTYPE OnDetectUpdate(LPCWSTR wzUpdateLocation, DWORD64 dw64Size, DWORD64 dw64Version,
                                         LPCWSTR wzTitle, LPCWSTR wzSummary, LPCWSTR wzContentType, LPCWSTR wzContent,
                                         int nRecommendation) override;
    // Returns nothing, so an override uses the Shield overload without an answer.
    void STDMETHODCALLTYPE OnDetectUpdateComplete(HRESULT hrStatus, LPCWSTR wzUpdateLocation) override;
    int STDMETHODCALLTYPE OnDetectRelatedBundle(LPCWSTR wzBundleId, BOOTSTRAPPER_RELATION_TYPE relationType,
                                                LPCWSTR wzBundleTag, BOOL fPerMachine, DWORD64 dw64Version,
                                                BOOTSTRAPPER_RELATED_OPERATION operation) override;
    int STDMETHODCALLTYPE OnDetectPackageBegin(LPCWSTR wzPackageId) override;
    int STDMETHODCALLTYPE OnDetectCompatiblePackage(LPCWSTR wzPackageId, LPCWSTR wzCompatiblePackageId) override;
    int STDMETHODCALLTYPE OnDetectRelatedMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode, BOOL fPerMachine,
                                                    DWORD64 dw64Version,
                                                    BOOTSTRAPPER_RELATED_OPERATION operation) override;
    int STDMETHODCALLTYPE OnDetectTargetMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode,
                                                   BOOTSTRAPPER_PACKAGE_STATE patchState) override;
    int STDMETHODCALLTYPE OnDetectMsiFeature(LPCWSTR wzPackageId, LPCWSTR wzFeatureId,
                                             BOOTSTRAPPER_FEATURE_STATE state) override;
    void STDMETHODCALLTYPE OnDetectPackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                   BOOTSTRAPPER_PACKAGE_STATE state) override;
    // Ends the detect phase, so by the rule at AfterThrow an override that throws here calls for
    // EndRun: no later callback of the phase is left to show the failure. The same reasoning
    // applies to OnPlanComplete and OnApplyComplete.
    void STDMETHODCALLTYPE OnDetectComplete(HRESULT hrStatus) override;
    int STDMETHODCALLTYPE OnPlanBegin(DWORD cPackages) override;
    // pRequestedState carries a value in and a choice out. The default leaves it alone; an
    // override changes the plan by writing through it, separately from the int it returns.
    int STDMETHODCALLTYPE OnPlanRelatedBundle(LPCWSTR wzBundleId, BOOTSTRAPPER_REQUEST_STATE* pRequestedState) override;
    int STDMETHODCALLTYPE OnPlanPackageBegin(LPCWSTR wzPackageId, BOOTSTRAPPER_REQUEST_STATE* pRequestedState) override;
    int STDMETHODCALLTYPE OnPlanCompatiblePackage(LPCWSTR wzPackageId,
                                                  BOOTSTRAPPER_REQUEST_STATE* pRequestedState) override;
    int STDMETHODCALLTYPE OnPlanTargetMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode,
                                                 BOOTSTRAPPER_REQUEST_STATE* pRequestedState) override;
    int STDMETHODCALLTYPE OnPlanMsiFeature(LPCWSTR wzPackageId, LPCWSTR wzFeatureId,
                                           BOOTSTRAPPER_FEATURE_STATE* pRequestedState) override;
    // Arrives after the plan for the package is settled: the states come by value, so an override
    // can read them but can't change them.
    void STDMETHODCALLTYPE OnPlanPackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                 BOOTSTRAPPER_PACKAGE_STATE state, BOOTSTRAPPER_REQUEST_STATE requested,
                                                 BOOTSTRAPPER_ACTION_STATE execute,
                                                 BOOTSTRAPPER_ACTION_STATE rollback) override;
    void STDMETHODCALLTYPE OnPlanComplete(HRESULT hrStatus) override;
    int STDMETHODCALLTYPE OnApplyBegin() override;
    void STDMETHODCALLTYPE OnApplyPhaseCount(DWORD dwPhaseCount) override;
    int STDMETHODCALLTYPE OnElevate() override;
    // A cancel takes effect through answers like this one. If the user cancels between two
    // progress calls, the first has returned IDNOACTION and the second returns IDCANCEL.
    int STDMETHODCALLTYPE OnProgress(DWORD dwProgressPercentage, DWORD dwOverallPercentage) override;
    int STDMETHODCALLTYPE OnError(BOOTSTRAPPER_ERROR_TYPE errorType, LPCWSTR wzPackageId, DWORD dwCode, LPCWSTR wzError,
                                  DWORD uiFlags, DWORD cData, LPCWSTR* rgwzData, int nRecommendation) override;
    int STDMETHODCALLTYPE OnRegisterBegin() override;
    void STDMETHODCALLTYPE OnRegisterComplete(HRESULT hrStatus) override;
    int STDMETHODCALLTYPE OnCacheBegin() override;
    int STDMETHODCALLTYPE OnCachePackageBegin(LPCWSTR wzPackageId, DWORD cCachePayloads,
                                              DWORD64 dw64PackageCacheSize) override;
    int STDMETHODCALLTYPE OnCacheAcquireBegin(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                              BOOTSTRAPPER_CACHE_OPERATION operation, LPCWSTR wzSource) override;
    int STDMETHODCALLTYPE OnCacheAcquireProgress(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                                 DWORD64 dw64Progress, DWORD64 dw64Total,
                                                 DWORD dwOverallPercentage) override;
    // The default chooses no source and only reports whether the run is cancelled.
    int STDMETHODCALLTYPE OnResolveSource(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId, LPCWSTR wzLocalSource,
                                          LPCWSTR wzDownloadSource) override;
    int STDMETHODCALLTYPE OnCacheAcquireComplete(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId, HRESULT hrStatus,
                                                 int nRecommendation) override;
    int STDMETHODCALLTYPE OnCacheVerifyBegin(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId) override;
    int STDMETHODCALLTYPE OnCacheVerifyComplete(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId, HRESULT hrStatus,
                                                int nRecommendation) override;
    int STDMETHODCALLTYPE OnCachePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus, int nRecommendation) override;
    void STDMETHODCALLTYPE OnCacheComplete(HRESULT hrStatus) override;
    int STDMETHODCALLTYPE OnExecuteBegin(DWORD cExecutingPackages) override;
    int STDMETHODCALLTYPE OnExecutePackageBegin(LPCWSTR wzPackageId, BOOL fExecute) override;
    int STDMETHODCALLTYPE OnExecutePatchTarget(LPCWSTR wzPackageId, LPCWSTR wzTargetProductCode) override;
    int STDMETHODCALLTYPE OnExecuteProgress(LPCWSTR wzPackageId, DWORD dwProgressPercentage,
                                            DWORD dwOverallPercentage) override;
    // The answer goes back for a Windows Installer message, yet the default looks at neither
    // uiFlags nor nRecommendation.
    int STDMETHODCALLTYPE OnExecuteMsiMessage(LPCWSTR wzPackageId, INSTALLMESSAGE mt, UINT uiFlags, LPCWSTR wzMessage,
                                              DWORD cData, LPCWSTR* rgwzData, int nRecommendation) override;
    int STDMETHODCALLTYPE OnExecuteFilesInUse(LPCWSTR wzPackageId, DWORD cFiles, LPCWSTR* rgwzFiles) override;
    int STDMETHODCALLTYPE OnExecutePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                   BOOTSTRAPPER_APPLY_RESTART restart, int nRecommendation) override;
    void STDMETHODCALLTYPE OnExecuteComplete(HRESULT hrStatus) override;
    void STDMETHODCALLTYPE OnUnregisterBegin() override;
    void STDMETHODCALLTYPE OnUnregisterComplete(HRESULT hrStatus) override;
    // Doesn't go through the cancel check by default, so an override that needs to react to a
    // cancelled run has to ask IsCancelled itself.
    int STDMETHODCALLTYPE OnApplyComplete(HRESULT hrStatus, BOOTSTRAPPER_APPLY_RESTART restart) override;
    int STDMETHODCALLTYPE OnLaunchApprovedExeBegin() override;
    void STDMETHODCALLTYPE OnLaunchApprovedExeComplete(HRESULT hrStatus, DWORD dwProcessId) override;

    // Virtual so that deleting through a SetupAppBase pointer also runs the destructor of the
    // derived application and releases what it holds.
    virtual ~SetupAppBase() = default;
    // The one switch behind the default answers. An override may throw, since ShieldedDefault
    // calls it inside the barrier, but a direct caller of DefaultAnswer has no such cover.
    virtual bool IsCancelled();

protected:
    // What a callback that threw leaves to the rest of the run: a callback within a phase fails the phase, whose
    // end then shows the failure; a callback that ends a phase (or stands outside one) ends the run itself.
    enum class AfterThrow { FailPhase, EndRun };

    // IDCANCEL when the run is cancelled, else IDNOACTION.
    int DefaultAnswer();

    // The barrier of a callback: what the body throws is logged (ThrownLog), the run fails (RunThrew), and the
    // engine is answered `answer`.
    template <typename Result, typename Body>
    Result Shield(const wchar_t* callback, AfterThrow after, Result answer, Body&& body) noexcept {
        // Result is taken from the type of answer, which lets one template serve OnStartup with
        // its HRESULT and the callbacks that return int. ThrownLog is evaluated before the body
        // starts, so the log it refers to must stay alive until the body has finished. The second
        // lambda runs only after a throw; capturing by reference works because it is used before
        // Shield returns.
        return Barrier(ThrownLog(), callback, std::forward<Body>(body), [&](HRESULT hr) noexcept {
            // Comes before the answer is handed back, so the run already counts as failed when the
            // engine acts on that answer. RunThrew is noexcept, as any override must be too; a
            // throw from it would end the process.
            RunThrew(hr, after);
            return answer;
        });
    }
    // Chosen by leaving out the answer argument, for callbacks that return void.
    template <typename Body>
    void Shield(const wchar_t* callback, AfterThrow after, Body&& body) noexcept {
        // With no answer to give the engine, RunThrew is the only way a failure here reaches the
        // rest of the run, so the after value matters most in this form.
        Barrier(ThrownLog(), callback, std::forward<Body>(body), [&](HRESULT hr) noexcept { RunThrew(hr, after); });
    }
    // The default answer behind the barrier, for the callbacks that give nothing else. Out of line: inlined into
    // each of them, the barrier's copies would add some 11 KB to the library.
    [[gnu::noinline]] int ShieldedDefault(const wchar_t* callback) noexcept;

    // The log of what callbacks throw; the base has none.
    virtual const FailureLog& ThrownLog() const noexcept;
    // A callback threw hr, which is logged already. The base has no run to end.
    virtual void RunThrew(HRESULT hr, AfterThrow after) noexcept;
};
