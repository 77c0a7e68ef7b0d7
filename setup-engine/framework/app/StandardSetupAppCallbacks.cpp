// The engine-facing side of StandardSetupApp: every callback runs its body behind the barrier, so that nothing
// thrown reaches the engine. What a callback within a phase throws answers IDERROR and fails the phase, whose end
// shows the failed state; what a callback at a phase's end (or outside any phase) throws ends the run there.
// Either way the engine quits with the thrown HRESULT.
#include "app/StandardSetupApp.h"

#include "errors/FrameworkErrors.h"

using framework_errors::E_GUARD_CACHE_ACQUIRE_COMPLETE;
using framework_errors::E_GUARD_CACHE_VERIFY_COMPLETE;

// Turns a caught exception into the end of the run. It is noexcept because the barrier's handlers
// call it, so each step that could throw sits in a Barrier of its own; an exception escaping from
// here would terminate the process.
void StandardSetupApp::RunThrew(HRESULT hr, AfterThrow after) noexcept {
    // The peer that threw may throw again: the quit goes out even when ending the run the usual way fails.
    const HRESULT hrEnd = Barrier(log_, L"ending the run after an exception", [&] {
        // Taken before SetFailed(true) below, so the decision to report rests on the state before
        // this exception marked the run as failed.
        const bool report = ShouldReport();
        // Whatever the half-done step left, the rest of the phase answers IDERROR.
        if (setupManager_) setupManager_->SetFailed(true);
        // EndRun means no later callback of the phase will deal with the failure, so PhaseError
        // gets both the HRESULT and the report decision. FailPhase only shows the error and asks
        // the engine to quit, as the callback at the phase's end is still to come.
        if (after == AfterThrow::EndRun) {
            PhaseError(hr, report);
        } else {
            if (report && setupManager_) ShowError(hr);
            // The cast keeps the bits of the HRESULT, so E_OUTOFMEMORY (0x8007000E) goes out as
            // exit code 2147942414.
            Quit(static_cast<DWORD>(hr));
        }
        return S_OK;
    });
    // The lambda above can only return S_OK, so a failed hrEnd means that something in it threw,
    // perhaps before Quit was reached. The second attempt does nothing but quit, and its own
    // result is dropped because no further fallback remains.
    if (FAILED(hrEnd)) {
        Barrier(log_, L"quitting after an exception", [&] {
            Quit(static_cast<DWORD>(hr));
            return S_OK;
        });
    }
}

// Uses Barrier directly instead of Shield because the answer after an exception is not a fixed
// value: the caller receives the same HRESULT that RunThrew quits with.
HRESULT STDMETHODCALLTYPE StandardSetupApp::ActionComplete(int actionId, HRESULT status) {
    return Barrier(
        log_, L"ActionComplete", [&] { return CompleteAction(actionId, status); },
        [this](HRESULT hr) noexcept {
            RunThrew(hr, AfterThrow::EndRun);
            return hr;
        });
}

// The third argument of Shield is the answer given after an exception. Here it is S_OK, since the
// failure travels to the engine through the Quit that RunThrew sends and not through the return
// value.
HRESULT STDMETHODCALLTYPE StandardSetupApp::OnStartup() {
    return Shield(L"OnStartup", AfterThrow::EndRun, S_OK, [this] { return Startup(); });
}

// Does not go through RunThrew, so an exception here neither marks the run as failed nor asks for
// another quit.
int STDMETHODCALLTYPE StandardSetupApp::OnShutdown() {
    // The run is over whatever the shut-down threw; only the elevation watcher must not outlive it.
    return Barrier(
        log_, L"OnShutdown", [this] { return Shutdown(); },
        [this](HRESULT) noexcept {
            // The handler is noexcept, so Uninitialize needs a barrier of its own. The pointer is
            // tested because shut-down can be reached without an elevation manager.
            Barrier(log_, L"stopping the elevation watcher", [this] {
                if (elevationManager_) elevationManager_->Uninitialize();
                return S_OK;
            });
            return IDNOACTION;
        });
}

// The lambda captures by reference, here and in the other callbacks that pass arguments on. That
// works because Shield runs the body before it returns, while the parameters still exist; a body
// kept for later would read dead parameters.
int STDMETHODCALLTYPE StandardSetupApp::OnDetectBegin(BOOL fInstalled, DWORD) {
    return Shield(L"OnDetectBegin", AfterThrow::FailPhase, IDERROR, [&] { return DetectBegin(fInstalled); });
}

int STDMETHODCALLTYPE StandardSetupApp::OnDetectRelatedBundle(LPCWSTR wzBundleId,
                                                              BOOTSTRAPPER_RELATION_TYPE relationType, LPCWSTR, BOOL,
                                                              DWORD64 dw64Version,
                                                              BOOTSTRAPPER_RELATED_OPERATION operation) {
    return Shield(L"OnDetectRelatedBundle", AfterThrow::FailPhase, IDERROR,
                  [&] { return DetectRelatedBundle(wzBundleId, relationType, dw64Version, operation); });
}

