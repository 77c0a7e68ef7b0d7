/*
 * Turns the engine's calls into jobs for the user-interface thread. Initialize builds the parts in
 * the order they need each other: language, multithreaded-apartment thread, manager,
 * user-interface thread; initialized_ is set last, and Post refuses jobs until then. A
 * notification passes the barrier, and Post binds its work to manager_ and queues it, so S_OK
 * means queued, not done. Answers from the user interface travel the other way, through the
 * callback of the multithreaded-apartment thread.
 */
#include "entry/UIBase.h"

#include "LibraryLocale.h"
#include "PrimwickErrors.h"
#include "ProductName.h"
#include "SplashHandOver.h"
#include "common/Barrier.h"

using namespace primwick_errors;

namespace {
constexpr wchar_t kDefaultLanguage[] = L"enu";
}  // namespace

void SplashScreenHandOff() noexcept { HandOverSplashScreen(); }

UIBase::UIBase() = default;
UIBase::~UIBase() = default;

// The user-interface thread has to end first: its jobs work on the manager, which logs and calls
// back through mtaThread_.
void UIBase::OnFinalRelease() {
    uiThread_.reset();
    mtaThread_.reset();
}

HRESULT UIBase::Initialize(IStandardLogging* logger, const wchar_t* folder, const wchar_t* language) {
    if (!logger || !folder || !language) return E_INVALIDARG;
    log_ = FailureLog{logger};
    // Done before the manager and the threads are created, so they start with the language in
    // place.
    SetUILanguage(false, language);

    mtaThread_ = UIMTAThreadManager::Create();
    if (!mtaThread_) return E_OUTOFMEMORY;
    HRESULT hr = mtaThread_->Initialize(logger);
    // Without this thread nothing the user does could reach the engine, which would wait for ever: fail instead.
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize UIMTAThreadManager");

    // The manager receives the multithreaded-apartment thread as its logger, which is why that
    // thread is initialized first.
    hr = CreateUIManager(kProductName, mtaThread_.get(), folder, &manager_);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to create UI Manager");

    uiThread_ = UIThreadManager::Create(logger);
    hr = uiThread_ ? uiThread_->Start(manager_.get()) : E_OUTOFMEMORY;
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to create UI Thread");
    initialized_ = true;
    return S_OK;
}

// useDefault wins over the argument: (true, nullptr) sets "enu", while (false, L"") returns
// without touching the locale.
void UIBase::SetUILanguage(bool useDefault, const wchar_t* language) {
    if (useDefault) language = kDefaultLanguage;
    if (!language || !*language) return;
    SetProcessLocale(language);
}

void UIBase::SetProcessLocale(const wchar_t* language) {
    SetLibraryLanguage(language, log_,
                       L"Failed to convert language abbreviation to locale name for Prereq UI. Skipping setting "
                       L"process locale.");
}

// The work runs later on another thread, when the engine's call may already have returned. Its
// captures must therefore own their data: the callers below copy numbers and strings and hold COM
// objects by counted pointers. Capturing by reference would leave the job with dangling data.
HRESULT UIBase::Post(HRESULT notInitialized, const wchar_t* notInitializedText, const wchar_t* jobName,
                     TargetJob<IUIManager>::Work work) {
    if (!initialized_ || !uiThread_) {
        // The sentence is passed as an argument and not as the format, so a percent sign in it
        // would do no harm.
        log_.Error(L"%ls", notInitializedText);
        return notInitialized;
    }
    auto job = MakeTargetJob<IUIManager>(manager_.get(), std::move(work));
    const HRESULT hr = job ? uiThread_->AddJob(job) : E_OUTOFMEMORY;
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to add %ls", jobName);
    return S_OK;
}

HRESULT UIBase::SetCallback(IStandardUICallback* callback) {
    return Barrier(log_, L"SetCallback", [&] {
        // Tested here as well as in Post, because mtaThread_ is used before Post is reached and is
        // null until Initialize creates it.
        if (!initialized_ || !uiThread_) {
            log_.Error(L"UIBase not initialized. SetCallback failed.");
            return E_UI_SET_CALLBACK_NOT_INITIALIZED;
        }
        // The engine's callback is in place here before the job gives the manager its way to it;
        // if this fails, no job is queued.
        const HRESULT hr = mtaThread_->SetCallback(callback);
        if (FAILED(hr)) return log_.Failed(hr, L"Failed to SetCallback on UIMTAThreadManager");
        // The user-interface side answers through the multithreaded-apartment thread, never the engine's callback.
        raii::ComPtr<IUIMTACallback> mtaCallback(static_cast<IUIMTACallback*>(mtaThread_.get()));
        return Post(E_UI_SET_CALLBACK_NOT_INITIALIZED, L"UIBase not initialized. SetCallback failed.",
                    L"SetCallbackJob", [mtaCallback](IUIManager& m) { m.SetCallback(mtaCallback.get()); });
    });
}

HRESULT UIBase::OnStartup(IStandardUIData* startData) {
    return Barrier(log_, L"OnStartup", [&] {
        // Null data is refused only after initialization. Before that, Post's own code takes
        // precedence: OnStartup(nullptr) then returns E_UI_ON_STARTUP_NOT_INITIALIZED.
        if (initialized_ && uiThread_ && !startData) return E_INVALIDARG;
        // Runs on the caller's thread before the job is queued, so the splash screen is handed off
        // before the manager's OnStartup can run.
        if (initialized_ && uiThread_) SplashScreenHandOff();
        return Post(E_UI_ON_STARTUP_NOT_INITIALIZED, L"UIBase not initialized. OnStartup failed.", L"OnStartupJob",
                    [data = raii::ComPtr<IStandardUIData>(startData)](IUIManager& m) { m.OnStartup(data.get()); });
    });
}

