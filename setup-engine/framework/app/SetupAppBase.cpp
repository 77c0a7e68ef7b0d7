/*
 * Answers the bundle engine's callbacks for a run that has nothing special to say. Most callbacks
 * that return an int pass their own name to ShieldedDefault, which asks DefaultAnswer, which asks
 * the virtual IsCancelled, so a single override of IsCancelled turns those answers into a cancel.
 * The callbacks that return nothing have empty bodies, and a few return a fixed value or the
 * engine's own recommendation without asking about cancellation. No state is kept here: the run,
 * its log and its failure handling come in through the virtual hooks, whose versions here are
 * neutral.
 */
#include "app/SetupAppBase.h"

// With this version in place DefaultAnswer can only give IDNOACTION; a cancel needs an override
// that knows the run.
bool SetupAppBase::IsCancelled() { return false; }

// IsCancelled is asked afresh on every call and nothing is cached, so a cancel that arrives
// between two callbacks shows in the answer to the second.
int SetupAppBase::DefaultAnswer() { return IsCancelled() ? IDCANCEL : IDNOACTION; }

// The body can throw because IsCancelled is virtual and not noexcept. Suppose an override throws
// during OnProgress: the barrier gets the name OnProgress for the log, RunThrew receives
// FailPhase, and the engine gets IDERROR. Without a throw the result is the IDCANCEL or IDNOACTION
// of DefaultAnswer.
int SetupAppBase::ShieldedDefault(const wchar_t* callback) noexcept {
    return Shield(callback, AfterThrow::FailPhase, IDERROR, [this] { return DefaultAnswer(); });
}

// The caller gets a reference, so the object has to outlive the call. The static is built once, on
// first use, and shared by all instances, which is possible because it is const and bound to no
// sink.
const FailureLog& SetupAppBase::ThrownLog() const noexcept {
    static const FailureLog none;
    return none;
}

// Left empty, so after a throw only the error answer of the callback tells the engine that
// something went wrong. An override that tracks a run uses both arguments.
void SetupAppBase::RunThrew(HRESULT, AfterThrow) noexcept {}

