#pragma once
// Stand-in for the managed user interface: implements IStandardUI and (unless the script leaves it out)
// IStandardUIConfig, records every call, and answers through IStandardUICallback from a thread of its own, as the
// real user interface does from its threads: start (with chosen action and languages) or cancel, error, reboot
// and complete answers, the end of setup when the final state shows, and closing when shut down.
#include "IStandardUI.h"
#include "IStandardUIConfig.h"
#include "PeerThrow.h"
#include "UIStartDataDouble.h"
#include "common/ComObject.h"
#include "common/Raii.h"
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct UIScript {
    // The answer to OnStartup.
    enum class StartAnswer {
        Start,     // StartSetup with the choices below; for help (6, 7) the help shows and EndSetup(4) follows
        EndSetup,  // EndSetup(startEndReason): cancel (3), help done (4), ...
        UIError,   // OnUIError: the user interface failed or closed
        Vanish,    // goes away without a word (see Vanish)
        None,      // never answers (the run then hangs until the watchdog)
    };
    StartAnswer start = StartAnswer::Start;
    int startEndReason = END_REASON_CANCELLED;
    SetupAction action = SETUP_ACTION_NONE;  // none: the action the engine proposed
    std::optional<std::wstring> languages;   // unset: the languages the engine proposed
    bool removeShared = false;
    bool removeUserSettings = false;
    bool narv2018 = false;
    bool narv2019 = false;
    DWORD startDelayMs = 0;  // the user takes this long before starting (the engine waits meanwhile)

    // During the run.
    // As soon as this state shows (0: never): pause setup, then EndSetup(3) and resume, as a confirmed cancel.
    int cancelAtState = 0;
    enum class ErrorAnswer { Handled, EndSetup, UIError, Vanish, None };
    ErrorAnswer errorAnswer = ErrorAnswer::Handled;
    int errorEndReason = END_REASON_CANCELLED;
    bool restartNow = false;           // RebootHandled's answer
    bool answerComplete = true;        // CompleteHandled after OnComplete
    bool endSetupOnFinalState = true;  // EndSetup when state 6 (1), 7 (3) or 8 (2) shows
    bool closeOnShutdown = true;       // close after OnShutdown; else SetupWaitOnShutdownForUIClosed blocks
    HRESULT closedResult = S_OK;       // what SetupWaitOnShutdownForUIClosed returns

    bool implementConfig = true;  // false: QueryInterface for IStandardUIConfig fails
    // Close the host's splash screen at OnStartup as the real user interface does (the follower's side of the
    // splash protocol). Off by default: the named events are machine-wide.
    bool handOverSplash = false;
    // A method (by name, e.g. L"OnStartup", L"SetUILanguage") that fails with the HRESULT and answers nothing.
    // Also L"QueryInterface" (for IStandardUIConfig) and the getters of the start data handed to StartSetup
    // (L"GetSelectedLanguages"): these leave a poisoned value in their out-parameter (PoisonedOut.h).
    std::map<std::wstring, HRESULT> failures;
    // A method that throws into the engine (PeerThrow.h) after it is recorded: one of the user interface's own
    // methods, or a getter of the start data it hands to StartSetup (L"GetSetupAction", ...). A start the engine
    // refuses, the user interface reports as its own failure (OnUIError).
    std::map<std::wstring, PeerThrow> throws;
};

