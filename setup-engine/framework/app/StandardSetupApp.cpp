/*
 * Drives one setup run as a chain of engine requests and callbacks: start-up leads to Detect, a
 * finished detection to Plan, a finished plan to Apply, and a finished apply to Quit. Initialize
 * must succeed first, since the callback bodies test their preconditions through Guard. Failures
 * take two roads: inside a phase they are shown or recorded and answered with a code, while at a
 * phase's end PhaseEndedRun turns a cancel, a failing status or an earlier recorded failure into
 * Quit. The failed, rollback and execute-started marks live in the setup manager, so callbacks of
 * different phases share them.
 */
#include "app/StandardSetupApp.h"

#include <new>
#include <string>

#include "BundleVariables.h"
#include "SetupErrors.h"
#include "common/Format.h"
#include "errors/FrameworkErrors.h"
#include "process/BundleStrings.h"

using namespace framework_errors;
using setup_errors::E_ELEVATED_START_FAILED;
using setup_errors::E_INSTALL_USEREXIT;
using setup_errors::E_NOT_A_COMPONENT;

namespace {
// Compared with the raw dwCode of OnError, which is a Win32 code there and not an HRESULT.
constexpr DWORD kUserDeclinedElevation = 1602;
}  // namespace

// Stops the elevation manager while the other members still exist; they are destroyed only after
// this body has run.
StandardSetupApp::~StandardSetupApp() { Uninitialize(); }

// A second call on an initialized object returns S_FALSE and drops its arguments: the first
// engine, setup manager and log stay in use. When a later step fails, the pointers are already
// held but initialized_ is still false, so Guard keeps refusing the callbacks.
HRESULT StandardSetupApp::Initialize(IBootstrapperEngine* engine, IStandardSetupManager* setupManager,
                                     IStandardLogging* logging) {
    if (!engine || !setupManager || !logging) return E_INVALIDARG;
    if (initialized_) return S_FALSE;

    engine_ = raii::ComPtr<IBootstrapperEngine>(engine);
    setupManager_ = raii::ComPtr<IStandardSetupManager>(setupManager);
    log_ = FailureLog{logging};

    // Uninitialize keeps this object, so initializing again reuses it and does not allocate a
    // second one.
    if (!elevationManager_) {
        elevationManager_ = raii::MakeUnique<StandardElevationManager>();
        if (!elevationManager_) return E_OUTOFMEMORY;
    }
    // The elevation manager gets this object as its callback; the outcome of an elevation comes
    // back through CompleteAction.
    HRESULT hr = elevationManager_->Initialize(engine, logging, static_cast<IActionCallback*>(this));
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize the elevation manager");

    std::wstring folder;
    hr = GetStringVariable(engine, bundle_variables::kWixBundleOriginalSourceFolder, &folder);
    if (SUCCEEDED(hr)) {
        if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
        hr = engine->SetVariableString(bundle_variables::kOriginalSourceFolderNoTrailingBackslash, folder.c_str());
    }
    // Covers both the failed read and the failed write of the variable; either one leaves the app
    // uninitialized.
    if (FAILED(hr)) return hr;

    // Set last, so that Guard lets callbacks through only after each step above has succeeded.
    initialized_ = true;
    log_.Info(L"The setup app is initialized!");
    return S_OK;
}

void StandardSetupApp::Uninitialize() {
    // A watcher still waiting for elevation would hold this application; an uninitialized one has no run to go on.
    if (elevationManager_) elevationManager_->Uninitialize();
    // Tested only after the elevation manager has been stopped, so a watcher is also ended when
    // Initialize had failed half-way.
    if (!initialized_) return;
    initialized_ = false;
    engine_.reset();
    log_ = FailureLog{};
    setupManager_.reset();
    startupBegun_ = false;
    shutDown_ = false;
    shutdownAnswer_ = IDNOACTION;
    exitAtDetectBegin_ = false;
    prereqUninstallPlanned_ = false;
    applyRetried_ = false;
}

// IActionCallback has its own base subobject, so its pointer must come from the cast and not from
// the base class. Other interfaces, IUnknown included, are left to SetupAppBase.
HRESULT STDMETHODCALLTYPE StandardSetupApp::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IActionCallback)) {
        *object = static_cast<IActionCallback*>(this);
        // AddRef forwards to the base, so both interfaces share one reference count.
        AddRef();
        return S_OK;
    }
    return SetupAppBase::QueryInterface(riid, object);
}

bool StandardSetupApp::IsCancelled() { return setupManager_ ? setupManager_->IsCancelled() : false; }

// ---- helpers ---------------------------------------------------------------------------------------------------

bool StandardSetupApp::Guard(HRESULT code, Needs needs, bool argumentsPresent) {
    // The levels of Needs build on each other: SetupManager stops here, Engine adds the engine,
    // and EngineAndElevation passes through both tests below.
    bool ok = initialized_ && setupManager_ && argumentsPresent;
    if (needs != Needs::SetupManager) ok = ok && engine_;
    if (needs == Needs::EngineAndElevation) ok = ok && elevationManager_;
    if (!ok) log_.Failed(code, L"A function was called before the Setup App was initialized.");
    return ok;
}

