/*
 * Carries the user interface's answers to the engine side. Each answer changes State through
 * Locked and then sets the matching event, and the engine side reads the result through the
 * getters. The event handles and the logger are shared under eventsLock_ and are used only between
 * Initialize and Uninitialize; an answer outside that span is still recorded but signals nothing.
 * A prompt's answer must be reset before the prompt is shown, or the previous one counts for it. A
 * user interface that reports an error, or drops its references while the watch is on, is treated
 * as closed.
 */
#include "ui/StandardUICallback.h"

#include <utility>

#include "common/Barrier.h"
#include "common/OutParams.h"

// --- Engine side --------------------------------------------------------------------------------------------

void StandardUICallback::Initialize(const StandardUIEvents& events, IStandardLogging* logging) {
    raii::CriticalSectionLock lock{eventsLock_};
    // A second call without Uninitialize in between keeps the first events and logger.
    if (initialized_) return;
    events_ = events;
    log_ = FailureLog{logging};
    initialized_ = true;
}

void StandardUICallback::Uninitialize() {
    FailureLog released;
    {
        raii::CriticalSectionLock lock{eventsLock_};
        // Once this block ends, SetEventState and Release no longer touch the handles, so their
        // owner may close them after Uninitialize returns.
        initialized_ = false;
        watchingRelease_ = false;
        events_ = StandardUIEvents{};
        released = std::exchange(log_, FailureLog{});
    }
    // The logger goes outside the lock: its release may reach back into the engine.
}

void StandardUICallback::WatchForRelease() {
    raii::CriticalSectionLock lock{eventsLock_};
    // Has no effect before Initialize. The watch reacts to a release that leaves exactly one
    // reference, so it belongs after the user interface has taken its own.
    watchingRelease_ = initialized_;
}

// Resetting the event before the flag discards a signal left over from the previous prompt together with it.
void StandardUICallback::ResetErrorHandled() {
    SetEventState(&StandardUIEvents::errorHandled, false);
    Locked([](State& s) { s.errorHandled = false; });
}

void StandardUICallback::ResetRebootHandled() {
    SetEventState(&StandardUIEvents::rebootHandled, false);
    // The answer is cleared with its flag, so a yes to an earlier prompt cannot be read as the
    // answer to the next.
    Locked([](State& s) {
        s.rebootHandled = false;
        s.rebootAnswer = false;
    });
}

void StandardUICallback::ResetCompleteHandled() {
    SetEventState(&StandardUIEvents::completeHandled, false);
    Locked([](State& s) { s.completeHandled = false; });
}

void StandardUICallback::ClearState() {
    // Leaves uiClosed and the choices other than setupAction as they are, and does not reset any
    // event.
    Locked([](State& s) {
        s.startRequested = s.setupEnded = s.rebootHandled = s.errorHandled = s.completeHandled = false;
        s.choices.setupAction = SETUP_ACTION_NONE;
        s.endReason = 0;
        s.rebootAnswer = false;
    });
}

bool StandardUICallback::IsStartRequested() const {
    return Locked([](const State& s) { return s.startRequested; });
}
StandardUIStartChoices StandardUICallback::GetStartChoices() const {
    // Returns one consistent copy. Calling the single getters one after another could mix two
    // starts if StartSetup runs in between.
    return Locked([](const State& s) { return s.choices; });
}
SetupAction StandardUICallback::GetSetupAction() const {
    return Locked([](const State& s) { return s.choices.setupAction; });
}
bool StandardUICallback::GetRemoveShared() const {
    return Locked([](const State& s) { return s.choices.removeShared; });
}
bool StandardUICallback::GetRemoveUserSettings() const {
    return Locked([](const State& s) { return s.choices.removeUserSettings; });
}
std::wstring StandardUICallback::GetSelectedLanguages() const {
    return Locked([](const State& s) { return s.choices.selectedLanguages; });
}
bool StandardUICallback::GetNARV2018Selected() const {
    return Locked([](const State& s) { return s.choices.narv2018Selected; });
}
bool StandardUICallback::GetNARV2019Selected() const {
    return Locked([](const State& s) { return s.choices.narv2019Selected; });
}
HWND StandardUICallback::GetUIWindowHandle() const {
    return Locked([](const State& s) { return s.choices.window; });
}
bool StandardUICallback::IsSetupEnded() const {
    return Locked([](const State& s) { return s.setupEnded; });
}
int StandardUICallback::GetEndReason() const {
    // Meaningful once IsSetupEnded is true; ClearState sets it back to 0.
    return Locked([](const State& s) { return s.endReason; });
}
bool StandardUICallback::IsErrorHandled() const {
    return Locked([](const State& s) { return s.errorHandled; });
}
bool StandardUICallback::IsRebootHandled() const {
    return Locked([](const State& s) { return s.rebootHandled; });
}
bool StandardUICallback::GetRebootAnswer() const {
    return Locked([](const State& s) { return s.rebootAnswer; });
}
bool StandardUICallback::IsCompleteHandled() const {
    return Locked([](const State& s) { return s.completeHandled; });
}
bool StandardUICallback::IsUIClosed() const {
    // Set by OnUIError or by the release watch; ClearState does not take it back.
    return Locked([](const State& s) { return s.uiClosed; });
}

