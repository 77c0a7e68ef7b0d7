#pragma once
// Stand-in for the bundle engine. It offers IBootstrapperEngine with a thread-safe variable store, scripted
// conditions, [Variable] formatting and a captured log, and records every Detect, Plan, Elevate, Apply and Quit.
//
// Two ways to use it:
//  - Recording only (no Start): the requests are recorded and answered, nothing runs. Tests that call the
//    application's callbacks themselves check what it asked of the engine (WaitForRequest, Requests).
//  - Running (Start with the application): an engine thread of its own calls OnStartup, then plays the scripted
//    bundle (BundleScript) through detect, plan and apply as the application requests them, in the engine's
//    order, honouring the answers, and ends with OnShutdown after Quit. WaitForShutdown is the watchdog.
//    A running engine writes its own lines into the captured log, "Engine: ..." at the standard level, beside the
//    application's "SetupApp: ..." lines: each request, phase begin and end, each package's detected, planned and
//    executed state, answers other than IDNOACTION, every OnError, and the exit code of the shut-down.
//
// Engine slots that the system must never call (3, 8, 11-15, 18, 19, 25) record a violation. A script may make the
// slots the system does call throw a C++ exception into it, as a peer that breaks the rules would (BundleScript's
// throws).
#include "BundleScript.h"
#include "common/ComObject.h"
#include "common/Raii.h"
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class BundleEngineDouble final : public ComObject<BundleEngineDouble, IBootstrapperEngine, IID_IBootstrapperEngine> {
public:
    enum class RequestKind { Detect, Plan, Elevate, Apply, Quit };

    struct Request {
        RequestKind kind;
        DWORD value;     // Plan: the action; Quit: the exit code; Detect/Elevate/Apply: the parent window as a number
        DWORD threadId;  // the caller's thread
        HRESULT result;  // what the request returned
    };

    struct LogLine {
        BOOTSTRAPPER_LOG_LEVEL level;
        std::wstring text;
    };

    struct CallbackRecord {
        std::wstring name;  // e.g. L"OnDetectBegin"
        std::wstring args;  // e.g. L"installed=0, packages=2"
        int answer;         // the application's answer (OnStartup: the HRESULT; void callbacks: 0)
        bool hasAnswer;     // false for callbacks without a result
    };

    struct PlannedPackage {
        std::wstring id;
        bool relatedBundle;
        BOOTSTRAPPER_REQUEST_STATE requested;
        BOOTSTRAPPER_ACTION_STATE execute;
    };

    // What the run came to. Filled by the engine thread; read it after WaitForShutdown.
    struct RunResult {
        bool started = false;
        bool ended = false;             // OnShutdown has returned
        std::optional<DWORD> exitCode;  // of the Quit that ended the run
        int shutdownAnswer = IDNOACTION;
        bool restartRequested = false;        // OnShutdown answered IDRESTART
        bool reloadRequested = false;         // OnShutdown answered IDRELOAD_BOOTSTRAPPER
        std::optional<HRESULT> detectResult;  // last OnDetectComplete status
        std::optional<HRESULT> planResult;    // last OnPlanComplete status
        std::optional<HRESULT> applyResult;   // last OnApplyComplete status
        BOOTSTRAPPER_APPLY_RESTART applyRestart = BOOTSTRAPPER_APPLY_RESTART_NONE;
        int applyCompleteAnswer = IDNOACTION;
        bool suspended = false;                // OnExecutePackageComplete answered IDSUSPEND
        std::vector<PlannedPackage> planned;   // of the last plan
        std::vector<std::wstring> cached;      // packages cached successfully
        std::vector<std::wstring> executed;    // packages (and related bundles) executed successfully
        std::vector<std::wstring> failed;      // packages whose execution failed
        std::vector<std::wstring> rolledBack;  // packages rolled back, in rollback order
        int detectCount = 0, planCount = 0, applyCount = 0;
    };

    static constexpr DWORD kDefaultRunTimeoutMs = 60000;

    BundleEngineDouble();

    // --- Set-up (before Start) ---------------------------------------------------------------------------
    void SetScript(const BundleScript& script);
    BundleScript Script() const;
    // Truth of a condition text for EvaluateCondition. Unscripted: a bare variable name is true when the
    // variable is set and not 0 or empty; anything else is false.
    void SetCondition(const std::wstring& condition, bool value);
    // Fails EvaluateCondition for this text with hr (leaving junk in its out-parameter).
    void SetConditionFailure(const std::wstring& condition, HRESULT hr);

    // --- Variables (any time, any thread) ------------------------------------------------------------------
    void SetNumeric(const std::wstring& name, LONGLONG value);
    void SetString(const std::wstring& name, const std::wstring& value);
    void SetVersion(const std::wstring& name, DWORD64 value);
    void RemoveVariable(const std::wstring& name);
    bool HasVariable(const std::wstring& name) const;
    std::optional<LONGLONG> Numeric(const std::wstring& name) const;
    std::optional<std::wstring> String(const std::wstring& name) const;  // any type, in its string form
    std::optional<DWORD64> Version(const std::wstring& name) const;
    // Fails the next reads of this variable (all three getters) with hr, leaving junk in the out-parameters as a
    // careless engine might; S_OK removes the failure. Writes fail as the script's variableWriteFailures say.
    void SetVariableFailure(const std::wstring& name, HRESULT hr);

    // --- The log ------------------------------------------------------------------------------------------
    std::vector<LogLine> LogLines() const;
    std::wstring LogText() const;                      // one "[level] text" line each
    bool LogContains(const std::wstring& part) const;  // any line holds the text
    size_t LogCount(const std::wstring& part) const;

    // --- Requests -----------------------------------------------------------------------------------------
    std::vector<Request> Requests() const;
    size_t RequestCount(RequestKind kind) const;
    // Waits (event-driven) until at least count requests of the kind were made. False on time-out.
    bool WaitForRequest(RequestKind kind, size_t count = 1, DWORD timeoutMs = kDefaultRunTimeoutMs) const;
    // Waits until another thread reads WixBundleElevated after the last Elevate request (the application
    // watches for the outcome of its request). False on time-out.
    bool WaitForElevatedWatch(DWORD timeoutMs = kDefaultRunTimeoutMs);

    // --- Running ------------------------------------------------------------------------------------------
    // Starts the engine thread with the application (one reference kept until OnShutdown has returned).
    // The thread calls OnStartup first. E_UNEXPECTED when already started.
    HRESULT Start(IBootstrapperApplication* application);
    // The watchdog: waits until the run has ended (OnShutdown returned, the application released, the engine
    // thread gone). On time-out records a violation that names the callback in progress (or the last one), and
    // returns false.
    bool WaitForShutdown(DWORD timeoutMs = kDefaultRunTimeoutMs);
    RunResult Result() const;
    std::vector<CallbackRecord> Callbacks() const;
    std::vector<std::wstring> CallbackNames() const;
    // The answers given to the named callback, in order.
    std::vector<int> AnswersOf(const std::wstring& name) const;
    size_t CallbackCount(const std::wstring& name) const;
    // Waits (event-driven) until the named callback has returned at least count times. False on time-out.
    bool WaitForCallback(const std::wstring& name, size_t count = 1, DWORD timeoutMs = kDefaultRunTimeoutMs) const;
    // Callbacks, one "Name(args) -> ANSWER" line each.
    std::wstring CallbackText() const;

    // Broken promises: forbidden slots, hung runs, calls after the end. Empty when all went well.
    std::vector<std::wstring> Violations() const;
    std::wstring ViolationText() const;
    void AddViolation(const std::wstring& text);

    // --- IBootstrapperEngine ------------------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE GetPackageCount(DWORD* pcPackages) override;
    HRESULT STDMETHODCALLTYPE GetVariableNumeric(LPCWSTR wzVariable, LONGLONG* pllValue) override;
    HRESULT STDMETHODCALLTYPE GetVariableString(LPCWSTR wzVariable, LPWSTR wzValue, DWORD* pcchValue) override;
    HRESULT STDMETHODCALLTYPE GetVariableVersion(LPCWSTR wzVariable, DWORD64* pqwValue) override;
    HRESULT STDMETHODCALLTYPE FormatString(LPCWSTR wzIn, LPWSTR wzOut, DWORD* pcchOut) override;
    HRESULT STDMETHODCALLTYPE EscapeString(LPCWSTR wzIn, LPWSTR wzOut, DWORD* pcchOut) override;
    HRESULT STDMETHODCALLTYPE EvaluateCondition(LPCWSTR wzCondition, BOOL* pf) override;
    HRESULT STDMETHODCALLTYPE Log(BOOTSTRAPPER_LOG_LEVEL level, LPCWSTR wzMessage) override;
    HRESULT STDMETHODCALLTYPE SendEmbeddedError(DWORD dwErrorCode, LPCWSTR wzMessage, DWORD dwUIHint,
                                                int* pnResult) override;
    HRESULT STDMETHODCALLTYPE SendEmbeddedProgress(DWORD dwProgressPercentage, DWORD dwOverallProgressPercentage,
                                                   int* pnResult) override;
    HRESULT STDMETHODCALLTYPE SetUpdate(LPCWSTR wzLocalSource, LPCWSTR wzDownloadSource, DWORD64 qwSize,
                                        BOOTSTRAPPER_UPDATE_HASH_TYPE hashType, BYTE* rgbHash, DWORD cbHash) override;
    HRESULT STDMETHODCALLTYPE SetLocalSource(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                             LPCWSTR wzPath) override;
    HRESULT STDMETHODCALLTYPE SetDownloadSource(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId, LPCWSTR wzUrl,
                                                LPCWSTR wzUser, LPCWSTR wzPassword) override;
    HRESULT STDMETHODCALLTYPE SetVariableNumeric(LPCWSTR wzVariable, LONGLONG llValue) override;
    HRESULT STDMETHODCALLTYPE SetVariableString(LPCWSTR wzVariable, LPCWSTR wzValue) override;
    HRESULT STDMETHODCALLTYPE SetVariableVersion(LPCWSTR wzVariable, DWORD64 qwValue) override;
    HRESULT STDMETHODCALLTYPE CloseSplashScreen() override;
    HRESULT STDMETHODCALLTYPE Detect(HWND hwndParent = nullptr) override;
    HRESULT STDMETHODCALLTYPE Plan(BOOTSTRAPPER_ACTION action) override;
    HRESULT STDMETHODCALLTYPE Elevate(HWND hwndParent) override;
    HRESULT STDMETHODCALLTYPE Apply(HWND hwndParent) override;
    HRESULT STDMETHODCALLTYPE Quit(DWORD dwExitCode) override;
    HRESULT STDMETHODCALLTYPE LaunchApprovedExe(HWND hwndParent, LPCWSTR wzApprovedExeForElevationId,
                                                LPCWSTR wzArguments, DWORD dwWaitForInputIdleTimeout) override;

private:
    struct Variable {
        enum class Type { Numeric, String, Version } type;
        LONGLONG numeric = 0;
        std::wstring string;
        DWORD64 version = 0;
    };
    struct Job {
        RequestKind kind;
        DWORD value;
    };
    class Run;  // the engine thread's play of the bundle (BundleEngineRun.cpp)
    friend class Run;
    friend ComObject;

    ~BundleEngineDouble();

    HRESULT Forbidden(int slot, const wchar_t* name);
    // Throws into the caller when the script makes the method throw (BundleScript::throws), noting it in the log.
    void ThrowIfScripted(const wchar_t* method);
    // The script's refusal to set the variable (S_OK: none); a running engine logs it.
    HRESULT RefusedWrite(const wchar_t* name, const wchar_t* operation);
    HRESULT RecordRequest(RequestKind kind, DWORD value, HRESULT result);
    std::optional<std::wstring> StringForm(const std::wstring& name, HRESULT* failure) const;
    HRESULT NumericOf(const std::wstring& name, LONGLONG* value) const;  // caller holds the lock
    HRESULT VersionOf(const std::wstring& name, DWORD64* value) const;   // caller holds the lock
    std::wstring FormatText(const std::wstring& text) const;
    static DWORD WINAPI ThreadMain(void* parameter);

    // Engine-thread helpers (called by Run).
    // The engine's own line, "Engine: <text>" at the standard level, in the log it shares with the application.
    void EngineLog(const std::wstring& text);
    void AppendEngineLine(const std::wstring& text);  // caller holds the lock
    bool NextJob(Job* job);
    void BeginCallback(const wchar_t* name, const std::wstring& args);
    void EndCallback(const wchar_t* name, const std::wstring& args, int answer, bool hasAnswer);
    template <typename F>
    void UpdateResult(F&& update) {
        std::lock_guard<std::mutex> guard(mutex_);
        update(result_);
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;  // any request, job, callback or the end
    BundleScript script_;
    std::map<std::wstring, Variable> variables_;
    std::map<std::wstring, HRESULT> variableFailures_;
    std::map<std::wstring, bool> conditions_;
    std::map<std::wstring, HRESULT> conditionFailures_;
    std::vector<LogLine> log_;
    std::vector<Request> requests_;
    std::deque<Job> jobs_;
    // A Win32 thread, not std::thread: the watchdog waits for its end with a time-out and abandons a stuck one.
    raii::UniqueHandle thread_;
    IBootstrapperApplication* application_ = nullptr;  // one reference while the run lasts
    bool quitting_ = false;
    DWORD engineThreadId_ = 0;
    size_t elevatedWatches_ = 0;   // reads of WixBundleElevated from threads other than the engine's
    size_t watchesAtElevate_ = 0;  // elevatedWatches_ when Elevate was last requested
    bool abandoned_ = false;       // the watchdog gave up: an idle engine thread ends
    std::wstring inCallback_;
    std::wstring lastCallback_;
    std::vector<CallbackRecord> callbacks_;
    RunResult result_;
    std::vector<std::wstring> violations_;
};

const wchar_t* RequestKindName(BundleEngineDouble::RequestKind kind);
