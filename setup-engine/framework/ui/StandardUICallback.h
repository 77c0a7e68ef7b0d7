#pragma once
// The engine as the user interface sees it. The user interface calls it on threads of its own; each answer is
// recorded under the state lock and then signals one of the user-interface manager's events, on which the bundle
// engine's thread waits. The manager owns the events; the callback only refers to them while initialized.
#include <string>

#include "IStandardUICallback.h"
#include "SetupAction.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "common/Raii.h"

// The manager's events as the callback signals them. Not owned.
struct StandardUIEvents {
    HANDLE start = nullptr;
    HANDLE end = nullptr;
    HANDLE errorHandled = nullptr;
    HANDLE rebootHandled = nullptr;
    HANDLE uiClosed = nullptr;
    HANDLE running = nullptr;  // manual-reset: set while setup is not paused
    HANDLE completeHandled = nullptr;
};

// The user's choices that come with StartSetup.
struct StandardUIStartChoices {
    HWND window = nullptr;  // null unless it named a window when setup started
    SetupAction setupAction = SETUP_ACTION_NONE;
    bool removeShared = false;
    bool removeUserSettings = false;
    std::wstring selectedLanguages;  // ","-separated, as the user interface gave them
    bool narv2018Selected = false;
    bool narv2019Selected = false;
};

class StandardUICallback final : public ComObject<StandardUICallback, IStandardUICallback, IID_IStandardUICallback> {
public:
    StandardUICallback() = default;

    // Called by the user-interface manager on the bundle engine's thread.
    void Initialize(const StandardUIEvents& events, IStandardLogging* logging);
    // From here on the interface methods still record their answers but signal nothing.
    void Uninitialize();
    // From here on the last reference held outside the manager going away counts as the user interface closing:
    // a user interface that is torn down without a word must not leave the engine's thread waiting for ever.
    void WatchForRelease();
    void ResetErrorHandled();
    void ResetRebootHandled();
    void ResetCompleteHandled();
    // Everything but the user-interface-closed flag back to its start.
    void ClearState();

    bool IsStartRequested() const;
    // All the start choices read under one lock, so that they come from one StartSetup.
    StandardUIStartChoices GetStartChoices() const;
    SetupAction GetSetupAction() const;
    bool GetRemoveShared() const;
    bool GetRemoveUserSettings() const;
    std::wstring GetSelectedLanguages() const;
    bool GetNARV2018Selected() const;
    bool GetNARV2019Selected() const;
    HWND GetUIWindowHandle() const;
    bool IsSetupEnded() const;
    int GetEndReason() const;
    bool IsErrorHandled() const;
    bool IsRebootHandled() const;
    bool GetRebootAnswer() const;
    bool IsCompleteHandled() const;
    bool IsUIClosed() const;

    // IStandardUICallback
    HRESULT STDMETHODCALLTYPE StartSetup(IStandardUIData* startData, HWND window) override;
    HRESULT STDMETHODCALLTYPE EndSetup(int reason) noexcept override;
    HRESULT STDMETHODCALLTYPE RebootHandled(VARIANT_BOOL restartNow) noexcept override;
    HRESULT STDMETHODCALLTYPE ErrorHandled() noexcept override;
    HRESULT STDMETHODCALLTYPE CompleteHandled() noexcept override;
    HRESULT STDMETHODCALLTYPE OnUIError() noexcept override;
    HRESULT STDMETHODCALLTYPE SetPauseSetup(VARIANT_BOOL pause) noexcept override;

    // IUnknown: the release that the user interface's teardown makes is watched (WatchForRelease).
    ULONG STDMETHODCALLTYPE Release() override;

private:
    friend ComObject;
    ~StandardUICallback() = default;

    struct State {
        bool startRequested = false;
        bool setupEnded = false;
        bool rebootHandled = false;
        bool errorHandled = false;
        bool completeHandled = false;
        bool uiClosed = false;
        int endReason = 0;
        bool rebootAnswer = false;
        StandardUIStartChoices choices;
    };

    // StartSetup's body.
    HRESULT Start(IStandardUIData* startData, HWND window);
    // Reads the user's choices from start data without holding any lock: the data is the user interface's object.
    HRESULT ReadStartData(IStandardUIData* data, StandardUIStartChoices* choices) const;
    // Changes the state under the state lock, then signals the event (when initialized).
    template <typename Change>
    void Record(Change&& change, HANDLE StandardUIEvents::*event);
    void Signal(HANDLE StandardUIEvents::*event);
    // Sets or resets one event, if still initialized.
    void SetEventState(HANDLE StandardUIEvents::*event, bool signalled);
    // Runs the function on the state under the state lock and returns its result.
    template <typename Function>
    auto Locked(Function&& function) const {
        raii::CriticalSectionLock lock{stateLock_};
        return function(state_);
    }
    template <typename Function>
    auto Locked(Function&& function) {
        raii::CriticalSectionLock lock{stateLock_};
        return function(state_);
    }
    FailureLog Log() const;

    // Guards the event references, initialized, the watch and the logger: the engine's thread drops them while
    // the user interface's threads may be signalling. Taken before the state lock when both are needed.
    mutable raii::CriticalSection eventsLock_;
    StandardUIEvents events_;
    bool initialized_ = false;
    bool watchingRelease_ = false;
    FailureLog log_;

    mutable raii::CriticalSection stateLock_;
    State state_;
};
