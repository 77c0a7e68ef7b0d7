/*
 * Carries the engine's calls to the user interface and turns the answers that come back into
 * results of blocking waits. Initialize must succeed first: it makes a callback, lends it the
 * event handles and passes it to the user interface; until then forwarders and waits fail. A
 * prompt such as OnError clears the old answer before it forwards the call, and the matching wait
 * then looks at the callback's state before it blocks on the events. The suppressed flag cuts
 * short the IStandardUI forwarders and the waits, but not the configuration calls.
 */
#include "ui/StandardUIManager.h"

#include "SetupErrors.h"
#include "common/OutParams.h"
#include "errors/FrameworkErrors.h"

namespace {

// A bool converted directly would give 1, while VARIANT_TRUE is -1, so code that compares with
// VARIANT_TRUE would take it for false.
VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace

// --- Creation and lifetime ----------------------------------------------------------------------------------

HRESULT StandardUIManager::Create(IStandardLogging* logging, std::unique_ptr<StandardUIManager>* manager) {
    if (!manager) return E_INVALIDARG;
    // A manager the caller still holds is destroyed here, and a failure further down leaves the
    // pointer empty: only a manager with all its events is moved into it.
    manager->reset();
    auto created = raii::MakeUnique<StandardUIManager>(logging);
    if (!created) return E_OUTOFMEMORY;
    const HRESULT hr = created->CreateEvents();
    if (FAILED(hr)) return hr;  // the events already made close with the manager
    *manager = std::move(created);
    return S_OK;
}

HRESULT StandardUIManager::CreateEvents() {
    for (size_t i = 0; i < kEventCount; ++i) {
        // Every event but running is auto-reset and starts unsignalled; running is set while setup is not paused.
        const bool running = i == kRunning;
        // The one flag feeds both the manual-reset and the initial-state argument. The running
        // event has to be manual-reset because WaitWhilePaused may wait on it many times: an
        // auto-reset event would be used up by the first wait, and the second would block although
        // setup is not paused.
        events_[i].reset(::CreateEventW(nullptr, running, running, nullptr));
        if (!events_[i]) return HRESULT_FROM_WIN32(::GetLastError());
    }
    return S_OK;
}

// The callback may outlive the manager (the user interface holds it): it lets go of the events before they close.
StandardUIManager::~StandardUIManager() {
    if (callback_) callback_->Uninitialize();
}

// initialized_ is set last, so a failure on the way leaves the forwarders and waits refusing to
// work. A failed SetCallback leaves ui_ and callback_ filled; a further Initialize replaces both,
// and Uninitialize drops them.
HRESULT StandardUIManager::Initialize(IStandardUI* ui) {
    // The first user interface stays in place. This test precedes the one for null, so a second
    // call gives S_FALSE whatever its argument.
    if (initialized_) {
        log_.Info(L"UI Manager initialized when already initialized. Skipping second initialization.");
        return S_FALSE;
    }
    if (!ui) return E_INVALIDARG;
    ui_ = raii::ComPtr<IStandardUI>(ui);

    // The earlier user interface may still hold that callback, and without this step it could
    // signal the very events the new callback is about to use.
    if (callback_) callback_->Uninitialize();  // left from an Initialize whose SetCallback failed
    callback_ = MakeComObject<StandardUICallback>();
    if (!callback_)
        return log_.Failed(framework_errors::E_CALLBACK_CREATION, L"Failed to create instance of UI Callback");
    StandardUIEvents events;
    events.start = events_[kStart].get();
    events.end = events_[kEnd].get();
    events.errorHandled = events_[kErrorHandled].get();
    events.rebootHandled = events_[kRebootHandled].get();
    events.uiClosed = events_[kUIClosed].get();
    events.running = events_[kRunning].get();
    events.completeHandled = events_[kCompleteHandled].get();
    // The callback needs its events before SetCallback, because the user interface may answer on a
    // thread of its own as soon as it has the pointer.
    callback_->Initialize(events, log_.get());

    const HRESULT hr = ui_->SetCallback(callback_.get());
    if (FAILED(hr)) return log_.Failed(hr, L"UI SetCallback call failed");
    // The watch starts only once SetCallback has succeeded, when the user interface has had its
    // chance to take a reference. Before that, a missing outside reference says nothing about a
    // closed user interface.
    callback_->WatchForRelease();
    initialized_ = true;
    return S_OK;
}

// The callback lets go of the events before the user interface goes: a user interface torn down by its last
// release here is not a user interface that vanished mid-run.
void StandardUIManager::Uninitialize() {
    initialized_ = false;
    if (callback_) callback_->Uninitialize();
    ui_.reset();
    // Silent mode does not survive: a caller that initializes the manager again has to set it
    // again. Clearing startDataSent_ likewise makes the next user interface count as one that has
    // not received its start data.
    uiSuppressed_ = false;
    startDataSent_ = false;
    if (callback_) {
        // Clearing after the user interface is released also wipes answers it recorded while being
        // torn down. Someone else may still hold the callback, so dropping the manager's reference
        // need not destroy it.
        callback_->ClearState();
        callback_.reset();
    }
}

// --- Forwarders to IStandardUI ------------------------------------------------------------------------------

HRESULT StandardUIManager::NotInitialized(HRESULT code) const {
    return log_.Failed(code, L"Function called in UI Manager before initialization.");
}

// Initialization is tested before silence, so an uninitialized manager reports an error even when
// it is suppressed. Callers must stop on anything but S_OK, the suppressed code included, which is
// why they compare with S_OK instead of testing FAILED. Needs::CallbackAndUI is for calls that
// cannot go on without a callback, such as prompts that first reset an answer in it.
HRESULT StandardUIManager::CheckForward(HRESULT notInitializedCode, Needs needs) const {
    if (!initialized_ || !ui_ || (needs == Needs::CallbackAndUI && !callback_))
        return NotInitialized(notInitializedCode);
    return uiSuppressed_ ? setup_errors::S_UI_SUPPRESSED : S_OK;
}

HRESULT StandardUIManager::Forwarded(HRESULT hr, const wchar_t* failureText) const {
    // Other success codes are folded into S_OK, so an S_FALSE from the user interface cannot be
    // mistaken for a result of the manager itself.
    return FAILED(hr) ? log_.Failed(hr, failureText) : S_OK;
}

HRESULT StandardUIManager::OnStartup(IStandardUIData* startData) {
    if (const HRESULT hr = CheckForward(framework_errors::E_ON_STARTUP_NOT_INITIALIZED, Needs::UI); hr != S_OK)
        return hr;
    if (!startData) return E_INVALIDARG;
    const HRESULT hr = Forwarded(ui_->OnStartup(startData), L"UI OnStartup call failed");
    // WaitForSetupEnd relies on this flag to decide whether there is an end to wait for. It stays
    // false after a failed call and in a silent run, which returns above.
    if (SUCCEEDED(hr)) startDataSent_ = true;
    return hr;
}

HRESULT StandardUIManager::OnProgressChange(int percent) {
    if (const HRESULT hr = CheckForward(framework_errors::E_ON_PROGRESS_CHANGE_NOT_INITIALIZED, Needs::UI); hr != S_OK)
        return hr;
    return Forwarded(ui_->OnProgressChange(percent), L"UI OnProgressChange call failed");
}

HRESULT StandardUIManager::OnStateChange(int state, bool clearCurrentComponent) {
    if (const HRESULT hr = CheckForward(framework_errors::E_ON_STATE_CHANGE_NOT_INITIALIZED, Needs::UI); hr != S_OK)
        return hr;
    return Forwarded(ui_->OnStateChange(state, ToVariantBool(clearCurrentComponent)), L"UI OnStateChange call failed");
}

HRESULT StandardUIManager::OnCurrentComponentChange(LPCWSTR packageId) {
    if (const HRESULT hr = CheckForward(framework_errors::E_ON_CURRENT_COMPONENT_CHANGE_NOT_INITIALIZED, Needs::UI);
        hr != S_OK)
        return hr;
    return Forwarded(ui_->OnCurrentComponentChange(packageId), L"UI OnCurrentComponentChange call failed");
}

// The resets before a prompt make sure that an answer to an earlier prompt does not answer this one.
HRESULT StandardUIManager::OnError(IStandardError* error) {
    if (const HRESULT hr = CheckForward(framework_errors::E_ON_ERROR_NOT_INITIALIZED, Needs::CallbackAndUI); hr != S_OK)
        return hr;
    // The reset has to come before the call. The user interface may answer while OnError is still
    // running, and a reset afterwards would wipe that answer and leave WaitForErrorHandled
    // blocked. The same order holds in OnReboot and OnComplete.
    callback_->ResetErrorHandled();
    return Forwarded(ui_->OnError(error), L"UI OnError call failed");
}

HRESULT StandardUIManager::OnReboot(bool prompt) {
    if (const HRESULT hr = CheckForward(framework_errors::E_ON_REBOOT_NOT_INITIALIZED, Needs::CallbackAndUI);
        hr != S_OK)
        return hr;
    callback_->ResetRebootHandled();
    return Forwarded(ui_->OnReboot(ToVariantBool(prompt)), L"UI OnReboot call failed");
}

HRESULT StandardUIManager::OnComplete() {
    if (const HRESULT hr = CheckForward(framework_errors::E_ON_COMPLETE_NOT_INITIALIZED, Needs::CallbackAndUI);
        hr != S_OK)
        return hr;
    callback_->ResetCompleteHandled();
    return Forwarded(ui_->OnComplete(), L"UI OnComplete call failed");
}

HRESULT StandardUIManager::OnShutdown() {
    if (const HRESULT hr = CheckForward(framework_errors::E_ON_SHUTDOWN_NOT_INITIALIZED, Needs::UI); hr != S_OK)
        return hr;
    return Forwarded(ui_->OnShutdown(), L"UI OnShutdown call failed");
}

// Its result, successes included, is the result of the setup manager's shut-down.
HRESULT StandardUIManager::SetupWaitOnShutdownForUIClosed() {
    if (!initialized_) return NotInitialized(framework_errors::E_WAIT_FOR_UI_CLOSED_NOT_INITIALIZED);
    if (uiSuppressed_) return setup_errors::S_UI_SUPPRESSED;
    if (!ui_)
        return log_.Failed(framework_errors::E_WAIT_FOR_UI_CLOSED_NO_UI,
                           L"UI Interface Null when waiting for UI Closed");
    // Returned unchanged rather than through Forwarded, which would turn an S_FALSE into S_OK; a
    // failure is not logged here either.
    return ui_->SetupWaitOnShutdownForUIClosed();
}

HRESULT StandardUIManager::OnVerifySetupMessage(IStandardError* message) {
    if (const HRESULT hr =
            CheckForward(framework_errors::E_ON_VERIFY_SETUP_MESSAGE_NOT_INITIALIZED, Needs::CallbackAndUI);
        hr != S_OK)
        return hr;
    return Forwarded(ui_->OnVerifySetupMessage(message), L"UI OnVerifySetupMessage call failed");
}

// --- Forwarders to IStandardUIConfig (sent in a silent run too) ---------------------------------------------

HRESULT StandardUIManager::QueryConfig(raii::ComPtr<IStandardUIConfig>* config) const {
    return QueryPeer(ui_.get(), IID_IStandardUIConfig, config);
}

// The interface is queried for each call and held only by the local pointer, so nothing has to be
// dropped in Uninitialize. A failed query and a failed call are logged with different texts, but
// both come back as the HRESULT they gave.
template <typename Call>
HRESULT StandardUIManager::ForwardToConfig(HRESULT notInitializedCode, const wchar_t* failureText, Call&& call) {
    if (!initialized_ || !ui_) return NotInitialized(notInitializedCode);
    raii::ComPtr<IStandardUIConfig> config;
    HRESULT hr = QueryConfig(&config);
    if (FAILED(hr)) return log_.Failed(hr, L"QueryInterface failed to obtain the IStandardUIConfig interface.");
    hr = call(config.get());
    return FAILED(hr) ? log_.Failed(hr, failureText) : S_OK;
}

// The one configuration call that a user interface without IStandardUIConfig may miss.
HRESULT StandardUIManager::DisplayRemoveUserSettingsOption(bool display) {
    if (!initialized_ || !ui_) return NotInitialized(framework_errors::E_DISPLAY_REMOVE_USER_SETTINGS_NOT_INITIALIZED);
    raii::ComPtr<IStandardUIConfig> config;
    // Both a missing interface and a failed call end as S_FALSE with an informational log entry,
    // so a caller testing FAILED carries on. Only a call before initialization is an error here.
    if (FAILED(QueryConfig(&config))) {
        log_.Info(L"QueryInterface failed to obtain the IStandardUIConfig interface.");
        return S_FALSE;
    }
    if (FAILED(config->DisplayRemoveUserSettingsOption(ToVariantBool(display)))) {
        log_.Info(L"IStandardUIConfig::DisplayRemoveUserSettingsOption failed.");
        return S_FALSE;
    }
    return S_OK;
}

HRESULT StandardUIManager::SetUILanguage(LPCWSTR language) {
    // Capturing by reference is sound because ForwardToConfig runs the lambda before it returns
    // and does not keep it.
    return ForwardToConfig(framework_errors::E_SET_UI_LANGUAGE_NOT_INITIALIZED,
                           L"IStandardUIConfig::SetUILanguage failed.",
                           [&](IStandardUIConfig* config) { return config->SetUILanguage(language); });
}

HRESULT StandardUIManager::EnableSetupLanguageSelection(bool enable, bool allowSeveral) {
    return ForwardToConfig(framework_errors::E_ENABLE_LANGUAGE_SELECTION_NOT_INITIALIZED,
                           L"IStandardUIConfig::EnableSetupLanguageSelection failed.", [&](IStandardUIConfig* config) {
                               return config->EnableSetupLanguageSelection(ToVariantBool(enable),
                                                                           ToVariantBool(allowSeveral));
                           });
}

HRESULT StandardUIManager::EnableNARV2018Selection(bool enable) {
    return ForwardToConfig(
        framework_errors::E_ENABLE_NARV2018_NOT_INITIALIZED, L"IStandardUIConfig::EnableNARV2018Selection failed.",
        [&](IStandardUIConfig* config) { return config->EnableNARV2018Selection(ToVariantBool(enable)); });
}

HRESULT StandardUIManager::EnableNARV2019Selection(bool enable) {
    return ForwardToConfig(
        framework_errors::E_ENABLE_NARV2019_NOT_INITIALIZED, L"IStandardUIConfig::EnableNARV2019Selection failed.",
        [&](IStandardUIConfig* config) { return config->EnableNARV2019Selection(ToVariantBool(enable)); });
}

HRESULT StandardUIManager::DisplayPrimaryLanguageInfo(bool display) {
    return ForwardToConfig(framework_errors::E_DISPLAY_PRIMARY_LANGUAGE_NOT_INITIALIZED,
                           L"IStandardUIConfig::DisplayPrimaryLanguageInfo failed.", [&](IStandardUIConfig* config) {
                               return config->DisplayPrimaryLanguageInfo(ToVariantBool(display));
                           });
}

// --- Waits --------------------------------------------------------------------------------------------------
// Each wait tests the callback's state first and waits second. The callback sets its state before it signals an
// auto-reset event, and a signal given between the test and the wait stays pending, so no answer is lost.

HRESULT StandardUIManager::CheckWait(HRESULT notInitializedCode) const {
    // Only the callback is needed, since a wait reads its state and the manager's own events and
    // makes no call to the user interface.
    if (!initialized_ || !callback_) return NotInitialized(notInitializedCode);
    return uiSuppressed_ ? setup_errors::S_UI_SUPPRESSED : S_OK;
}

// The callback is used without a null test, so CheckWait must have returned S_OK beforehand. This
// reads recorded state only and leaves the events untouched.
bool StandardUIManager::IsAnswered(EventIndex event) const {
    switch (event) {
        case kStart:
            return callback_->IsStartRequested();
        case kEnd:
            return callback_->IsSetupEnded();
        case kErrorHandled:
            return callback_->IsErrorHandled();
        case kRebootHandled:
            return callback_->IsRebootHandled();
        case kCompleteHandled:
            return callback_->IsCompleteHandled();
        case kUIClosed:
            return callback_->IsUIClosed();
        default:
            return false;  // the running event carries no answer of its own
    }
}

// The two orders decide who wins when several answers exist: testOrder for answers recorded before
// the call, waitOrder for events signalled by the time of the wait. They must have the same
// length, and a caller needs to look at the answer only on success.
template <size_t N>
HRESULT StandardUIManager::AwaitAnswer(const EventIndex (&testOrder)[N], const EventIndex (&waitOrder)[N],
                                       EventIndex* answer, HRESULT errorCode, const wchar_t* errorFormat) const {
    for (EventIndex event : testOrder) {
        if (IsAnswered(event)) {
            *answer = event;
            return S_OK;
        }
    }
    HANDLE handles[N];
    for (size_t i = 0; i < N; ++i) handles[i] = events_[waitOrder[i]].get();
    // With several events signalled, the lowest index wins, and only that event is consumed if it
    // is auto-reset. The recorded state remains, so a later wait still finds the answer in its
    // first loop.
    const DWORD result = ::WaitForMultipleObjects(static_cast<DWORD>(N), handles, FALSE, INFINITE);
    // The result is an index into waitOrder, not an EventIndex. With the wait order of
    // WaitForErrorHandled, WAIT_OBJECT_0 + 1 means kUIClosed. WAIT_FAILED is 0xFFFFFFFF, falls
    // outside the range and is logged as -1.
    if (result >= WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + N) {
        *answer = waitOrder[result - WAIT_OBJECT_0];
        return S_OK;
    }
    return log_.Failed(errorCode, errorFormat, static_cast<int>(result));
}

HRESULT StandardUIManager::WaitForSetupStart(HWND* window, SetupAction* setupAction, bool* removeShared,
                                             bool* removeUserSettings, std::wstring* languages, bool* narv2018Selected,
                                             bool* narv2019Selected) {
    if (!window || !setupAction || !removeShared || !removeUserSettings || !languages || !narv2018Selected ||
        !narv2019Selected)
        return E_INVALIDARG;
    *window = nullptr;
    *setupAction = SETUP_ACTION_NONE;
    // Past this point a silent run has already returned, with a null window and SETUP_ACTION_NONE.
    // The remaining outputs are written only when setup really starts, so callers must not read
    // them after any other result.
    if (const HRESULT hr = CheckWait(framework_errors::E_WAIT_START_NOT_INITIALIZED); hr != S_OK) return hr;

    // Start comes first: if the user interface has both started and ended setup by now, this call
    // still delivers the choices, and the recorded end is left for WaitForSetupEnd to find.
    static constexpr EventIndex kOrder[] = {kStart, kEnd, kUIClosed};
    EventIndex answer = kStart;
    const HRESULT hr = AwaitAnswer(kOrder, kOrder, &answer, framework_errors::E_WAIT_START_FAILED,
                                   L"Wait ended unexpectedly when waiting for setup start. ReturnVal: %d");
    if (FAILED(hr)) return hr;
    // An end before the start becomes an error that tells the reasons apart: a cancelled setup,
    // for example, gives E_USER_CANCELLED.
    if (answer == kEnd) return GetEndSetupResult();
    if (answer == kUIClosed) return setup_errors::E_UI_CLOSED;
    // The choices are taken as one snapshot, so a further StartSetup cannot mix its values into
    // these; the local copy also lets the language text be moved out.
    StandardUIStartChoices choices = callback_->GetStartChoices();
    *window = choices.window;
    *setupAction = choices.setupAction;
    *removeShared = choices.removeShared;
    *removeUserSettings = choices.removeUserSettings;
    *languages = std::move(choices.selectedLanguages);
    *narv2018Selected = choices.narv2018Selected;
    *narv2019Selected = choices.narv2019Selected;
    return S_OK;
}

HRESULT StandardUIManager::WaitForSetupEnd(int* endReason) {
    if (!endReason) return E_INVALIDARG;
    *endReason = 0;
    // A silent run returns here with reason 0, before the start-data test, so S_FALSE below is
    // only reached when the user interface is not suppressed.
    if (const HRESULT hr = CheckWait(framework_errors::E_WAIT_END_NOT_INITIALIZED); hr != S_OK) return hr;
    // A user interface that never received the start data will not end setup: nothing to wait for.
    if (!startDataSent_ && !IsAnswered(kEnd) && !IsAnswered(kUIClosed)) return S_FALSE;

    // End outranks closed, because a user interface that ends setup and then closes has still
    // given a reason, which would be lost if E_UI_CLOSED were returned.
    static constexpr EventIndex kOrder[] = {kEnd, kUIClosed};
    EventIndex answer = kEnd;
    const HRESULT hr = AwaitAnswer(kOrder, kOrder, &answer, framework_errors::E_WAIT_END_FAILED,
                                   L"Wait ended unexpectedly when waiting for setup end. ReturnVal: %ld");
    if (FAILED(hr)) return hr;
    if (answer == kUIClosed) return setup_errors::E_UI_CLOSED;
    *endReason = callback_->GetEndReason();
    return S_OK;
}

HRESULT StandardUIManager::WaitForErrorHandled() {
    if (const HRESULT hr = CheckWait(framework_errors::E_WAIT_ERROR_NOT_INITIALIZED); hr != S_OK) return hr;
    // Among answers already recorded, end is tested before closed, so a user who cancelled and
    // whose window has since gone gives E_USER_CANCELLED, not E_UI_CLOSED.
    static constexpr EventIndex kTestOrder[] = {kErrorHandled, kEnd, kUIClosed};
    // Once blocked, a closed user interface takes precedence over an end signalled at the same
    // moment. Whichever order applies, a handled error comes first and gives S_OK.
    static constexpr EventIndex kWaitOrder[] = {kErrorHandled, kUIClosed, kEnd};
    EventIndex answer = kErrorHandled;
    const HRESULT hr = AwaitAnswer(kTestOrder, kWaitOrder, &answer, framework_errors::E_WAIT_ERROR_FAILED,
                                   L"Wait ended unexpectedly when waiting for setup end. ReturnVal: %d");
    if (FAILED(hr)) return hr;
    if (answer == kEnd) return GetEndSetupResult();
    return answer == kUIClosed ? setup_errors::E_UI_CLOSED : S_OK;
}

// The reboot and complete prompts come after the user interface has normally ended setup: they wait for their
// own answer and look only at a closed user interface besides.
HRESULT StandardUIManager::WaitForRebootHandled(bool* restartNow) {
    if (!restartNow) return E_INVALIDARG;
    *restartNow = false;
    // The answer is already false here, so a suppressed, failed or closed wait does not leave a
    // stale true that would read as consent to restart.
    if (const HRESULT hr = CheckWait(framework_errors::E_WAIT_REBOOT_NOT_INITIALIZED); hr != S_OK) return hr;
    static constexpr EventIndex kOrder[] = {kRebootHandled, kUIClosed};
    EventIndex answer = kRebootHandled;
    const HRESULT hr = AwaitAnswer(kOrder, kOrder, &answer, framework_errors::E_WAIT_REBOOT_FAILED,
                                   L"Wait ended unexpectedly when waiting for setup end. ReturnVal: %ld");
    if (FAILED(hr)) return hr;
    if (answer == kUIClosed) return setup_errors::E_UI_CLOSED;
    *restartNow = callback_->GetRebootAnswer();
    return S_OK;
}

HRESULT StandardUIManager::WaitForCompleteHandled() {
    if (const HRESULT hr = CheckWait(framework_errors::E_WAIT_COMPLETE_NOT_INITIALIZED); hr != S_OK) return hr;
    // The end event is left out on purpose: with the end normally recorded already, testing it
    // would finish this wait at once, before the user interface had handled completion.
    static constexpr EventIndex kOrder[] = {kCompleteHandled, kUIClosed};
    EventIndex answer = kCompleteHandled;
    const HRESULT hr = AwaitAnswer(kOrder, kOrder, &answer, framework_errors::E_WAIT_COMPLETE_FAILED,
                                   L"Wait ended unexpectedly when waiting for setup end. ReturnVal: %ld");
    if (FAILED(hr)) return hr;
    return answer == kUIClosed ? setup_errors::E_UI_CLOSED : S_OK;
}

// A user interface that ended setup or closed can no longer resume a pause: the end of setup and the closing end
// the pause too, so that the engine's thread is not left blocked in its next cancel test.
HRESULT StandardUIManager::WaitWhilePaused() {
    if (const HRESULT hr = CheckWait(framework_errors::E_WAIT_PAUSED_NOT_INITIALIZED); hr != S_OK) return hr;
    // IsAnswered gives false for kRunning, so without a recorded end or closing the call goes on
    // to the wait, which returns immediately if setup is not paused.
    static constexpr EventIndex kTestOrder[] = {kEnd, kUIClosed, kRunning};
    // Running stands first so that a run that is not paused consumes neither the end nor the
    // closed event. S_OK says only that the wait is over; the caller learns about a cancellation
    // from IsCancelledByUser.
    static constexpr EventIndex kWaitOrder[] = {kRunning, kEnd, kUIClosed};
    EventIndex answer = kRunning;
    return AwaitAnswer(kTestOrder, kWaitOrder, &answer, framework_errors::E_WAIT_PAUSED_FAILED,
                       L"Wait ended unexpectedly when pausing setup. ReturnVal: %d");
}

// Does not block and needs no initialization: without a callback the answer is false. The reason
// counts only once setup has ended.
bool StandardUIManager::IsCancelledByUser() const {
    return callback_ && callback_->IsSetupEnded() && callback_->GetEndReason() == END_REASON_CANCELLED;
}

// Does not test whether setup has ended. Before that the reason is normally its initial 0, which
// matches no case and gives E_SETUP_ENDED_BY_UI, so callers should know of the end first, as the
// waits do by checking for kEnd.
HRESULT StandardUIManager::GetEndSetupResult() const {
    if (!callback_) return setup_errors::E_SETUP_ENDED_BY_UI;
    switch (callback_->GetEndReason()) {
        case END_REASON_FAILED_OR_CLOSED:
            return setup_errors::E_UI_CLOSED;
        case END_REASON_CANCELLED:
            return setup_errors::E_USER_CANCELLED;
        case END_REASON_UI_ONLY_ACTION_DONE:
            return setup_errors::E_UI_ONLY_ACTION_DONE;
        default:
            return setup_errors::E_SETUP_ENDED_BY_UI;
    }
}
