/*
 * Drives a whole engine run from inside the callbacks: OnStartup requests detection, the
 * completion callbacks of detect and plan request the next phase, and OnApplyComplete requests the
 * quit. A test steers this through the public fields, which are plain data without a lock, so they
 * are to be set before the engine starts. Answers come from the lookup in Answer, but a number of
 * callbacks return a constant or the engine's own recommendation instead, and an entry under such
 * a name has no effect. Quit is the common exit, so neverQuit holds back the failure paths as
 * well.
 */
#pragma once
// A minimal bootstrapper application for the doubles' own tests: it answers every callback from a table
// (IDNOACTION by default) and moves the engine on as an application does: detect at start-up, plan after
// detect, apply after plan, quit after apply (or after a failed phase, with its status).
#include "BundleEngineDouble.h"
#include "BundleVariables.h"
#include "common/ComObject.h"
#include <map>
#include <string>
#include <thread>

class ScriptedApplication final
    : public ComObject<ScriptedApplication, IBootstrapperApplication, IID_IBootstrapperApplication> {
public:
    explicit ScriptedApplication(IBootstrapperEngine* engine) : engine_(engine) {}

    // The key is the exact callback name; a name that is misspelled or does not consult the table
    // is ignored without notice, and a value is returned to the engine unchecked.
    std::map<std::wstring, int> answers;                                          // callback name -> answer
    // Applied to each package alike, because OnPlanPackageBegin ignores the package id.
    BOOTSTRAPPER_REQUEST_STATE packageRequest = BOOTSTRAPPER_REQUEST_STATE_NONE;  // NONE: keep the default
    BOOTSTRAPPER_ACTION action = BOOTSTRAPPER_ACTION_INSTALL;
    bool elevateAtStartup = false;
    bool neverQuit = false;
    bool retryApplyOnce = false;
    std::wstring cancelPackage;  // OnExecutePackageBegin of this package answers IDCANCEL
    // Works just for callbacks that go through Answer; OnRegisterBegin, for example, returns
    // directly and would not wait.
    std::wstring blockIn;        // this callback waits for blockEvent before it answers
    // Borrowed: this class never closes the handle, so it has to stay open for as long as a
    // callback may wait on it.
    HANDLE blockEvent = nullptr;

    // Detection is requested from within the callback, and its HRESULT becomes the callback's
    // result. The result of Elevate is dropped, since an elevation error is dealt with in OnError.
    HRESULT STDMETHODCALLTYPE OnStartup() override {
        if (elevateAtStartup) {
            engine_->Elevate(nullptr);
            // Watch for the outcome from another thread, as an application does.
            std::thread([engine = engine_] {
                // The number read is thrown away; what counts is the call from a second thread.
                // The join ends that thread before detection is requested, so its copy of the
                // engine pointer is not used later.
                LONGLONG elevated = 0;
                engine->GetVariableNumeric(bundle_variables::kWixBundleElevated, &elevated);
            }).join();
        }
        return engine_->Detect(nullptr);
    }
    int STDMETHODCALLTYPE OnShutdown() override { return Answer(L"OnShutdown"); }
    int STDMETHODCALLTYPE OnSystemShutdown(DWORD, int n) override { return n; }
    int STDMETHODCALLTYPE OnDetectBegin(BOOL, DWORD) override { return Answer(L"OnDetectBegin"); }
    int STDMETHODCALLTYPE OnDetectForwardCompatibleBundle(LPCWSTR, BOOTSTRAPPER_RELATION_TYPE, LPCWSTR, BOOL, DWORD64,
                                                          int) override {
        return IDNOACTION;
    }
    int STDMETHODCALLTYPE OnDetectUpdateBegin(LPCWSTR, int) override { return IDNOACTION; }
    int STDMETHODCALLTYPE OnDetectUpdate(LPCWSTR, DWORD64, DWORD64, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, int) override {
        return IDNOACTION;
    }
    void STDMETHODCALLTYPE OnDetectUpdateComplete(HRESULT, LPCWSTR) override {}
    int STDMETHODCALLTYPE OnDetectRelatedBundle(LPCWSTR, BOOTSTRAPPER_RELATION_TYPE, LPCWSTR, BOOL, DWORD64,
                                                BOOTSTRAPPER_RELATED_OPERATION) override {
        return Answer(L"OnDetectRelatedBundle");
    }
    int STDMETHODCALLTYPE OnDetectPackageBegin(LPCWSTR) override { return Answer(L"OnDetectPackageBegin"); }
    int STDMETHODCALLTYPE OnDetectCompatiblePackage(LPCWSTR, LPCWSTR) override { return IDNOACTION; }
    int STDMETHODCALLTYPE OnDetectRelatedMsiPackage(LPCWSTR, LPCWSTR, BOOL, DWORD64,
                                                    BOOTSTRAPPER_RELATED_OPERATION) override {
        return IDNOACTION;
    }
    int STDMETHODCALLTYPE OnDetectTargetMsiPackage(LPCWSTR, LPCWSTR, BOOTSTRAPPER_PACKAGE_STATE) override {
        return IDNOACTION;
    }
    int STDMETHODCALLTYPE OnDetectMsiFeature(LPCWSTR, LPCWSTR, BOOTSTRAPPER_FEATURE_STATE) override {
        return IDNOACTION;
    }
    void STDMETHODCALLTYPE OnDetectPackageComplete(LPCWSTR, HRESULT, BOOTSTRAPPER_PACKAGE_STATE) override {}
    void STDMETHODCALLTYPE OnDetectComplete(HRESULT hr) override {
        if (FAILED(hr))
            Quit(hr);
        else
            engine_->Plan(action);
    }
    int STDMETHODCALLTYPE OnPlanBegin(DWORD) override { return Answer(L"OnPlanBegin"); }
    int STDMETHODCALLTYPE OnPlanRelatedBundle(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) override {
        return Answer(L"OnPlanRelatedBundle");
    }
    // The state is overwritten just when a test chose a request, so NONE itself cannot be
    // requested this way.
    int STDMETHODCALLTYPE OnPlanPackageBegin(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE* state) override {
        if (packageRequest != BOOTSTRAPPER_REQUEST_STATE_NONE) *state = packageRequest;
        return Answer(L"OnPlanPackageBegin");
    }
    int STDMETHODCALLTYPE OnPlanCompatiblePackage(LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) override { return IDNOACTION; }
    int STDMETHODCALLTYPE OnPlanTargetMsiPackage(LPCWSTR, LPCWSTR, BOOTSTRAPPER_REQUEST_STATE*) override {
        return IDNOACTION;
    }
    int STDMETHODCALLTYPE OnPlanMsiFeature(LPCWSTR, LPCWSTR, BOOTSTRAPPER_FEATURE_STATE*) override {
        return IDNOACTION;
    }
    void STDMETHODCALLTYPE OnPlanPackageComplete(LPCWSTR, HRESULT, BOOTSTRAPPER_PACKAGE_STATE,
                                                 BOOTSTRAPPER_REQUEST_STATE, BOOTSTRAPPER_ACTION_STATE,
                                                 BOOTSTRAPPER_ACTION_STATE) override {}
    void STDMETHODCALLTYPE OnPlanComplete(HRESULT hr) override {
        if (FAILED(hr))
            Quit(hr);
        else
            engine_->Apply(nullptr);
    }
    int STDMETHODCALLTYPE OnApplyBegin() override { return Answer(L"OnApplyBegin"); }
    void STDMETHODCALLTYPE OnApplyPhaseCount(DWORD) override {}
    int STDMETHODCALLTYPE OnElevate() override { return Answer(L"OnElevate"); }
    int STDMETHODCALLTYPE OnProgress(DWORD, DWORD) override { return Answer(L"OnProgress"); }
    // An elevation error bypasses the table and requests the quit with the Win32 code as an
    // HRESULT: 1602 is 0x642, which gives exit code 0x80070642.
    int STDMETHODCALLTYPE OnError(BOOTSTRAPPER_ERROR_TYPE type, LPCWSTR, DWORD code, LPCWSTR, DWORD, DWORD, LPCWSTR*,
                                  int) override {
        if (type == BOOTSTRAPPER_ERROR_TYPE_ELEVATE) {
            Quit(HRESULT_FROM_WIN32(code));
            return IDNOACTION;
        }
        return Answer(L"OnError");
    }
    int STDMETHODCALLTYPE OnRegisterBegin() override { return IDNOACTION; }
    void STDMETHODCALLTYPE OnRegisterComplete(HRESULT) override {}
    int STDMETHODCALLTYPE OnCacheBegin() override { return Answer(L"OnCacheBegin"); }
    int STDMETHODCALLTYPE OnCachePackageBegin(LPCWSTR, DWORD, DWORD64) override {
        return Answer(L"OnCachePackageBegin");
    }
    int STDMETHODCALLTYPE OnCacheAcquireBegin(LPCWSTR, LPCWSTR, BOOTSTRAPPER_CACHE_OPERATION, LPCWSTR) override {
        return IDNOACTION;
    }
    int STDMETHODCALLTYPE OnCacheAcquireProgress(LPCWSTR, LPCWSTR, DWORD64, DWORD64, DWORD) override {
        return IDNOACTION;
    }
    int STDMETHODCALLTYPE OnResolveSource(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) override {
        return Answer(L"OnResolveSource");
    }
    // The engine's recommendation n is the fallback here, so without an entry the engine gets its
    // own proposal back rather than IDNOACTION.
    int STDMETHODCALLTYPE OnCacheAcquireComplete(LPCWSTR, LPCWSTR, HRESULT, int n) override {
        return Answer(L"OnCacheAcquireComplete", n);
    }
    int STDMETHODCALLTYPE OnCacheVerifyBegin(LPCWSTR, LPCWSTR) override { return IDNOACTION; }
    int STDMETHODCALLTYPE OnCacheVerifyComplete(LPCWSTR, LPCWSTR, HRESULT, int n) override { return n; }
    int STDMETHODCALLTYPE OnCachePackageComplete(LPCWSTR, HRESULT, int n) override {
        return Answer(L"OnCachePackageComplete", n);
    }
    void STDMETHODCALLTYPE OnCacheComplete(HRESULT) override {}
    int STDMETHODCALLTYPE OnExecuteBegin(DWORD) override { return Answer(L"OnExecuteBegin"); }
    // The cancel is checked before the table and needs execute to be true, so the same package is
    // not cancelled when it begins for rollback.
    int STDMETHODCALLTYPE OnExecutePackageBegin(LPCWSTR id, BOOL execute) override {
        if (execute && cancelPackage == id) return IDCANCEL;
        return Answer(L"OnExecutePackageBegin");
    }
    int STDMETHODCALLTYPE OnExecutePatchTarget(LPCWSTR, LPCWSTR) override { return IDNOACTION; }
    int STDMETHODCALLTYPE OnExecuteProgress(LPCWSTR, DWORD, DWORD) override { return IDNOACTION; }
    int STDMETHODCALLTYPE OnExecuteMsiMessage(LPCWSTR, INSTALLMESSAGE, UINT, LPCWSTR, DWORD, LPCWSTR*, int n) override {
        return n;
    }
    int STDMETHODCALLTYPE OnExecuteFilesInUse(LPCWSTR, DWORD, LPCWSTR*) override { return IDNOACTION; }
    // The table is consulted for a failure alone. An IDRETRY entry therefore repeats a failed
    // package but is not given for one that has succeeded.
    int STDMETHODCALLTYPE OnExecutePackageComplete(LPCWSTR, HRESULT hr, BOOTSTRAPPER_APPLY_RESTART, int n) override {
        return FAILED(hr) ? Answer(L"OnExecutePackageComplete", n) : n;
    }
    void STDMETHODCALLTYPE OnExecuteComplete(HRESULT) override {}
    void STDMETHODCALLTYPE OnUnregisterBegin() override {}
    void STDMETHODCALLTYPE OnUnregisterComplete(HRESULT) override {}
    // The retry clears its flag before requesting Apply again, so a second failure with the same
    // status takes the normal path. It returns before Quit, because a quit request would compete
    // with the new apply.
    int STDMETHODCALLTYPE OnApplyComplete(HRESULT hr, BOOTSTRAPPER_APPLY_RESTART) override {
        if (retryApplyOnce && hr == static_cast<HRESULT>(0x800700E8)) {
            retryApplyOnce = false;
            engine_->Apply(nullptr);
            return IDNOACTION;
        }
        Quit(hr);
        return Answer(L"OnApplyComplete");
    }
    int STDMETHODCALLTYPE OnLaunchApprovedExeBegin() override { return IDNOACTION; }
    void STDMETHODCALLTYPE OnLaunchApprovedExeComplete(HRESULT, DWORD) override {}

private:
    // Waits first and looks up afterwards, so the calling thread is held until the event is set,
    // with no time limit. A manual-reset event stays set and lets later calls of the same callback
    // through.
    int Answer(const wchar_t* name, int fallback = IDNOACTION) const {
        if (blockEvent && blockIn == name) ::WaitForSingleObject(blockEvent, INFINITE);
        const auto it = answers.find(name);
        return it == answers.end() ? fallback : it->second;
    }
    void Quit(HRESULT hr) {
        if (!neverQuit) engine_->Quit(static_cast<DWORD>(hr));
    }

    IBootstrapperEngine* engine_;  // the engine outlives the run
};