void StandardSetupApp::ShowError(HRESULT hr) {
    const HRESULT hrHandle = setupManager_->HandleError(hr, nullptr);
    if (FAILED(hrHandle)) log_.Tolerated(hrHandle, L"Failed to handle error. HRError: 0x%lX", hr);
}

// Does not end the run. The IDERROR is the caller's answer to the engine, and the run ends later,
// when the phase's complete callback sees the failure; callers that need another answer ignore the
// return value.
int StandardSetupApp::ErrorPath(HRESULT hr) {
    if (setupManager_) ShowError(hr);
    return IDERROR;
}

// Unlike ErrorPath this quits. The error is shown before the state changes to failed, and Quit
// comes last and is reached even when neither could be done. Callers pass report as false when an
// error has already been shown, which spares the user a second one.
void StandardSetupApp::PhaseError(HRESULT hr, bool report) {
    if (setupManager_) {
        if (report) ShowError(hr);
        if (FAILED(setupManager_->SetUIState(UI_STATE_FAILED, true)))
            log_.Tolerated(hr, L"Failed to change ui state on phase complete error. Ignoring error and continuing.");
    }
    Quit(static_cast<DWORD>(hr));
}

// Takes the result of a step that has already run. Callers chain the calls with ||, so a false
// answer keeps the later steps from being started at all.
bool StandardSetupApp::PhaseStep(HRESULT hr, const wchar_t* failedLine) {
    if (SUCCEEDED(hr)) return true;
    // The text goes through %ls, so a percent sign in it would be printed and not read as a
    // format.
    log_.Failed(hr, L"%ls", failedLine);
    PhaseError(hr, true);
    return false;
}

// Changes the state but does not quit; CancelRun and EngineError do that when the returned code is
// a success. Without a setup manager the answer is E_UNEXPECTED, which sends them down the failure
// road.
HRESULT StandardSetupApp::UserCancel(HRESULT hr) {
    log_.Failed(hr, L"User Cancelled Setup. Exiting Setup");
    if (!setupManager_) return E_UNEXPECTED;
    const HRESULT hrState = setupManager_->SetUIState(UI_STATE_CANCELLED, false);
    if (FAILED(hrState)) log_.Failed(hrState, L"Failed to change UI State to cancelled on User Cancel.");
    return hrState;
}

void StandardSetupApp::CancelRun() {
    const HRESULT hr = UserCancel(E_INSTALL_USEREXIT);
    if (SUCCEEDED(hr)) {
        Quit(static_cast<DWORD>(E_INSTALL_USEREXIT));
    } else {
        // The run ends with the code of the failed state change here, not with the cancel code.
        PhaseError(hr, true);
    }
}

// Callers must have passed Guard, because the setup manager is used below without a test.
bool StandardSetupApp::PhaseEndedRun(HRESULT hrStatus, const wchar_t* failedLine, HRESULT afterFailureCode) {
    // Tested ahead of the general failure, so that a cancel gets the cancelled state and is not
    // reported as an error.
    if (hrStatus == E_INSTALL_USEREXIT) {
        CancelRun();
        return true;
    }
    if (FAILED(hrStatus)) {
        // ApplyComplete passes no line; the code is still logged by Quit.
        if (failedLine) log_.Failed(hrStatus, L"%ls", failedLine);
        PhaseError(hrStatus, ShouldReport());
        return true;
    }
    // The engine can report success for a phase although a callback marked the run as failed. For
    // example, ExecutePackageComplete calls SetFailed, the apply ends with S_OK, and the run quits
    // with E_APPLY_AFTER_FAILURE.
    if (setupManager_->IsFailed()) {
        PhaseError(afterFailureCode, ShouldReport());
        return true;
    }
    return false;
}

// True without a setup manager, which has no effect in PhaseError, since it shows an error only
// when one is held.
bool StandardSetupApp::ShouldReport() { return setupManager_ ? !setupManager_->IsErrorShown() : true; }

// Exit codes travel as DWORD, and the cast back restores the sign: 0x80004005 is negative as an
// HRESULT and is logged as a failure, while 0 is not.
void StandardSetupApp::Quit(DWORD exitCode) {
    // Whatever road a failing run took, this one line names the code it ends with.
    if (FAILED(static_cast<HRESULT>(exitCode)))
        log_.Failed(static_cast<HRESULT>(exitCode), L"Failed to complete setup. Quitting with exit code");
    if (!engine_) return;
    const HRESULT hr = engine_->Quit(exitCode);
    if (FAILED(hr)) log_.Tolerated(hr, L"Failed to quit the bundle engine with exit code 0x%08lX", exitCode);
}

// Reached from Startup, from CompleteAction and from EngineError. Each of them first makes sure
// that no other road will detect for the same start-up.
void StandardSetupApp::BeginDetect() {
    const HRESULT hr = engine_->Detect(nullptr);
    if (FAILED(hr)) {
        log_.Failed(hr, L"Failed to begin detection");
        PhaseError(hr, true);
    }
}

