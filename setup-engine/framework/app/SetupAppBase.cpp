#include "app/SetupAppBase.h"

bool SetupAppBase::IsCancelled() { return false; }

int SetupAppBase::DefaultAnswer() { return IsCancelled() ? IDCANCEL : IDNOACTION; }

HRESULT STDMETHODCALLTYPE SetupAppBase::OnStartup() { return S_OK; }
int STDMETHODCALLTYPE SetupAppBase::OnShutdown() { return IDNOACTION; }
int STDMETHODCALLTYPE SetupAppBase::OnSystemShutdown(DWORD, int nRecommendation) { return nRecommendation; }
int STDMETHODCALLTYPE SetupAppBase::OnDetectBegin(BOOL, DWORD) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnDetectForwardCompatibleBundle(LPCWSTR, BOOTSTRAPPER_RELATION_TYPE, LPCWSTR, BOOL,
                                                                    DWORD64, int) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectUpdateBegin(LPCWSTR, int) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnDetectUpdate(LPCWSTR, DWORD64, DWORD64, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, int) {
    return DefaultAnswer();
}
void STDMETHODCALLTYPE SetupAppBase::OnDetectUpdateComplete(HRESULT, LPCWSTR) {}
int STDMETHODCALLTYPE SetupAppBase::OnDetectRelatedBundle(LPCWSTR, BOOTSTRAPPER_RELATION_TYPE, LPCWSTR, BOOL, DWORD64,
                                                          BOOTSTRAPPER_RELATED_OPERATION) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectPackageBegin(LPCWSTR) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnDetectCompatiblePackage(LPCWSTR, LPCWSTR) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnDetectRelatedMsiPackage(LPCWSTR, LPCWSTR, BOOL, DWORD64,
                                                              BOOTSTRAPPER_RELATED_OPERATION) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectTargetMsiPackage(LPCWSTR, LPCWSTR, BOOTSTRAPPER_PACKAGE_STATE) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnDetectMsiFeature(LPCWSTR, LPCWSTR, BOOTSTRAPPER_FEATURE_STATE) {
    return DefaultAnswer();
}
void STDMETHODCALLTYPE SetupAppBase::OnDetectPackageComplete(LPCWSTR, HRESULT, BOOTSTRAPPER_PACKAGE_STATE) {}
void STDMETHODCALLTYPE SetupAppBase::OnDetectComplete(HRESULT) {}
int STDMETHODCALLTYPE SetupAppBase::OnPlanBegin(DWORD) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnPlanRelatedBundle(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnPlanPackageBegin(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnPlanCompatiblePackage(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnPlanTargetMsiPackage(LPCWSTR, LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnPlanMsiFeature(LPCWSTR, LPCWSTR, BOOTSTRAPPER_FEATURE_STATE*) {
    return DefaultAnswer();
}
void STDMETHODCALLTYPE SetupAppBase::OnPlanPackageComplete(LPCWSTR, HRESULT, BOOTSTRAPPER_PACKAGE_STATE,
                                                           BOOTSTRAPPER_REQUEST_STATE, BOOTSTRAPPER_ACTION_STATE,
                                                           BOOTSTRAPPER_ACTION_STATE) {}
void STDMETHODCALLTYPE SetupAppBase::OnPlanComplete(HRESULT) {}
int STDMETHODCALLTYPE SetupAppBase::OnApplyBegin() { return DefaultAnswer(); }
void STDMETHODCALLTYPE SetupAppBase::OnApplyPhaseCount(DWORD) {}
int STDMETHODCALLTYPE SetupAppBase::OnElevate() { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnProgress(DWORD, DWORD) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnError(BOOTSTRAPPER_ERROR_TYPE, LPCWSTR, DWORD, LPCWSTR, DWORD, DWORD, LPCWSTR*,
                                            int) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnRegisterBegin() { return DefaultAnswer(); }
void STDMETHODCALLTYPE SetupAppBase::OnRegisterComplete(HRESULT) {}
int STDMETHODCALLTYPE SetupAppBase::OnCacheBegin() { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnCachePackageBegin(LPCWSTR, DWORD, DWORD64) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnCacheAcquireBegin(LPCWSTR, LPCWSTR, BOOTSTRAPPER_CACHE_OPERATION, LPCWSTR) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnCacheAcquireProgress(LPCWSTR, LPCWSTR, DWORD64, DWORD64, DWORD) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnResolveSource(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnCacheAcquireComplete(LPCWSTR, LPCWSTR, HRESULT, int) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnCacheVerifyBegin(LPCWSTR, LPCWSTR) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnCacheVerifyComplete(LPCWSTR, LPCWSTR, HRESULT, int) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnCachePackageComplete(LPCWSTR, HRESULT, int) { return DefaultAnswer(); }
void STDMETHODCALLTYPE SetupAppBase::OnCacheComplete(HRESULT) {}
int STDMETHODCALLTYPE SetupAppBase::OnExecuteBegin(DWORD) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnExecutePackageBegin(LPCWSTR, BOOL) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnExecutePatchTarget(LPCWSTR, LPCWSTR) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnExecuteProgress(LPCWSTR, DWORD, DWORD) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnExecuteMsiMessage(LPCWSTR, INSTALLMESSAGE, UINT, LPCWSTR, DWORD, LPCWSTR*, int) {
    return DefaultAnswer();
}
int STDMETHODCALLTYPE SetupAppBase::OnExecuteFilesInUse(LPCWSTR, DWORD, LPCWSTR*) { return DefaultAnswer(); }
int STDMETHODCALLTYPE SetupAppBase::OnExecutePackageComplete(LPCWSTR, HRESULT, BOOTSTRAPPER_APPLY_RESTART, int) {
    return DefaultAnswer();
}
void STDMETHODCALLTYPE SetupAppBase::OnExecuteComplete(HRESULT) {}
void STDMETHODCALLTYPE SetupAppBase::OnUnregisterBegin() {}
void STDMETHODCALLTYPE SetupAppBase::OnUnregisterComplete(HRESULT) {}
int STDMETHODCALLTYPE SetupAppBase::OnApplyComplete(HRESULT, BOOTSTRAPPER_APPLY_RESTART) { return IDNOACTION; }
int STDMETHODCALLTYPE SetupAppBase::OnLaunchApprovedExeBegin() { return DefaultAnswer(); }
void STDMETHODCALLTYPE SetupAppBase::OnLaunchApprovedExeComplete(HRESULT, DWORD) {}