HRESULT UIBase::OnProgressChange(int percent) {
    return Barrier(log_, L"OnProgressChange", [&] {
        return Post(E_UI_ON_PROGRESS_NOT_INITIALIZED, L"UIBase not initialized. OnProgressChange failed.",
                    L"OnProgressChangeJob", [percent](IUIManager& m) { m.OnProgressChange(percent); });
    });
}

HRESULT UIBase::OnStateChange(int state, VARIANT_BOOL clearCurrentComponent) {
    return Barrier(log_, L"OnStateChange", [&] {
        // VARIANT_TRUE is -1, so a caller that passes 1 gets false here.
        const bool clear = clearCurrentComponent == VARIANT_TRUE;
        return Post(E_UI_ON_STATE_NOT_INITIALIZED, L"UIBase not initialized. OnStateChange failed.",
                    L"OnStateChangeJob", [state, clear](IUIManager& m) { m.OnStateChange(state, clear); });
    });
}

HRESULT UIBase::OnCurrentComponentChange(LPCWSTR packageId) {
    return Barrier(log_, L"OnCurrentComponentChange", [&] {
        // The caller's buffer may be gone when the job runs, so the name is copied; null becomes
        // an empty string, and the manager gets a valid pointer either way.
        return Post(E_UI_ON_COMPONENT_NOT_INITIALIZED, L"UIBase not initialized. OnCurrentComponentChange failed.",
                    L"OnCurrentComponentChangeJob", [name = std::wstring(packageId ? packageId : L"")](IUIManager& m) {
                        m.OnCurrentComponentChange(name.c_str());
                    });
    });
}

HRESULT UIBase::OnError(IStandardError* error) {
    return Barrier(log_, L"OnError", [&] {
        return Post(E_UI_ON_ERROR_NOT_INITIALIZED, L"UIBase not initialized. OnError failed.", L"OnErrorJob",
                    [error = raii::ComPtr<IStandardError>(error)](IUIManager& m) { m.OnError(error.get()); });
    });
}

HRESULT UIBase::OnReboot(VARIANT_BOOL prompt) {
    return Barrier(log_, L"OnReboot", [&] {
        const bool ask = prompt == VARIANT_TRUE;
        return Post(E_UI_ON_REBOOT_NOT_INITIALIZED, L"UIBase not initialized. OnReboot failed.", L"OnRebootJob",
                    [ask](IUIManager& m) { m.OnReboot(ask); });
    });
}

HRESULT UIBase::OnComplete() {
    return Barrier(log_, L"OnComplete", [&] {
        return Post(E_UI_ON_COMPLETE_NOT_INITIALIZED, L"UIBase not initialized. OnComplete failed.", L"OnCompleteJob",
                    [](IUIManager& m) { m.OnComplete(); });
    });
}

// Only queues the shutdown and returns; waiting for the user interface to close is the next
// method's part.
HRESULT UIBase::OnShutdown() {
    return Barrier(log_, L"OnShutdown", [&] {
        return Post(E_UI_ON_SHUTDOWN_NOT_INITIALIZED, L"UIBase not initialized. OnShutdown failed.", L"OnShutdownJob",
                    [](IUIManager& m) { m.OnShutdown(); });
    });
}

// Calls the manager directly: as a job, the wait would occupy the very thread that has to close
// the dialogs. It therefore needs manager_ and not uiThread_.
HRESULT UIBase::SetupWaitOnShutdownForUIClosed() {
    return Barrier(log_, L"SetupWaitOnShutdownForUIClosed", [&] {
        if (!initialized_ || !manager_) {
            log_.Error(L"UIBase not initialized. SetupWaitOnShutdownForUIClosed failed.");
            return E_UI_WAIT_CLOSED_NOT_INITIALIZED;
        }
        return manager_->SetupWaitOnShutdownForUIClosed();
    });
}

// These two fill places in IStandardUI, whose method order COM callers depend on.
HRESULT UIBase::Reserved13() noexcept { return E_NOTIMPL; }
HRESULT UIBase::Reserved14() noexcept { return E_NOTIMPL; }

HRESULT UIBase::OnVerifySetupMessage(IStandardError* message) {
    return Barrier(log_, L"OnVerifySetupMessage", [&] {
        return Post(E_UI_ON_MESSAGE_NOT_INITIALIZED, L"UIBase not initialized. OnMessage failed.", L"OnMessageJob",
                    [message = raii::ComPtr<IStandardError>(message)](IUIManager& m) {
                        m.OnVerifySetupMessage(message.get());
                    });
    });
}

// This choice changes nothing here; S_OK and not E_NOTIMPL lets a caller that checks for failure
// go on.
HRESULT UIBase::DisplayRemoveUserSettingsOption(VARIANT_BOOL) noexcept { return S_OK; }

HRESULT UIBase::SetUILanguage(LPCWSTR language) {
    return Barrier(log_, L"SetUILanguage", [&] {
        if (!language) {
            log_.Error(L"Called SetUILanguage with nullptr parameter. Ignoring error and continuing.");
            // S_FALSE is a success code, so FAILED() is false for it and the current language
            // simply stays.
            return S_FALSE;
        }
        SetProcessLocale(language);
        return S_OK;
    });
}

HRESULT UIBase::EnableSetupLanguageSelection(VARIANT_BOOL, VARIANT_BOOL) noexcept { return S_OK; }
HRESULT UIBase::EnableNARV2018Selection(VARIANT_BOOL) noexcept { return S_OK; }
HRESULT UIBase::EnableNARV2019Selection(VARIANT_BOOL) noexcept { return S_OK; }
HRESULT UIBase::DisplayPrimaryLanguageInfo(VARIANT_BOOL) noexcept { return S_OK; }