int STDMETHODCALLTYPE StandardSetupApp::OnDetectPackageBegin(LPCWSTR) {
    return Shield(L"OnDetectPackageBegin", AfterThrow::FailPhase, IDERROR, [this] { return DetectPackageBegin(); });
}

int STDMETHODCALLTYPE StandardSetupApp::OnDetectRelatedMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode,
                                                                  BOOL fPerMachine, DWORD64 dw64Version,
                                                                  BOOTSTRAPPER_RELATED_OPERATION operation) {
    return Shield(L"OnDetectRelatedMsiPackage", AfterThrow::FailPhase, IDERROR, [&] {
        return DetectRelatedMsiPackage(wzPackageId, wzProductCode, fPerMachine, dw64Version, operation);
    });
}

// A void callback has no answer with which to stop detection. After an exception the failure is
// carried by SetFailed(true) in RunThrew, which the later callbacks of the phase answer to.
void STDMETHODCALLTYPE StandardSetupApp::OnDetectPackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                                 BOOTSTRAPPER_PACKAGE_STATE state) {
    Shield(L"OnDetectPackageComplete", AfterThrow::FailPhase,
           [&] { DetectPackageComplete(wzPackageId, hrStatus, state); });
}

// Detection has no callback after this one that could show a failure, hence EndRun. A failed
// hrStatus is not an exception: it goes to DetectComplete as ordinary input.
void STDMETHODCALLTYPE StandardSetupApp::OnDetectComplete(HRESULT hrStatus) {
    Shield(L"OnDetectComplete", AfterThrow::EndRun, [&] { DetectComplete(hrStatus); });
}

// Related bundles and packages share PlanRequest, and the first argument tells them apart: true
// here, false in OnPlanPackageBegin. Swapping the flags would look the id up among the wrong kind.
// The requested state is written through the engine's pointer, while the return value only says
// whether to go on.
int STDMETHODCALLTYPE StandardSetupApp::OnPlanRelatedBundle(LPCWSTR wzBundleId,
                                                            BOOTSTRAPPER_REQUEST_STATE* pRequestedState) {
    return Shield(L"OnPlanRelatedBundle", AfterThrow::FailPhase, IDERROR,
                  [&] { return PlanRequest(true, wzBundleId, pRequestedState); });
}

int STDMETHODCALLTYPE StandardSetupApp::OnPlanPackageBegin(LPCWSTR wzPackageId,
                                                           BOOTSTRAPPER_REQUEST_STATE* pRequestedState) {
    return Shield(L"OnPlanPackageBegin", AfterThrow::FailPhase, IDERROR,
                  [&] { return PlanRequest(false, wzPackageId, pRequestedState); });
}

// Last callback of planning, so an exception ends the run here instead of leaving it to a later
// step.
void STDMETHODCALLTYPE StandardSetupApp::OnPlanComplete(HRESULT hrStatus) {
    Shield(L"OnPlanComplete", AfterThrow::EndRun, [&] { PlanComplete(hrStatus); });
}

// Only the overall percentage is passed on; the first argument, the progress of the current
// package, is left unnamed and unused.
int STDMETHODCALLTYPE StandardSetupApp::OnProgress(DWORD, DWORD dwOverallPercentage) {
    return Shield(L"OnProgress", AfterThrow::FailPhase, IDERROR, [&] { return Progress(dwOverallPercentage); });
}

// The body sees the error type, the code and the engine's recommendation. The package id, the
// error text and the data strings are dropped, so EngineError cannot base its answer on them.
int STDMETHODCALLTYPE StandardSetupApp::OnError(BOOTSTRAPPER_ERROR_TYPE errorType, LPCWSTR, DWORD dwCode, LPCWSTR,
                                                DWORD, DWORD, LPCWSTR*, int nRecommendation) {
    return Shield(L"OnError", AfterThrow::FailPhase, IDERROR,
                  [&] { return EngineError(errorType, dwCode, nRecommendation); });
}

int STDMETHODCALLTYPE StandardSetupApp::OnCacheBegin() {
    return Shield(L"OnCacheBegin", AfterThrow::FailPhase, IDERROR, [this] { return CacheBegin(); });
}

int STDMETHODCALLTYPE StandardSetupApp::OnCachePackageBegin(LPCWSTR wzPackageId, DWORD, DWORD64) {
    return Shield(L"OnCachePackageBegin", AfterThrow::FailPhase, IDERROR,
                  [&] { return CachePackageBegin(wzPackageId); });
}