// This result is an HRESULT and not a dialog-style answer, so cancellation has no part in it.
HRESULT STDMETHODCALLTYPE SetupAppBase::OnStartup() { return S_OK; }
int STDMETHODCALLTYPE SetupAppBase::OnShutdown() { return IDNOACTION; }
// Hands the engine's own recommendation back unchanged, so the default neither blocks nor forces
// anything, even in a cancelled run.
int STDMETHODCALLTYPE SetupAppBase::OnSystemShutdown(DWORD, int nRecommendation) { return nRecommendation; }
int STDMETHODCALLTYPE SetupAppBase::OnDetectBegin(BOOL, DWORD) { return ShieldedDefault(L"OnDetectBegin"); }
// The recommendation in the last parameter is dropped: the answer depends on IsCancelled alone,
// unlike OnSystemShutdown.
int STDMETHODCALLTYPE SetupAppBase::OnDetectForwardCompatibleBundle(LPCWSTR, BOOTSTRAPPER_RELATION_TYPE, LPCWSTR, BOOL,
                                                                    DWORD64, int) {
    return ShieldedDefault(L"OnDetectForwardCompatibleBundle");
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectUpdateBegin(LPCWSTR, int) {
    return ShieldedDefault(L"OnDetectUpdateBegin");
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectUpdate(LPCWSTR, DWORD64, DWORD64, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, int) {
    return ShieldedDefault(L"OnDetectUpdate");
}
// Has no answer to give, so a cancel can't be reported from here; it reaches the engine with the
// next callback that returns DefaultAnswer.
void STDMETHODCALLTYPE SetupAppBase::OnDetectUpdateComplete(HRESULT, LPCWSTR) {}
int STDMETHODCALLTYPE SetupAppBase::OnDetectRelatedBundle(LPCWSTR, BOOTSTRAPPER_RELATION_TYPE, LPCWSTR, BOOL, DWORD64,
                                                          BOOTSTRAPPER_RELATED_OPERATION) {
    return ShieldedDefault(L"OnDetectRelatedBundle");
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectPackageBegin(LPCWSTR) { return ShieldedDefault(L"OnDetectPackageBegin"); }
int STDMETHODCALLTYPE SetupAppBase::OnDetectCompatiblePackage(LPCWSTR, LPCWSTR) {
    return ShieldedDefault(L"OnDetectCompatiblePackage");
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectRelatedMsiPackage(LPCWSTR, LPCWSTR, BOOL, DWORD64,
                                                              BOOTSTRAPPER_RELATED_OPERATION) {
    return ShieldedDefault(L"OnDetectRelatedMsiPackage");
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectTargetMsiPackage(LPCWSTR, LPCWSTR, BOOTSTRAPPER_PACKAGE_STATE) {
    return ShieldedDefault(L"OnDetectTargetMsiPackage");
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectMsiFeature(LPCWSTR, LPCWSTR, BOOTSTRAPPER_FEATURE_STATE) {
    return ShieldedDefault(L"OnDetectMsiFeature");
}
void STDMETHODCALLTYPE SetupAppBase::OnDetectPackageComplete(LPCWSTR, HRESULT, BOOTSTRAPPER_PACKAGE_STATE) {}
void STDMETHODCALLTYPE SetupAppBase::OnDetectComplete(HRESULT) {}
int STDMETHODCALLTYPE SetupAppBase::OnPlanBegin(DWORD) { return ShieldedDefault(L"OnPlanBegin"); }
// The requested state is never written through the pointer, so the value the engine passed in
// stands. The same goes for the other planning callbacks with such a pointer.
int STDMETHODCALLTYPE SetupAppBase::OnPlanRelatedBundle(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) {
    return ShieldedDefault(L"OnPlanRelatedBundle");
}
int STDMETHODCALLTYPE SetupAppBase::OnPlanPackageBegin(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) {
    return ShieldedDefault(L"OnPlanPackageBegin");
}
int STDMETHODCALLTYPE SetupAppBase::OnPlanCompatiblePackage(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) {
    return ShieldedDefault(L"OnPlanCompatiblePackage");
}
int STDMETHODCALLTYPE SetupAppBase::OnPlanTargetMsiPackage(LPCWSTR, LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) {
    return ShieldedDefault(L"OnPlanTargetMsiPackage");
}
int STDMETHODCALLTYPE SetupAppBase::OnPlanMsiFeature(LPCWSTR, LPCWSTR, BOOTSTRAPPER_FEATURE_STATE*) {
    return ShieldedDefault(L"OnPlanMsiFeature");
}
void STDMETHODCALLTYPE SetupAppBase::OnPlanPackageComplete(LPCWSTR, HRESULT, BOOTSTRAPPER_PACKAGE_STATE,
                                                           BOOTSTRAPPER_REQUEST_STATE, BOOTSTRAPPER_ACTION_STATE,
                                                           BOOTSTRAPPER_ACTION_STATE) {}
void STDMETHODCALLTYPE SetupAppBase::OnPlanComplete(HRESULT) {}
int STDMETHODCALLTYPE SetupAppBase::OnApplyBegin() { return ShieldedDefault(L"OnApplyBegin"); }
void STDMETHODCALLTYPE SetupAppBase::OnApplyPhaseCount(DWORD) {}
int STDMETHODCALLTYPE SetupAppBase::OnElevate() { return ShieldedDefault(L"OnElevate"); }
int STDMETHODCALLTYPE SetupAppBase::OnProgress(DWORD, DWORD) { return ShieldedDefault(L"OnProgress"); }
// Neither the error code nor the recommendation is looked at, so an error gets the same answer as
// plain progress: IDCANCEL in a cancelled run, else IDNOACTION.
int STDMETHODCALLTYPE SetupAppBase::OnError(BOOTSTRAPPER_ERROR_TYPE, LPCWSTR, DWORD, LPCWSTR, DWORD, DWORD, LPCWSTR*,
                                            int) {
    return ShieldedDefault(L"OnError");
}
int STDMETHODCALLTYPE SetupAppBase::OnRegisterBegin() { return ShieldedDefault(L"OnRegisterBegin"); }
void STDMETHODCALLTYPE SetupAppBase::OnRegisterComplete(HRESULT) {}
int STDMETHODCALLTYPE SetupAppBase::OnCacheBegin() { return ShieldedDefault(L"OnCacheBegin"); }
int STDMETHODCALLTYPE SetupAppBase::OnCachePackageBegin(LPCWSTR, DWORD, DWORD64) {
    return ShieldedDefault(L"OnCachePackageBegin");
}
int STDMETHODCALLTYPE SetupAppBase::OnCacheAcquireBegin(LPCWSTR, LPCWSTR, BOOTSTRAPPER_CACHE_OPERATION, LPCWSTR) {
    return ShieldedDefault(L"OnCacheAcquireBegin");
}
int STDMETHODCALLTYPE SetupAppBase::OnCacheAcquireProgress(LPCWSTR, LPCWSTR, DWORD64, DWORD64, DWORD) {
    return ShieldedDefault(L"OnCacheAcquireProgress");
}
int STDMETHODCALLTYPE SetupAppBase::OnResolveSource(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) {
    return ShieldedDefault(L"OnResolveSource");
}
// A failed status doesn't change the answer, and no retry is asked for; an override that wants one
// has to look at the status itself.
int STDMETHODCALLTYPE SetupAppBase::OnCacheAcquireComplete(LPCWSTR, LPCWSTR, HRESULT, int) {
    return ShieldedDefault(L"OnCacheAcquireComplete");
}
int STDMETHODCALLTYPE SetupAppBase::OnCacheVerifyBegin(LPCWSTR, LPCWSTR) {
    return ShieldedDefault(L"OnCacheVerifyBegin");
}
int STDMETHODCALLTYPE SetupAppBase::OnCacheVerifyComplete(LPCWSTR, LPCWSTR, HRESULT, int) {
    return ShieldedDefault(L"OnCacheVerifyComplete");
}
int STDMETHODCALLTYPE SetupAppBase::OnCachePackageComplete(LPCWSTR, HRESULT, int) {
    return ShieldedDefault(L"OnCachePackageComplete");
}
void STDMETHODCALLTYPE SetupAppBase::OnCacheComplete(HRESULT) {}
int STDMETHODCALLTYPE SetupAppBase::OnExecuteBegin(DWORD) { return ShieldedDefault(L"OnExecuteBegin"); }
int STDMETHODCALLTYPE SetupAppBase::OnExecutePackageBegin(LPCWSTR, BOOL) {
    return ShieldedDefault(L"OnExecutePackageBegin");
}
int STDMETHODCALLTYPE SetupAppBase::OnExecutePatchTarget(LPCWSTR, LPCWSTR) {
    return ShieldedDefault(L"OnExecutePatchTarget");
}
int STDMETHODCALLTYPE SetupAppBase::OnExecuteProgress(LPCWSTR, DWORD, DWORD) {
    return ShieldedDefault(L"OnExecuteProgress");
}
int STDMETHODCALLTYPE SetupAppBase::OnExecuteMsiMessage(LPCWSTR, INSTALLMESSAGE, UINT, LPCWSTR, DWORD, LPCWSTR*, int) {
    return ShieldedDefault(L"OnExecuteMsiMessage");
}
int STDMETHODCALLTYPE SetupAppBase::OnExecuteFilesInUse(LPCWSTR, DWORD, LPCWSTR*) {
    return ShieldedDefault(L"OnExecuteFilesInUse");
}
int STDMETHODCALLTYPE SetupAppBase::OnExecutePackageComplete(LPCWSTR, HRESULT, BOOTSTRAPPER_APPLY_RESTART, int) {
    return ShieldedDefault(L"OnExecutePackageComplete");
}
void STDMETHODCALLTYPE SetupAppBase::OnExecuteComplete(HRESULT) {}
void STDMETHODCALLTYPE SetupAppBase::OnUnregisterBegin() {}
void STDMETHODCALLTYPE SetupAppBase::OnUnregisterComplete(HRESULT) {}
// Fixed at IDNOACTION even when the run is cancelled, whereas OnApplyBegin would answer IDCANCEL
// then. The restart argument is not acted on either.
int STDMETHODCALLTYPE SetupAppBase::OnApplyComplete(HRESULT, BOOTSTRAPPER_APPLY_RESTART) { return IDNOACTION; }
int STDMETHODCALLTYPE SetupAppBase::OnLaunchApprovedExeBegin() { return ShieldedDefault(L"OnLaunchApprovedExeBegin"); }
void STDMETHODCALLTYPE SetupAppBase::OnLaunchApprovedExeComplete(HRESULT, DWORD) {}