// IDNOACTION from DefaultAnswer means it has nothing to say. With a recommendation of IDRETRY, a
// default of IDCANCEL gives IDCANCEL, and a default of IDNOACTION gives IDRETRY.
int StandardSetupApp::RecommendationUnlessDefault(int recommendation) {
    const int answer = DefaultAnswer();
    return answer != IDNOACTION ? answer : recommendation;
}

// createFailedLine is used as a format and must hold one placeholder for hr, unlike the plain
// lines given to PhaseStep.
void StandardSetupApp::RecordUnexpected(HRESULT hr, const wchar_t* createFailedLine) {
    // Marked before the error object is created, so the run still counts as failed at the end of
    // the phase when that creation fails.
    setupManager_->SetFailed(true);
    const HRESULT hrCreate = setupManager_->CreateUnexpectedError(hr);
    if (FAILED(hrCreate)) log_.Tolerated(hrCreate, createFailedLine, hr);
}

// ---- elevation -------------------------------------------------------------------------------------------------

HRESULT StandardSetupApp::CompleteAction(int actionId, HRESULT status) {
    if (actionId != ACTION_ID_ELEVATE_AT_STARTUP) {
        log_.Error(L"Invalid action Id sent to Setup App. Id: %d, Status: 0x%lX", actionId, status);
        return E_INVALIDARG;
    }
    if (SUCCEEDED(status)) {
        // The report can arrive after Uninitialize has released the engine; there is nothing to
        // detect with then.
        if (engine_) BeginDetect();
    } else {
        PhaseError(status, ShouldReport());
    }
    // A failed elevation has been dealt with by ending the run, so the caller is told that its
    // report was accepted.
    return S_OK;
}

// Failures are not returned to the engine: the run is ended through Quit, or goes on without early
// elevation, and the answer is S_OK either way.
HRESULT StandardSetupApp::Startup() {
    if (!Guard(E_GUARD_ON_STARTUP, Needs::EngineAndElevation)) {
        PhaseError(E_GUARD_ON_STARTUP, true);
        return S_OK;
    }
    // The engine starts a run once. A repeat would ask for a second elevation or detect beside the first, and
    // that detect would meet this run's own single-instance claim and end the run: the start-up under way goes on.
    if (startupBegun_) {
        log_.Info(L"Start-up has begun already. Ignoring the repeated OnStartup.");
        return S_OK;
    }
    // Set before elevation is requested, so a repeated call that arrives during the request is
    // already ignored.
    startupBegun_ = true;
    bool elevated = false;
    HRESULT hr = IsBundleElevated(engine_.get(), &elevated);
    if (FAILED(hr)) {
        log_.Tolerated(hr, L"Failed to determine if setup is elevated. Continuing with regular elevation.");
    } else if (elevated) {
        log_.Info(L"The setup was run elevated");
    } else {
        hr = elevationManager_->Elevate();
        // S_OK: the watcher reports through ActionComplete, which detects. S_FALSE: elevated meanwhile, and no
        // watcher runs, so detect here.
        if (hr == S_OK) return S_OK;
        if (FAILED(hr)) log_.Tolerated(hr, L"Failed to begin elevation at startup. Continuing with regular elevation.");
    }
    // Reached when the setup is already elevated, when that could not be determined, and when
    // Elevate gave S_FALSE or failed. Only S_OK from Elevate leaves the detection to the watcher's
    // report.
    BeginDetect();
    return S_OK;
}

int StandardSetupApp::EngineError(BOOTSTRAPPER_ERROR_TYPE errorType, DWORD dwCode, int nRecommendation) {
    // A cancel is answered first, whatever the error and the engine's recommendation are.
    if (DefaultAnswer() == IDCANCEL) return IDCANCEL;
    // The elevation asked for at start-up failed while its watcher still waits: the watcher would wait for ever,
    // so the run goes on from here, unless the watcher has already reported (its report moves the run on).
    if (nRecommendation != IDNOACTION || errorType != BOOTSTRAPPER_ERROR_TYPE_ELEVATE || !elevationManager_ ||
        !elevationManager_->IsRunning() || !initialized_ || !engine_ || !setupManager_ ||
        !elevationManager_->RequestStop())
        return nRecommendation;

    if (dwCode == kUserDeclinedElevation) {
        const HRESULT hr = UserCancel(E_INSTALL_USEREXIT);
        if (SUCCEEDED(hr)) {
            // The watcher has been stopped and will not report, so the run has to be ended here.
            Quit(static_cast<DWORD>(E_INSTALL_USEREXIT));
            return IDNOACTION;
        }
        log_.Failed(hr, L"Failed to handle user canceled while manually elevating");
        PhaseError(hr, ShouldReport());
        return nRecommendation;
    }
    // Any other failure of the prompt: as when the request cannot begin, detect without it; the engine asks again
    // when it needs the rights.
    log_.Tolerated(HRESULT_FROM_WIN32(dwCode), L"Failed to elevate at startup. Continuing with regular elevation.");
    BeginDetect();
    return nRecommendation;
}