class ManagedUIDouble final : public ComObject<ManagedUIDouble, IStandardUI, IID_IStandardUI>,
                              public IStandardUIConfig {
public:
    struct Call {
        std::wstring name;
        std::wstring args;
        DWORD threadId;
    };

    static constexpr DWORD kDefaultWaitMs = 60000;

    // Starts the user interface's thread.
    explicit ManagedUIDouble(const UIScript& script = UIScript{});

    IStandardUI* AsStandardUI() { return static_cast<IStandardUI*>(this); }

    // --- Records (thread-safe) ----------------------------------------------------------------------------
    std::vector<Call> Calls() const;  // engine calls, then the answers as "callback.<Name>"
    std::vector<std::wstring> CallNames() const;
    std::wstring CallText() const;
    size_t CallCount(const std::wstring& name) const;
    std::vector<int> States() const;  // every OnStateChange state, in order
    std::vector<std::wstring> Components() const;
    std::vector<int> Progress() const;
    std::optional<UIStartChoices> Proposal() const;  // what OnStartup's start data offered
    bool HasCallback() const;
    // Waits (event-driven) until the named call was made count times. False on time-out.
    bool WaitForCall(const std::wstring& name, size_t count = 1, DWORD timeoutMs = kDefaultWaitMs) const;
    // Pauses (or resumes) setup from the user interface's thread, as a confirmation prompt does.
    void PauseSetup(bool pause);
    // The user interface goes away without a word, as when its thread dies: the thread lets go of the callback
    // (recorded as "Vanished") and ends; nothing answers any more and SetupWaitOnShutdownForUIClosed returns.
    void Vanish();
    // The engine's callback as SetCallback handed it over (null before, or after Vanish).
    raii::ComPtr<IStandardUICallback> Callback() const;

    // --- IUnknown (shared by both interfaces) -------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ComObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ComObject::Release(); }

    // --- IStandardUI --------------------------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE SetCallback(IStandardUICallback* callback) override;
    HRESULT STDMETHODCALLTYPE OnStartup(IStandardUIData* startData) override;
    HRESULT STDMETHODCALLTYPE OnProgressChange(int percent) override;
    HRESULT STDMETHODCALLTYPE OnStateChange(int state, VARIANT_BOOL clearCurrentComponent) override;
    HRESULT STDMETHODCALLTYPE OnCurrentComponentChange(LPCWSTR packageId) override;
    HRESULT STDMETHODCALLTYPE OnError(IStandardError* error) override;
    HRESULT STDMETHODCALLTYPE OnReboot(VARIANT_BOOL prompt) override;
    HRESULT STDMETHODCALLTYPE OnComplete() override;
    HRESULT STDMETHODCALLTYPE OnShutdown() override;
    HRESULT STDMETHODCALLTYPE SetupWaitOnShutdownForUIClosed() override;
    HRESULT STDMETHODCALLTYPE Reserved13() override;
    HRESULT STDMETHODCALLTYPE Reserved14() override;
    HRESULT STDMETHODCALLTYPE OnVerifySetupMessage(IStandardError* message) override;

    // --- IStandardUIConfig --------------------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE DisplayRemoveUserSettingsOption(VARIANT_BOOL display) override;
    HRESULT STDMETHODCALLTYPE SetUILanguage(LPCWSTR language) override;
    HRESULT STDMETHODCALLTYPE EnableSetupLanguageSelection(VARIANT_BOOL enable, VARIANT_BOOL allowSeveral) override;
    HRESULT STDMETHODCALLTYPE EnableNARV2018Selection(VARIANT_BOOL enable) override;
    HRESULT STDMETHODCALLTYPE EnableNARV2019Selection(VARIANT_BOOL enable) override;
    HRESULT STDMETHODCALLTYPE DisplayPrimaryLanguageInfo(VARIANT_BOOL display) override;

private:
    friend ComObject;
    ~ManagedUIDouble();

    // Records the call; returns the scripted failure for it, or S_OK.
    HRESULT Record(const wchar_t* name, const std::wstring& args);
    void RecordAnswer(const wchar_t* name, const std::wstring& args, HRESULT hr);
    void Post(std::function<void()> job);
    // Answers from the user interface's thread.
    void PostEndSetup(int reason);
    void PostUIError();
    void StopThread();
    void ThreadMain();
    void Close();

    const UIScript script_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Call> calls_;
    std::vector<int> states_;
    std::vector<std::wstring> components_;
    std::vector<int> progress_;
    std::optional<UIStartChoices> proposal_;
    raii::ComPtr<IStandardUICallback> callback_;
    bool closed_ = false;
    bool stopping_ = false;
    bool cancelSent_ = false;
    std::deque<std::function<void()>> jobs_;
    std::thread thread_;
};