// The id may name a package or a container, so the body must not assume that it belongs to a known
// package. The unnamed argument, the payload id, is not passed on.
int STDMETHODCALLTYPE StandardSetupApp::OnCacheAcquireBegin(LPCWSTR wzPackageOrContainerId, LPCWSTR,
                                                            BOOTSTRAPPER_CACHE_OPERATION operation, LPCWSTR wzSource) {
    return Shield(L"OnCacheAcquireBegin", AfterThrow::FailPhase, IDERROR,
                  [&] { return CacheAcquireBegin(wzPackageOrContainerId, operation, wzSource); });
}

int STDMETHODCALLTYPE StandardSetupApp::OnResolveSource(LPCWSTR wzPackageOrContainerId, LPCWSTR, LPCWSTR wzLocalSource,
                                                        LPCWSTR wzDownloadSource) {
    return Shield(L"OnResolveSource", AfterThrow::FailPhase, IDERROR,
                  [&] { return ResolveSource(wzPackageOrContainerId, wzLocalSource, wzDownloadSource); });
}

// Shares CacheCompleteWithError with OnCacheVerifyComplete. The guard code and the flag must
// change together: this one passes the acquire code with false, the other the verify code with
// true.
int STDMETHODCALLTYPE StandardSetupApp::OnCacheAcquireComplete(LPCWSTR wzPackageOrContainerId, LPCWSTR,
                                                               HRESULT hrStatus, int nRecommendation) {
    return Shield(L"OnCacheAcquireComplete", AfterThrow::FailPhase, IDERROR, [&] {
        return CacheCompleteWithError(E_GUARD_CACHE_ACQUIRE_COMPLETE, false, wzPackageOrContainerId, hrStatus,
                                      nRecommendation);
    });
}

int STDMETHODCALLTYPE StandardSetupApp::OnCacheVerifyComplete(LPCWSTR wzPackageOrContainerId, LPCWSTR, HRESULT hrStatus,
                                                              int nRecommendation) {
    return Shield(L"OnCacheVerifyComplete", AfterThrow::FailPhase, IDERROR, [&] {
        return CacheCompleteWithError(E_GUARD_CACHE_VERIFY_COMPLETE, true, wzPackageOrContainerId, hrStatus,
                                      nRecommendation);
    });
}

int STDMETHODCALLTYPE StandardSetupApp::OnCachePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                               int nRecommendation) {
    return Shield(L"OnCachePackageComplete", AfterThrow::FailPhase, IDERROR,
                  [&] { return CachePackageComplete(wzPackageId, hrStatus, nRecommendation); });
}

int STDMETHODCALLTYPE StandardSetupApp::OnExecuteBegin(DWORD) {
    return Shield(L"OnExecuteBegin", AfterThrow::FailPhase, IDERROR, [this] { return ExecuteBegin(); });
}

// The engine also calls this while rolling back, then with fExecute FALSE, so the flag has to
// reach the body for the two directions to be told apart.
int STDMETHODCALLTYPE StandardSetupApp::OnExecutePackageBegin(LPCWSTR wzPackageId, BOOL fExecute) {
    return Shield(L"OnExecutePackageBegin", AfterThrow::FailPhase, IDERROR,
                  [&] { return ExecutePackageBegin(wzPackageId, fExecute); });
}

// None of the message's details are used; the answer is worked out from the engine's
// recommendation alone.
int STDMETHODCALLTYPE StandardSetupApp::OnExecuteMsiMessage(LPCWSTR, INSTALLMESSAGE, UINT, LPCWSTR, DWORD, LPCWSTR*,
                                                            int nRecommendation) {
    return Shield(L"OnExecuteMsiMessage", AfterThrow::FailPhase, IDERROR,
                  [&] { return RecommendationUnlessDefault(nRecommendation); });
}

// rgwzFiles holds cFiles entries, so the two must be passed on together.
int STDMETHODCALLTYPE StandardSetupApp::OnExecuteFilesInUse(LPCWSTR wzPackageId, DWORD cFiles, LPCWSTR* rgwzFiles) {
    return Shield(L"OnExecuteFilesInUse", AfterThrow::FailPhase, IDERROR,
                  [&] { return ExecuteFilesInUse(wzPackageId, cFiles, rgwzFiles); });
}

int STDMETHODCALLTYPE StandardSetupApp::OnExecutePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                                 BOOTSTRAPPER_APPLY_RESTART restart,
                                                                 int nRecommendation) {
    return Shield(L"OnExecutePackageComplete", AfterThrow::FailPhase, IDERROR,
                  [&] { return ExecutePackageComplete(wzPackageId, hrStatus, restart, nRecommendation); });
}

// After an exception the answer is IDNOACTION, which asks the engine for no restart; the failure
// itself goes out through EndRun.
int STDMETHODCALLTYPE StandardSetupApp::OnApplyComplete(HRESULT hrStatus, BOOTSTRAPPER_APPLY_RESTART restart) {
    return Shield(L"OnApplyComplete", AfterThrow::EndRun, IDNOACTION, [&] { return ApplyComplete(hrStatus, restart); });
}