// ---- shut-down -------------------------------------------------------------------------------------------------

int StandardSetupApp::Shutdown() {
    // The engine shuts a run down once, and the setup manager has let go of everything by the end of it. A repeat
    // gets the first one's answer, so that the restart or reload asked for stands.
    if (shutDown_) {
        log_.Info(L"Shut-down has run already. Ignoring the repeated OnShutdown.");
        return shutdownAnswer_;
    }
    shutDown_ = true;
    int answer = IDNOACTION;
    if (setupManager_) {
        bool restart = false;
        bool reload = false;
        const HRESULT hr = setupManager_->Shutdown(&restart, &reload);
        if (FAILED(hr)) {
            log_.Failed(hr, L"Failed to shutdown setup");
            // The IDERROR is dropped: the shut-down goes on, and the restart or reload flags below
            // still decide the answer.
            ErrorPath(hr);
        }
        // A restart the user accepted (or one requested without asking) stands even when the user interface
        // failed to close afterwards.
        if (restart) {
            answer = IDRESTART;
        } else if (reload) {
            answer = IDRELOAD_BOOTSTRAPPER;
        }
    }
    // The run is over: a watcher that still waits for elevation stops, and with it its hold on this application.
    if (elevationManager_) elevationManager_->Uninitialize();
    // Kept for the repeat test at the top, which returns it without calling the setup manager
    // again.
    shutdownAnswer_ = answer;
    return answer;
}

// ---- detect ----------------------------------------------------------------------------------------------------

int StandardSetupApp::DetectBegin(BOOL fInstalled) {
    if (!Guard(E_GUARD_DETECT_BEGIN, Needs::Engine)) return ErrorPath(E_GUARD_DETECT_BEGIN);
    // Kept beyond this callback, because DetectComplete hands it to StartSetup.
    bundleInstalled_ = fInstalled != FALSE;
    bool exit = false;
    const HRESULT hr = setupManager_->HandleConfiguration(&exit, bundleInstalled_);
    if (FAILED(hr)) return ErrorPath(hr);
    if (exit) {
        // Tells this cancel apart from the user's. IDCANCEL makes the engine end detection with
        // E_INSTALL_USEREXIT, and DetectComplete then finds the mark and quits with 0.
        exitAtDetectBegin_ = true;
        return IDCANCEL;
    }
    return DefaultAnswer();
}

int StandardSetupApp::DetectRelatedBundle(LPCWSTR wzBundleId, BOOTSTRAPPER_RELATION_TYPE relationType,
                                          DWORD64 dw64Version, BOOTSTRAPPER_RELATED_OPERATION operation) {
    if (!Guard(E_GUARD_DETECT_RELATED_BUNDLE, Needs::SetupManager)) return ErrorPath(E_GUARD_DETECT_RELATED_BUNDLE);
    // After a recorded failure the callback refuses further work; the run itself ends in
    // DetectComplete.
    if (setupManager_->IsFailed()) return IDERROR;
    const HRESULT hr = setupManager_->AddRelatedBundle(wzBundleId, operation, relationType, dw64Version);
    if (FAILED(hr)) {
        log_.Failed(hr, L"Failed to track related bundle. BundleId: %ls, Version: %llu", fmt::Text(wzBundleId),
                    static_cast<unsigned long long>(dw64Version));
        return ErrorPath(hr);
    }
    return DefaultAnswer();
}

int StandardSetupApp::DetectPackageBegin() {
    if (!Guard(E_GUARD_DETECT_PACKAGE_BEGIN, Needs::SetupManager)) return ErrorPath(E_GUARD_DETECT_PACKAGE_BEGIN);
    // Runs once, at the first package, and ahead of the IsFailed test. The mark is cleared before
    // the call, so a failed update is not tried again for the next package.
    if (firstPackagePending_) {
        firstPackagePending_ = false;
        const HRESULT hr = setupManager_->UpdateBurnVariables();
        if (FAILED(hr)) return ErrorPath(hr);
    }
    if (setupManager_->IsFailed()) return IDERROR;
    return DefaultAnswer();
}

int StandardSetupApp::DetectRelatedMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode, BOOL fPerMachine,
                                              DWORD64 dw64Version, BOOTSTRAPPER_RELATED_OPERATION operation) {
    if (!Guard(E_GUARD_DETECT_RELATED_MSI_PACKAGE, Needs::SetupManager))
        return ErrorPath(E_GUARD_DETECT_RELATED_MSI_PACKAGE);
    if (setupManager_->IsFailed()) return IDERROR;
    const HRESULT hr =
        setupManager_->HandleRelatedMsiPackage(wzPackageId, wzProductCode, fPerMachine, dw64Version, operation);
    if (FAILED(hr)) return ErrorPath(hr);
    return DefaultAnswer();
}

