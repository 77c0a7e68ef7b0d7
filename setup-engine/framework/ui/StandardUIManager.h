#pragma once
// Stands between the setup manager and the user interface: forwards the setup manager's calls to IStandardUI and
// IStandardUIConfig, keeps the user interface silent in a silent run, and turns the user's answers (through
// StandardUICallback) into the results of blocking waits on the bundle engine's thread. Every operation runs on
// that thread. A plain class: the setup manager owns exactly one.
#include <array>
#include <memory>
#include <string>

#include "IStandardError.h"
#include "IStandardUI.h"
#include "IStandardUIConfig.h"
#include "common/FailureLog.h"
#include "common/Raii.h"
#include "ui/StandardUICallback.h"

class StandardUIManager {
public:
    // Creates the manager with its seven events; an event that cannot be made gives HRESULT_FROM_WIN32 of the
    // last error, E_OUTOFMEMORY when the manager cannot be allocated.
    static HRESULT Create(IStandardLogging* logging, std::unique_ptr<StandardUIManager>* manager);
    ~StandardUIManager();
    StandardUIManager(const StandardUIManager&) = delete;
    StandardUIManager& operator=(const StandardUIManager&) = delete;

    HRESULT Initialize(IStandardUI* ui);
    void Uninitialize();

    // Silent run: no IStandardUI call after SetCallback reaches the user interface, and every wait returns
    // S_UI_SUPPRESSED at once. IStandardUIConfig calls still go out.
    void SetUISuppressed(bool suppressed) { uiSuppressed_ = suppressed; }
    bool IsUISuppressed() const { return uiSuppressed_; }

    // Forwarders to IStandardUI.
    HRESULT OnStartup(IStandardUIData* startData);
    HRESULT OnProgressChange(int percent);
    HRESULT OnStateChange(int state, bool clearCurrentComponent);
    HRESULT OnCurrentComponentChange(LPCWSTR packageId);
    HRESULT OnError(IStandardError* error);
    HRESULT OnReboot(bool prompt);
    HRESULT OnComplete();
    HRESULT OnShutdown();
    HRESULT SetupWaitOnShutdownForUIClosed();
    HRESULT OnVerifySetupMessage(IStandardError* message);

    // Forwarders to IStandardUIConfig, obtained anew for every call.
    HRESULT DisplayRemoveUserSettingsOption(bool display);
    HRESULT SetUILanguage(LPCWSTR language);
    HRESULT EnableSetupLanguageSelection(bool enable, bool allowSeveral);
    HRESULT EnableNARV2018Selection(bool enable);
    HRESULT EnableNARV2019Selection(bool enable);
    HRESULT DisplayPrimaryLanguageInfo(bool display);

    // Waits without time-out for the user interface's answer.
    HRESULT WaitForSetupStart(HWND* window, SetupAction* setupAction, bool* removeShared, bool* removeUserSettings,
                              std::wstring* languages, bool* narv2018Selected, bool* narv2019Selected);
    HRESULT WaitForSetupEnd(int* endReason);
    HRESULT WaitForErrorHandled();
    HRESULT WaitForRebootHandled(bool* restartNow);
    HRESULT WaitForCompleteHandled();
    HRESULT WaitWhilePaused();

    // Setup has ended with reason 3 (cancelled).
    bool IsCancelledByUser() const;
    // The end reason as a result: 2 gives E_UI_CLOSED, 3 E_USER_CANCELLED, 4 E_UI_ONLY_ACTION_DONE, any other
    // (and no callback) E_SETUP_ENDED_BY_UI.
    HRESULT GetEndSetupResult() const;

private:
    enum EventIndex : size_t {
        kStart,
        kEnd,
        kErrorHandled,
        kRebootHandled,
        kCompleteHandled,
        kUIClosed,
        kRunning,
        kEventCount,
    };

    template <typename T, typename... Args>
    friend std::unique_ptr<T> raii::MakeUnique(Args&&...);
    explicit StandardUIManager(IStandardLogging* logging) : log_(logging) {}
    HRESULT CreateEvents();

    enum class Needs { UI, CallbackAndUI };
    // The guard and the silent test of a forwarder to IStandardUI: S_OK to go on, else the result to return.
    HRESULT CheckForward(HRESULT notInitializedCode, Needs needs) const;
    // S_OK for any success; a failure is logged with the text and returned.
    HRESULT Forwarded(HRESULT hr, const wchar_t* failureText) const;
    // The guard, the query and the call of a forwarder to IStandardUIConfig; failures logged with the HRESULT.
    template <typename Call>
    HRESULT ForwardToConfig(HRESULT notInitializedCode, const wchar_t* failureText, Call&& call);
    HRESULT QueryConfig(raii::ComPtr<IStandardUIConfig>* config) const;
    // The guard and the silent test of a wait.
    HRESULT CheckWait(HRESULT notInitializedCode) const;
    // Whether the callback already holds the answer that the event brings.
    bool IsAnswered(EventIndex event) const;
    // The first answer already given, tested in testOrder; else waits without time-out for the first of waitOrder.
    // S_OK with the answer's event, or the wait's error code, logged with the wait's return value.
    template <size_t N>
    HRESULT AwaitAnswer(const EventIndex (&testOrder)[N], const EventIndex (&waitOrder)[N], EventIndex* answer,
                        HRESULT errorCode, const wchar_t* errorFormat) const;
    HRESULT NotInitialized(HRESULT code) const;

    std::array<raii::UniqueHandle, kEventCount> events_;
    raii::ComPtr<IStandardUI> ui_;
    raii::ComPtr<StandardUICallback> callback_;
    FailureLog log_;
    bool uiSuppressed_ = false;
    bool startDataSent_ = false;
    bool initialized_ = false;
};