// --- Signalling ---------------------------------------------------------------------------------------------

template <typename Change>
void StandardUICallback::Record(Change&& change, HANDLE StandardUIEvents::*event) {
    // The state changes before the event is set, so a thread woken by the event finds the answer
    // already there. In the other order it could wake and still read the old flag.
    Locked(change);
    Signal(event);
}

void StandardUICallback::Signal(HANDLE StandardUIEvents::*event) { SetEventState(event, true); }

// Under the events lock, so that the engine's thread cannot close a handle between the read and the call.
void StandardUICallback::SetEventState(HANDLE StandardUIEvents::*event, bool signalled) {
    raii::CriticalSectionLock lock{eventsLock_};
    const HANDLE handle = events_.*event;
    // A null handle means that no one supplied this event, and the request is dropped silently.
    if (!initialized_ || !handle) return;
    if (signalled)
        ::SetEvent(handle);
    else
        ::ResetEvent(handle);
}

// Returns a copy, so the caller can log without holding the lock, even while Uninitialize clears
// the member.
FailureLog StandardUICallback::Log() const {
    raii::CriticalSectionLock lock{eventsLock_};
    return log_;
}

ULONG STDMETHODCALLTYPE StandardUICallback::Release() {
    LONG remaining = 0;
    FailureLog log;
    {
        // The count drops under the events lock: the manager's Uninitialize (which takes it) cannot slip between
        // the drop and the watch below and free the object under us.
        raii::CriticalSectionLock lock{eventsLock_};
        remaining = DropReference();
        // One reference left means that only the engine side still holds the object: with three
        // references, the release to 2 does nothing and the release to 1 marks the user interface
        // as closed. The watch is switched off at once, so this happens once per WatchForRelease.
        if (remaining == 1 && watchingRelease_) {
            watchingRelease_ = false;
            Locked([](State& s) { s.uiClosed = true; });
            if (initialized_ && events_.uiClosed) ::SetEvent(events_.uiClosed);
            log = log_;
        }
    }
    // The deletion waits until the lock is released, because the lock is a member and would
    // otherwise be destroyed while held.
    if (remaining == 0) {
        delete this;
        return 0;
    }
    // Set only when the watch has just fired. The line is written outside the lock, so a logger
    // that calls back in does not run under it.
    if (log) {
        Barrier(log, L"Release", [&] {
            log.Info(
                L"The user interface released its callback without closing. Treating the user interface as "
                L"closed.");
            return S_OK;
        });
    }
    return static_cast<ULONG>(remaining);
}

// --- IStandardUICallback ------------------------------------------------------------------------------------