void StandardSetupApp::DetectPackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus, BOOTSTRAPPER_PACKAGE_STATE state) {
    if (!Guard(E_GUARD_DETECT_PACKAGE_COMPLETE, Needs::SetupManager)) {
        ErrorPath(E_GUARD_DETECT_PACKAGE_COMPLETE);
        return;
    }
    // A package whose detection failed keeps the state the setup manager already has for it.
    if (FAILED(hrStatus)) return;
    const HRESULT hr = setupManager_->SetComponentInstalled(wzPackageId, state);
    if (FAILED(hr)) {
        log_.Failed(hr, L"Failed to update component. ComponentId: %ls", fmt::Text(wzPackageId));
        // This callback returns nothing to the engine, so the error can only be shown here.
        ErrorPath(hr);
    }
}

void StandardSetupApp::DetectComplete(HRESULT hrStatus) {
    if (!Guard(E_GUARD_DETECT_COMPLETE, Needs::Engine)) {
        PhaseError(E_GUARD_DETECT_COMPLETE, true);
        return;
    }
    // Must come before PhaseEndedRun, which would take the same code for a user's cancel and quit
    // with the cancel code in place of 0.
    if (hrStatus == E_INSTALL_USEREXIT && exitAtDetectBegin_) {
        log_.Tolerated(hrStatus, L"Detect cancelled on setup complete. This error is expected.");
        Quit(0);
        return;
    }
    if (PhaseEndedRun(hrStatus, L"Detection Phase Failed", E_DETECT_AFTER_FAILURE)) return;

    bool complete = false;
    // complete means that there is nothing left to plan: the run ends below without the Plan and
    // Apply phases.
    HRESULT hr = setupManager_->StartSetup(&complete, bundleInstalled_);
    if (FAILED(hr)) {
        PhaseError(hr, true);
        return;
    }
    if (complete) {
        log_.Info(L"Detect cancelled on setup complete. This error is expected.");
        // A cancel before the start ends the run as cancelled, not as done.
        Quit(setupManager_->IsCancelled() ? static_cast<DWORD>(E_INSTALL_USEREXIT) : 0);
        return;
    }

    // In this order; the first failure ends the run.
    if (!PhaseStep(setupManager_->HandleSetupLanguages(), L"Failed to handle setup languages on detection complete") ||
        !PhaseStep(setupManager_->HandleInstallerUILanguage(), L"Failed to handle UI Language after detect.") ||
        !PhaseStep(setupManager_->SetUIState(UI_STATE_PLANNING, true), L"Failed to change ui state to Planning"))
        return;

    const BOOTSTRAPPER_ACTION action = setupManager_->GetBurnAction();
    // The action is checked before Plan, so an undecided action ends the run with its own error
    // code.
    if (action == BOOTSTRAPPER_ACTION_UNKNOWN) {
        log_.Failed(E_UNKNOWN_BURN_ACTION, L"Retrieved Setup Action is unknown on Detection Complete");
        PhaseError(E_UNKNOWN_BURN_ACTION, true);
        return;
    }
    // The engine answers through the planning callbacks and then PlanComplete; only a refused
    // request has to end the run here.
    hr = engine_->Plan(action);
    if (FAILED(hr)) PhaseError(hr, true);
}

// ---- plan ------------------------------------------------------------------------------------------------------

int StandardSetupApp::PlanRequest(bool relatedBundle, LPCWSTR id, BOOTSTRAPPER_REQUEST_STATE* state) {
    // A null id or state fails the guard too, so the code below can write through state without a
    // test.
    if (!Guard(E_GUARD_PLAN_PACKAGE, Needs::SetupManager, id && state)) {
        if (setupManager_) {
            const HRESULT hrHandle = setupManager_->HandleError(E_GUARD_PLAN_PACKAGE, nullptr);
            if (FAILED(hrHandle)) log_.Tolerated(hrHandle);
        }
        return IDERROR;
    }
    if (setupManager_->IsFailed()) return IDERROR;
    // During the follow-up plan that ApplyComplete starts for a prerequisite setup, packages and
    // related bundles alike are left alone, and the setup manager is not asked.
    if (prereqUninstallPlanned_) {
        *state = BOOTSTRAPPER_REQUEST_STATE_NONE;
        return DefaultAnswer();
    }
    const HRESULT hr = relatedBundle ? setupManager_->GetRelatedBundleRequestedState(id, state)
                                     : setupManager_->GetComponentRequestedState(id, state);
    if (FAILED(hr)) {
        log_.Failed(hr,
                    relatedBundle ? L"Failed to determine related bundle requested state. Id: %ls"
                                  : L"Failed to determine component requested state. Id: %ls.",
                    id);
        return ErrorPath(hr);
    }
    return DefaultAnswer();
}

void StandardSetupApp::PlanComplete(HRESULT hrStatus) {
    if (!Guard(E_GUARD_PLAN_COMPLETE, Needs::Engine)) {
        PhaseError(E_GUARD_PLAN_COMPLETE, true);
        return;
    }
    if (PhaseEndedRun(hrStatus, L"The planning phase failed.", E_PLAN_AFTER_FAILURE)) return;
    // Also carries the second, uninstalling plan of a prerequisite setup into its own apply.
    const HRESULT hr = engine_->Apply(setupManager_->GetWindowHandle());
    if (FAILED(hr)) PhaseError(hr, true);
}

// ---- cache -----------------------------------------------------------------------------------------------------

int StandardSetupApp::Progress(DWORD dwOverallPercentage) {
    if (!Guard(E_GUARD_PROGRESS, Needs::SetupManager)) return IDERROR;
    // A failed run still has to report progress while it rolls back; otherwise the failure is
    // answered with IDERROR.
    if (setupManager_->IsFailed() && !setupManager_->IsRollback()) return IDERROR;
    const HRESULT hr = setupManager_->SetProgress(static_cast<int>(dwOverallPercentage));
    // Progress is only display, so a failed update does not stop the installation.
    if (FAILED(hr)) log_.Tolerated(hr, L"Failed to update setup progress");
    return DefaultAnswer();
}

int StandardSetupApp::CacheBegin() {
    if (!Guard(E_GUARD_CACHE_OR_EXECUTE_BEGIN, Needs::Engine)) return ErrorPath(E_GUARD_CACHE_OR_EXECUTE_BEGIN);
    if (setupManager_->IsFailed()) return IDERROR;
    const HRESULT hr = setupManager_->SetUIState(UI_STATE_ACQUIRING, true);
    if (FAILED(hr)) {
        log_.Failed(hr, L"Failed to change UI State to acquiring.");
        return ErrorPath(hr);
    }
    return DefaultAnswer();
}

int StandardSetupApp::CachePackageBegin(LPCWSTR wzPackageId) {
    if (!Guard(E_GUARD_PACKAGE, Needs::Engine)) return ErrorPath(E_GUARD_PACKAGE);
    if (setupManager_->IsFailed()) return IDERROR;
    const HRESULT hr = setupManager_->SetCurrentComponent(wzPackageId);
    if (FAILED(hr)) {
        log_.Failed(hr, L"Failed to change UI current component. Id: %ls", fmt::Text(wzPackageId));
        return ErrorPath(hr);
    }
    return DefaultAnswer();
}

int StandardSetupApp::CacheAcquireBegin(LPCWSTR wzPackageOrContainerId, BOOTSTRAPPER_CACHE_OPERATION operation,
                                        LPCWSTR wzSource) {
    if (!Guard(E_GUARD_CACHE_ACQUIRE_BEGIN, Needs::Engine)) return ErrorPath(E_GUARD_CACHE_ACQUIRE_BEGIN);
    if (setupManager_->IsFailed()) return IDERROR;
    if (wzPackageOrContainerId) {
        const HRESULT hr = setupManager_->SetComponentAcquire(wzPackageOrContainerId, operation, wzSource);
        // The id can name a container, or something else the setup manager does not hold as a
        // component; that is no reason to stop caching.
        if (FAILED(hr) && hr != E_NOT_A_COMPONENT) {
            log_.Failed(hr, L"Failed to update component on cache acquire. Id: %ls", wzPackageOrContainerId);
            return ErrorPath(hr);
        }
    }
    return DefaultAnswer();
}

int StandardSetupApp::ResolveSource(LPCWSTR wzPackageOrContainerId, LPCWSTR wzLocalSource, LPCWSTR wzDownloadSource) {
    if (!Guard(E_GUARD_RESOLVE_SOURCE, Needs::SetupManager)) return IDERROR;
    if (setupManager_->IsFailed() && setupManager_->IsRollback()) return IDERROR;
    bool download = false;
    const HRESULT hr = setupManager_->ResolveSource(wzPackageOrContainerId, wzLocalSource, wzDownloadSource, &download);
    if (FAILED(hr)) {
        log_.Failed(hr, L"Failed to resolve source. Id: %ls, Local: %ls, Download: %ls",
                    fmt::Text(wzPackageOrContainerId), fmt::Text(wzLocalSource), fmt::Text(wzDownloadSource));
        return IDERROR;
    }
    // The download flag is tested before the default answer and tells the engine to fetch the
    // payload from its download source.
    if (download) return IDDOWNLOAD;
    return DefaultAnswer();
}

// Shared by acquiring and verifying; verify selects the kind of error object and the log line.
int StandardSetupApp::CacheCompleteWithError(HRESULT guardCode, bool verify, LPCWSTR id, HRESULT status,
                                             int recommendation) {
    if (!Guard(guardCode, Needs::Engine)) {
        ErrorPath(guardCode);
        return IDNOACTION;
    }
    // An error object is made only when the engine recommends nothing. A failed status with
    // IDRETRY, for instance, records no error and goes straight to the recommendation below.
    if (FAILED(status) && recommendation == IDNOACTION && id) {
        const HRESULT hr =
            verify ? setupManager_->CreateVerifyError(id, status) : setupManager_->CreateAcquireError(id, status);
        if (FAILED(hr) && hr != E_NOT_A_COMPONENT) {
            log_.Failed(hr,
                        verify ? L"Failed create error object on component cache verify failed. Id: %ls"
                               : L"Failed to create error object on component cache acquire failed. Id: %ls",
                        id);
            ErrorPath(hr);
            return IDNOACTION;
        }
    }
    return RecommendationUnlessDefault(recommendation);
}