HRESULT StandardUICallback::ReadStartData(IStandardUIData* data, StandardUIStartChoices* choices) const {
    const FailureLog log = Log();
    int action = SETUP_ACTION_NONE;
    HRESULT hr = data->GetSetupAction(&action);
    if (FAILED(hr)) return log.Failed(hr, L"Failed to get setup action from start data");
    choices->setupAction = static_cast<SetupAction>(action);

    VARIANT_BOOL flag = VARIANT_FALSE;
    hr = data->GetRemoveShared(&flag);
    if (FAILED(hr)) return log.Failed(hr, L"Failed to get removed shared value from start data");
    // Only VARIANT_TRUE, which is -1, counts as yes; a caller passing 1 is read as no. The other
    // flags here follow the same rule.
    choices->removeShared = flag == VARIANT_TRUE;

    flag = VARIANT_FALSE;
    hr = data->GetRemoveUserSettings(&flag);
    if (FAILED(hr)) return log.Failed(hr, L"Failed to get removed user settings value from start data");
    choices->removeUserSettings = flag == VARIANT_TRUE;

    // No languages (a failure or a null string) is an empty list, not an error.
    raii::Bstr languages;
    // The length comes from the BSTR itself, so the text is not cut at an embedded null character.
    if (SUCCEEDED(ReceiveFromPeer(&languages, [&](BSTR* out) { return data->GetSelectedLanguages(out); })) &&
        languages.get())
        choices->selectedLanguages.assign(languages.get(), ::SysStringLen(languages.get()));

    flag = VARIANT_FALSE;
    hr = data->GetNARV2018Selected(&flag);
    if (FAILED(hr)) return log.Failed(hr, L"Failed to get whether NARV 2018 was selected from start data");
    choices->narv2018Selected = flag == VARIANT_TRUE;

    flag = VARIANT_FALSE;
    hr = data->GetNARV2019Selected(&flag);
    if (FAILED(hr)) return log.Failed(hr, L"Failed to get whether NARV 2019 was selected from start data");
    choices->narv2019Selected = flag == VARIANT_TRUE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandardUICallback::StartSetup(IStandardUIData* startData, HWND window) {
    // Unlike the answers below, this one copies strings and calls the user interface's data
    // object, so it can throw and runs inside Barrier.
    return Barrier(Log(), L"StartSetup", [&] { return Start(startData, window); });
}

// The choices are read first and stored together: a start whose data fails to read changes nothing, and the
// engine's thread never sees a half-read start.
HRESULT StandardUICallback::Start(IStandardUIData* startData, HWND window) {
    if (!startData) return E_INVALIDARG;
    StandardUIStartChoices choices;
    const HRESULT hr = ReadStartData(startData, &choices);
    if (FAILED(hr)) return hr;
    // A window that no longer exists is stored as null, and the start is still accepted.
    choices.window = window && ::IsWindow(window) ? window : nullptr;
    // A repeated start replaces all earlier choices, since the whole structure is moved in.
    Record(
        [&](State& s) {
            s.startRequested = true;
            s.choices = std::move(choices);
        },
        &StandardUIEvents::start);
    return S_OK;
}

// The other answers only set flags and events: nothing in them can throw.
HRESULT STDMETHODCALLTYPE StandardUICallback::EndSetup(int reason) noexcept {
    // Flag and reason are stored in one step, so a reader that sees setupEnded also gets the
    // reason that belongs to it.
    Record(
        [reason](State& s) {
            s.setupEnded = true;
            s.endReason = reason;
        },
        &StandardUIEvents::end);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandardUICallback::RebootHandled(VARIANT_BOOL restartNow) noexcept {
    // Any value but VARIANT_TRUE still counts as handled, with the answer no.
    Record(
        [restartNow](State& s) {
            s.rebootHandled = true;
            s.rebootAnswer = restartNow == VARIANT_TRUE;
        },
        &StandardUIEvents::rebootHandled);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandardUICallback::ErrorHandled() noexcept {
    // Counts for the current prompt only if it arrives after ResetErrorHandled; an earlier answer
    // is wiped by that call.
    Record([](State& s) { s.errorHandled = true; }, &StandardUIEvents::errorHandled);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandardUICallback::CompleteHandled() noexcept {
    // Pairs with ResetCompleteHandled in the same way.
    Record([](State& s) { s.completeHandled = true; }, &StandardUIEvents::completeHandled);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE StandardUICallback::OnUIError() noexcept {
    // Uses the same flag and event as the release watch, so the engine side has one condition to
    // check for both.
    Record([](State& s) { s.uiClosed = true; }, &StandardUIEvents::uiClosed);
    return S_OK;
}

// Any non-zero value pauses. Only the running event changes.
HRESULT STDMETHODCALLTYPE StandardUICallback::SetPauseSetup(VARIANT_BOOL pause) noexcept {
    // Zero sets the event and lets setup run; both -1 and 1 reset it. No flag is kept in State, so
    // a call made before Initialize is lost.
    SetEventState(&StandardUIEvents::running, pause == 0);
    return S_OK;
}