int StandardSetupApp::CachePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus, int nRecommendation) {
    if (!Guard(E_GUARD_CACHE_PACKAGE_COMPLETE, Needs::SetupManager)) {
        ErrorPath(E_GUARD_CACHE_PACKAGE_COMPLETE);
        return IDNOACTION;
    }
    // Such a failure is answered with IDIGNORE, whatever the engine recommended.
    if (FAILED(hrStatus) && setupManager_->ShouldIgnoreLocalNotFound(wzPackageId, hrStatus)) {
        log_.Info(L"Ignoring Error on cache complete. Id: %ls, HR: 0x%lX", fmt::Text(wzPackageId), hrStatus);
        return IDIGNORE;
    }
    return RecommendationUnlessDefault(nRecommendation);
}

// ---- execute ---------------------------------------------------------------------------------------------------

int StandardSetupApp::ExecuteBegin() {
    if (!Guard(E_GUARD_CACHE_OR_EXECUTE_BEGIN, Needs::Engine)) return IDERROR;
    if (setupManager_->IsFailed()) return IDERROR;
    // The follow-up uninstall of a prerequisite setup executes without moving the user interface
    // back to the applying state.
    if (!prereqUninstallPlanned_) {
        const HRESULT hr = setupManager_->SetUIState(UI_STATE_APPLYING, true);
        if (FAILED(hr)) {
            log_.Failed(hr, L"Failed to change UI State to applying");
            return IDERROR;
        }
    }
    const HRESULT hr = setupManager_->HandleVerifySetupMessage();
    if (FAILED(hr)) log_.Tolerated(hr, L"Failed to handle setup verify UI Message. Ignorring error and continuing.");
    return DefaultAnswer();
}

int StandardSetupApp::ExecutePackageBegin(LPCWSTR wzPackageId, BOOL fExecute) {
    if (!Guard(E_GUARD_PACKAGE, Needs::Engine)) return IDERROR;
    // fExecute is false when the package is being rolled back. A failed run must still allow that,
    // so only forward execution is refused.
    if (setupManager_->IsFailed() && fExecute) return IDERROR;
    // The first package rolled back switches the state. SetRollback then makes this test false for
    // the later ones, and lets Progress through in a failed run.
    if (!fExecute && !setupManager_->IsRollback()) {
        const HRESULT hr = setupManager_->SetUIState(UI_STATE_ROLLBACK, true);
        if (FAILED(hr)) {
            log_.Failed(hr, L"Failed to change UI State to rollback");
            return IDERROR;
        }
        setupManager_->SetRollback(true);
    }
    const HRESULT hr = setupManager_->SetCurrentComponent(wzPackageId);
    if (FAILED(hr)) {
        log_.Failed(hr, L"Failed to change UI Current component. Id: %ls", fmt::Text(wzPackageId));
        return IDERROR;
    }
    // From here on ApplyComplete no longer retries the apply, since a package may have changed the
    // machine.
    setupManager_->SetExecuteStarted(true);
    return DefaultAnswer();
}

int StandardSetupApp::ExecuteFilesInUse(LPCWSTR wzPackageId, DWORD cFiles, LPCWSTR* rgwzFiles) {
    const int answer = DefaultAnswer();
    // A default answer such as a cancel is given without asking about the files in use.
    if (answer != IDNOACTION) return answer;
    if (!Guard(E_GUARD_FILES_IN_USE, Needs::Engine)) return IDNOACTION;
    bool retry = false;
    const HRESULT hr = setupManager_->HandleFilesInUse(wzPackageId, cFiles, rgwzFiles, &retry);
    if (FAILED(hr)) {
        log_.Tolerated(hr, L"Failed to determine ");
        return IDNOACTION;
    }
    return retry ? IDOK : IDNOACTION;
}

int StandardSetupApp::ExecutePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus, BOOTSTRAPPER_APPLY_RESTART restart,
                                             int nRecommendation) {
    if (!Guard(E_GUARD_PACKAGE, Needs::SetupManager)) {
        // The guard also fails when only initialization is missing; with a setup manager held, the
        // failure is recorded for the end of the run.
        if (setupManager_) RecordUnexpected(E_GUARD_PACKAGE, L"Failed to create unexpected error object for 0x%lX");
        return IDNOACTION;
    }
    // When the engine recommends an action, the failure is not recorded and the run is not marked
    // as failed.
    if (FAILED(hrStatus) && nRecommendation == IDNOACTION) {
        setupManager_->SetFailed(true);
        const HRESULT hr = setupManager_->CreateExecuteError(wzPackageId, hrStatus);
        if (FAILED(hr) && hr != E_NOT_A_COMPONENT) {
            log_.Failed(hr, L"Failed to create error object on component execute failed. Id: %ls",
                        fmt::Text(wzPackageId));
            ErrorPath(hr);
            return IDNOACTION;
        }
        // IDSUSPEND stops the apply without rolling back, so an uninstall does not put back what
        // it has removed. This road also skips the restart handling below; other failed actions go
        // on to it.
        if (setupManager_->GetBurnAction() == BOOTSTRAPPER_ACTION_UNINSTALL) {
            log_.Info(L"Skipping Rollback Actions for Uninstall");
            return IDSUSPEND;
        }
    }

    bool relatedBundle = false;
    HRESULT hr = setupManager_->IsRelatedBundle(wzPackageId, &relatedBundle);
    if (FAILED(hr)) {
        log_.Failed(hr, L"Failed to determine if package is related bundle. Id: %ls", fmt::Text(wzPackageId));
        RecordUnexpected(hr, L"Failed to create error object for unexpected error 0x%lX");
        return IDNOACTION;
    }
    const wchar_t* restartText = restart != BOOTSTRAPPER_APPLY_RESTART_NONE ? L"true" : L"false";
    if (relatedBundle) {
        hr = setupManager_->HandleRelatedBundleReboot(wzPackageId, restart);
        if (FAILED(hr))
            log_.Failed(hr, L"Failed to update reboot on related bundle setup. Id: %ls, Restart: %ls",
                        fmt::Text(wzPackageId), restartText);
    } else {
        hr = setupManager_->HandleComponentReboot(wzPackageId, restart);
        if (FAILED(hr))
            log_.Failed(hr, L"Failed to update reboot on component setup. Id: %ls, Restart: %ls",
                        fmt::Text(wzPackageId), restartText);
    }
    // Handles a failure of either branch above. The run is marked as failed, which ApplyComplete
    // acts on.
    if (FAILED(hr)) {
        RecordUnexpected(hr, L"Failed to create error object for unexpected error 0x%lX");
        return IDNOACTION;
    }

    // A pending immediate restart goes ahead of both the default answer and the engine's
    // recommendation.
    if (setupManager_->IsImmediateRebootPending()) {
        log_.Info(L"Immediate Reboot Requested. Initiating reboot.");
        return IDRESTART;
    }
    return RecommendationUnlessDefault(nRecommendation);
}

// ---- apply -----------------------------------------------------------------------------------------------------

int StandardSetupApp::ApplyComplete(HRESULT hrStatus, BOOTSTRAPPER_APPLY_RESTART restart) {
    if (!Guard(E_GUARD_APPLY_COMPLETE, Needs::Engine)) {
        PhaseError(E_GUARD_APPLY_COMPLETE, true);
        return IDNOACTION;
    }
    // The apply is repeated once, and only while no package has begun to execute and no error has
    // been shown; otherwise the same status ends the run as an ordinary failure.
    if (hrStatus == E_ELEVATED_START_FAILED && !setupManager_->IsErrorShown() && !setupManager_->IsExecuteStarted() &&
        !applyRetried_) {
        // Set before Apply, so a second failure of the same kind cannot start a third attempt.
        applyRetried_ = true;
        log_.Info(L"Retrying the apply stage based on a known failure to launch elevated child process.");
        const HRESULT hr = engine_->Apply(nullptr);
        if (FAILED(hr)) {
            log_.Failed(hr, L"Failed to retry the apply stage when failed to launch elevated child process");
            PhaseError(hr, true);
        }
        // No Quit here: the repeated apply ends in this callback again.
        return IDNOACTION;
    }
    if (PhaseEndedRun(hrStatus, nullptr, E_APPLY_AFTER_FAILURE)) return IDNOACTION;

    if (restart != BOOTSTRAPPER_APPLY_RESTART_INITIATED) {
        // A prerequisite setup that was not installed before this run removes its own registration
        // after a successful apply.
        if (setupManager_->IsPrereq() && !setupManager_->WasBundleInstalled() && !prereqUninstallPlanned_) {
            log_.Info(L"Uninstalling Prereq Setup Package");
            // Set before Plan, because PlanRequest and ExecuteBegin act on it during the second
            // round, and because it keeps the next ApplyComplete from planning yet another
            // uninstall.
            prereqUninstallPlanned_ = true;
            const HRESULT hr = engine_->Plan(BOOTSTRAPPER_ACTION_UNINSTALL);
            // The run goes on through PlanComplete and Apply and comes back here, where the mark
            // lets it reach the completed state.
            if (SUCCEEDED(hr)) return IDNOACTION;
            log_.Tolerated(hr, L"Failed to Plan Uninstall of prereq setup package. Ignoring error.");
        }
        setupManager_->SetApplyCompleted(true);
    }

    const HRESULT hr = setupManager_->SetUIState(UI_STATE_COMPLETE, true);
    if (FAILED(hr)) {
        PhaseError(hr, true);
        return IDNOACTION;
    }
    // PhaseEndedRun has taken the failing codes, so hrStatus is a success code here; S_OK gives
    // exit code 0.
    Quit(static_cast<DWORD>(hrStatus));
    return IDNOACTION;
}
