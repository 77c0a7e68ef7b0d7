/*
 * Plays the user interface that the engine calls, with behaviour set by a fixed script. An engine
 * call goes through Record, which logs it and applies any scripted throw or failure; if it
 * succeeds, the method may queue an answer with Post. ThreadMain runs those jobs in order on the
 * double's own thread and calls the engine back through the pointer SetCallback stored, so nothing
 * is answered before SetCallback. One mutex guards the logs, callback, flags and queue, and one
 * condition variable wakes the job thread, WaitForCall and the shutdown wait. The mutex is not
 * recursive, so it is released before Record, Post or the engine is called.
 */
#include "ManagedUIDouble.h"
#include "IStandardError.h"
#include "PoisonedOut.h"
#include "SplashHandOver.h"
#include "common/Format.h"
#include <chrono>

namespace {

// VARIANT_TRUE is -1, so a caller that passes the Win32 TRUE (1) by mistake shows up in the record
// as "other" instead of passing for "true".
const wchar_t* Flag(VARIANT_BOOL value) {
    return value == VARIANT_TRUE ? L"true" : value == VARIANT_FALSE ? L"false" : L"other";
}

// What the user would be shown: the error's type, code and first parameter.
std::wstring ErrorText(IStandardError* error) {
    // A null error becomes text, so the call is still recorded and a test can see what the engine
    // passed.
    if (!error) return L"null";
    // The getters' results are not checked: a getter that fails without writing leaves 0 or an
    // empty parameter in the text.
    int type = 0;
    int code = 0;
    raii::Bstr param1;
    error->GetType(&type);
    error->GetCode(&code);
    error->GetParam1(param1.put());
    return fmt::Format(L"type=%d, code=0x%08lX, param1=%ls", type, static_cast<unsigned long>(code),
                       param1.get() ? param1.get() : L"");
}

// Gives 0 for a state that is not final, which OnStateChange takes as "do not end setup". The
// three real reasons are not 0, so the two cannot be confused.
int EndReasonOfFinalState(int state) {
    switch (state) {
        case UI_STATE_COMPLETE:
            return END_REASON_COMPLETED;
        case UI_STATE_CANCELLED:
            return END_REASON_CANCELLED;
        case UI_STATE_FAILED:
            return END_REASON_FAILED_OR_CLOSED;
        default:
            return 0;
    }
}

}  // namespace

ManagedUIDouble::ManagedUIDouble(const UIScript& script) : script_(script) {
    // The thread uses this object through a bare pointer and holds no reference on it, so the
    // destructor has to stop the thread before the members go.
    thread_ = std::thread([this] { ThreadMain(); });
}

ManagedUIDouble::~ManagedUIDouble() { StopThread(); }

// --- The user interface's thread ----------------------------------------------------------------------------

void ManagedUIDouble::ThreadMain() {
    // Joins the multithreaded apartment for as long as the thread lives, because the jobs make COM
    // calls.
    raii::CoInit com(COINIT_MULTITHREADED);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> guard(mutex_);
            // The thread leaves only when the queue is empty. Jobs still queued when stopping_ is
            // set are therefore run first, unless StopThread has cleared them.
            changed_.wait(guard, [&] { return !jobs_.empty() || stopping_; });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock: jobs call Callback and Record, which take the same mutex, and the
        // engine may call back into this object meanwhile.
        job();
    }
}

void ManagedUIDouble::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        jobs_.push_back(std::move(job));
    }
    // Waiters with different conditions share this variable. Waking just one could pick a
    // WaitForCall caller and leave the job lying in the queue.
    changed_.notify_all();
}

void ManagedUIDouble::StopThread() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
        // Answers not yet given are dropped, so stopping waits for the running job at most.
        jobs_.clear();
    }
    changed_.notify_all();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // the last release came from a job: the thread ends on its own right after
    } else {
        thread_.join();
    }
}

// Hands out a pointer of the caller's own, so the engine can be called without the lock while
// Vanish empties the member.
raii::ComPtr<IStandardUICallback> ManagedUIDouble::Callback() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return callback_;
}

void ManagedUIDouble::Close() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Never reset: a shutdown wait that begins after the close returns at once.
        closed_ = true;
    }
    changed_.notify_all();
}

// --- Records ------------------------------------------------------------------------------------------------

HRESULT ManagedUIDouble::Record(const wchar_t* name, const std::wstring& args) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Logged and announced before the script is applied, so a call that throws or fails is
        // still found in Calls and WaitForCall. A method named in both maps throws.
        calls_.push_back(Call{name, args, ::GetCurrentThreadId()});
    }
    changed_.notify_all();
    if (const auto thrown = script_.throws.find(name); thrown != script_.throws.end()) ThrowAsPeer(thrown->second);
    const auto it = script_.failures.find(name);
    return it == script_.failures.end() ? S_OK : it->second;
}

void ManagedUIDouble::RecordAnswer(const wchar_t* name, const std::wstring& args, HRESULT hr) {
    // The prefix keeps answers apart from engine calls in counts and script lookups. EndSetup with
    // reason 3 that succeeds reads "callback.EndSetup" with "3 -> 0x00000000".
    Record((std::wstring(L"callback.") + name).c_str(),
           args.empty() ? fmt::Format(L"-> 0x%08lX", static_cast<unsigned long>(hr))
                        : fmt::Format(L"%ls -> 0x%08lX", args.c_str(), static_cast<unsigned long>(hr)));
}

std::vector<ManagedUIDouble::Call> ManagedUIDouble::Calls() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
}

std::vector<std::wstring> ManagedUIDouble::CallNames() const {
    std::vector<std::wstring> names;
    // Walks a snapshot, so the lock is not held while the list is built and later calls do not
    // disturb it.
    for (const auto& c : Calls()) names.push_back(c.name);
    return names;
}

std::wstring ManagedUIDouble::CallText() const {
    std::wstring out;
    for (const auto& c : Calls()) out += c.name + L"(" + c.args + L")\n";
    return out;
}

size_t ManagedUIDouble::CallCount(const std::wstring& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t n = 0;
    for (const auto& c : calls_)
        if (c.name == name) ++n;
    return n;
}

std::vector<int> ManagedUIDouble::States() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return states_;
}

std::vector<std::wstring> ManagedUIDouble::Components() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return components_;
}

std::vector<int> ManagedUIDouble::Progress() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return progress_;
}

std::optional<UIStartChoices> ManagedUIDouble::Proposal() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return proposal_;
}

bool ManagedUIDouble::HasCallback() const { return static_cast<bool>(Callback()); }

bool ManagedUIDouble::WaitForCall(const std::wstring& name, size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> guard(mutex_);
    // Counts from the start of the run, not from the start of the wait. If OnError was already
    // made once, a count of 1 returns at once; waiting for the next one takes a count of 2.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        for (const auto& c : calls_)
            if (c.name == name) ++n;
        return n >= count;
    });
}

void ManagedUIDouble::PostEndSetup(int reason) {
    Post([this, reason] {
        // The engine is called while the arguments are evaluated, so the answer is logged after it
        // returns, behind whatever the engine called during it. Without a callback nothing is
        // called or logged.
        if (auto cb = Callback()) RecordAnswer(L"EndSetup", fmt::Format(L"%d", reason), cb->EndSetup(reason));
    });
}

void ManagedUIDouble::PostUIError() {
    Post([this] {
        if (auto cb = Callback()) RecordAnswer(L"OnUIError", L"", cb->OnUIError());
    });
}

void ManagedUIDouble::Vanish() {
    Post([this] {
        raii::ComPtr<IStandardUICallback> callback;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            // Taken out under the lock but released after it, since the release runs the engine's
            // code. Jobs queued behind this one still run, but find no callback to answer through.
            callback = std::move(callback_);
            stopping_ = true;  // the thread ends after this job
        }
        changed_.notify_all();
        callback.reset();
        // Logged last, so whoever waits for "Vanished" knows that this reference has been let go.
        Record(L"Vanished", L"");
    });
}

void ManagedUIDouble::PauseSetup(bool pause) {
    Post([this, pause] {
        if (auto cb = Callback()) {
            const HRESULT hr = cb->SetPauseSetup(pause ? VARIANT_TRUE : VARIANT_FALSE);
            RecordAnswer(L"SetPauseSetup", pause ? L"true" : L"false", hr);
        }
    });
}

// --- IStandardUI --------------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ManagedUIDouble::SetCallback(IStandardUICallback* callback) {
    // After a scripted failure the pointer is not kept, and the later answers find no callback. A
    // null pointer that is accepted clears the one held before.
    const HRESULT hr = Record(L"SetCallback", callback ? L"callback" : L"null");
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> guard(mutex_);
    callback_ = raii::ComPtr<IStandardUICallback>(callback);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::OnStartup(IStandardUIData* startData) {
    if (script_.handOverSplash) HandOverSplashScreen();
    // Read the proposal now: the engine may drop its start data as soon as this returns.
    const UIStartChoices proposal = UIStartDataDouble::Read(startData);
    const HRESULT hr =
        Record(L"OnStartup",
               fmt::Format(L"action=%d, upgrade=%d, supported=%ls, selected=%ls", proposal.action, proposal.isUpgrade,
                           proposal.supportedLanguages.c_str(), proposal.selectedLanguages.c_str()));
    {
        // Kept even when the script makes OnStartup fail; a scripted throw has already left the
        // method in Record.
        std::lock_guard<std::mutex> guard(mutex_);
        proposal_ = proposal;
    }
    if (FAILED(hr)) return hr;
    switch (script_.start) {
        case UIScript::StartAnswer::Start: {
            // Action and languages keep the engine's proposal unless the script sets them, and an
            // empty language string counts as set. The four flags below come from the script
            // whatever was proposed.
            UIStartChoices choice = proposal;
            if (script_.action != SETUP_ACTION_NONE) choice.action = script_.action;
            if (script_.languages) choice.selectedLanguages = *script_.languages;
            choice.removeShared = script_.removeShared ? VARIANT_TRUE : VARIANT_FALSE;
            choice.removeUserSettings = script_.removeUserSettings ? VARIANT_TRUE : VARIANT_FALSE;
            choice.narv2018 = script_.narv2018 ? VARIANT_TRUE : VARIANT_FALSE;
            choice.narv2019 = script_.narv2019 ? VARIANT_TRUE : VARIANT_FALSE;
            choice.throws = script_.throws;      // only the getters' names count there
            choice.failures = script_.failures;  // those of the data's getters
            // Help and more help the user interface shows itself, then ends as a user-interface-only action.
            if (choice.action == SETUP_ACTION_HELP || choice.action == SETUP_ACTION_MORE_HELP) {
                // StartSetup is not called on this path; the end reason is the whole answer.
                PostEndSetup(END_REASON_UI_ONLY_ACTION_DONE);
                break;
            }
            // The choice is copied into the job, as this call may return before the job runs. The
            // delay holds up the double's whole thread, so answers queued later wait behind it,
            // while OnStartup itself does not.
            Post([this, choice] {
                if (script_.startDelayMs) ::Sleep(script_.startDelayMs);  // the user reads the start screen
                const auto data = MakeComObject<UIStartDataDouble>(choice);
                if (auto cb = Callback()) {
                    const HRESULT result = cb->StartSetup(data.get(), nullptr);
                    RecordAnswer(
                        L"StartSetup",
                        fmt::Format(L"action=%d, languages=%ls", choice.action, choice.selectedLanguages.c_str()),
                        result);
                    // The engine would wait for a start that never comes: the user interface gives up instead.
                    if (FAILED(result)) RecordAnswer(L"OnUIError", L"", cb->OnUIError());
                }
            });
            break;
        }
        case UIScript::StartAnswer::EndSetup:
            PostEndSetup(script_.startEndReason);
            break;
        case UIScript::StartAnswer::UIError:
            PostUIError();
            break;
        case UIScript::StartAnswer::Vanish:
            Vanish();
            break;
        case UIScript::StartAnswer::None:
            break;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::OnProgressChange(int percent) {
    {
        // Stored before Record announces the call, so a test woken by WaitForCall already finds
        // the value in Progress. States and components follow the same order.
        std::lock_guard<std::mutex> guard(mutex_);
        progress_.push_back(percent);
    }
    return Record(L"OnProgressChange", fmt::Format(L"%d", percent));
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::OnStateChange(int state, VARIANT_BOOL clearCurrentComponent) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        states_.push_back(state);
    }
    const HRESULT hr = Record(L"OnStateChange", fmt::Format(L"%d, clear=%ls", state, Flag(clearCurrentComponent)));
    if (FAILED(hr)) return hr;
    bool cancel = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Fires once: with cancelAtState 4, the first state 4 sets both flags, and a second state
        // 4 goes on to the final-state branch. The test and the mark share one lock.
        if (script_.cancelAtState && state == script_.cancelAtState && !cancelSent_) cancel = cancelSent_ = true;
    }
    if (cancel) {
        // As the user interface confirms a cancel: setup pauses at once (the engine's next cancel test waits), then
        // the user's answer ends setup as cancelled and setup resumes.
        if (auto cb = Callback()) RecordAnswer(L"SetPauseSetup", L"true", cb->SetPauseSetup(VARIANT_TRUE));
        // The pause above is called directly, so it is in force before this method returns to the
        // engine. These two are queued, and the queue keeps their order: resuming first would let
        // setup run on before the cancel arrived.
        PostEndSetup(END_REASON_CANCELLED);
        Post([this] {
            if (auto cb = Callback()) RecordAnswer(L"SetPauseSetup", L"false", cb->SetPauseSetup(VARIANT_FALSE));
        });
    } else if (script_.endSetupOnFinalState) {
        // UI_STATE_CANCELLED, for example, queues EndSetup with END_REASON_CANCELLED; a state in
        // mid-run gives 0 and queues nothing.
        if (const int reason = EndReasonOfFinalState(state)) PostEndSetup(reason);
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::OnCurrentComponentChange(LPCWSTR packageId) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // A null id is stored as an empty string here; only the call record, with "(null)", tells
        // the two apart.
        components_.push_back(packageId ? packageId : L"");
    }
    return Record(L"OnCurrentComponentChange", packageId ? packageId : L"(null)");
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::OnError(IStandardError* error) {
    // The error is read in full before this returns, and no job keeps the pointer, so the engine
    // may drop it afterwards.
    const HRESULT hr = Record(L"OnError", ErrorText(error));
    if (FAILED(hr)) return hr;
    // S_OK only says that the error was received. The decision follows from the other thread, and
    // with None it never comes.
    switch (script_.errorAnswer) {
        case UIScript::ErrorAnswer::Handled:
            Post([this] {
                if (auto cb = Callback()) RecordAnswer(L"ErrorHandled", L"", cb->ErrorHandled());
            });
            break;
        case UIScript::ErrorAnswer::EndSetup:
            PostEndSetup(script_.errorEndReason);
            break;
        case UIScript::ErrorAnswer::UIError:
            PostUIError();
            break;
        case UIScript::ErrorAnswer::Vanish:
            Vanish();
            break;
        case UIScript::ErrorAnswer::None:
            break;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::OnReboot(VARIANT_BOOL prompt) {
    const HRESULT hr = Record(L"OnReboot", Flag(prompt));
    if (FAILED(hr)) return hr;
    Post([this] {
        if (auto cb = Callback()) {
            // The answer depends on the script alone; the engine's prompt flag is recorded but
            // does not change it.
            const VARIANT_BOOL now = script_.restartNow ? VARIANT_TRUE : VARIANT_FALSE;
            RecordAnswer(L"RebootHandled", Flag(now), cb->RebootHandled(now));
        }
    });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::OnComplete() {
    const HRESULT hr = Record(L"OnComplete", L"");
    if (FAILED(hr)) return hr;
    if (script_.answerComplete) {
        Post([this] {
            if (auto cb = Callback()) RecordAnswer(L"CompleteHandled", L"", cb->CompleteHandled());
        });
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::OnShutdown() {
    const HRESULT hr = Record(L"OnShutdown", L"");
    if (FAILED(hr)) return hr;
    // Queued rather than done here, so that answers posted earlier, such as CompleteHandled, reach
    // the engine before the window counts as closed.
    if (script_.closeOnShutdown) Post([this] { Close(); });
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::SetupWaitOnShutdownForUIClosed() {
    const HRESULT hr = Record(L"SetupWaitOnShutdownForUIClosed", L"");
    if (FAILED(hr)) return hr;
    std::unique_lock<std::mutex> guard(mutex_);
    // Blocks the engine's calling thread with no time limit. The wait gives up the mutex, which
    // lets Close or Vanish set its flag from the double's thread.
    changed_.wait(guard, [&] { return closed_ || stopping_; });
    return script_.closedResult;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::Reserved13() {
    Record(L"Reserved13", L"never called by the engine");
    // Fixed result: a scripted failure for this name is ignored, though a scripted throw still
    // leaves through Record. Reserved14 does the same.
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::Reserved14() {
    Record(L"Reserved14", L"never called by the engine");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::OnVerifySetupMessage(IStandardError* message) {
    // Unlike OnError, this queues no answer; the returned result is all the engine gets.
    return Record(L"OnVerifySetupMessage", ErrorText(message));
}

// --- IStandardUIConfig --------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ManagedUIDouble::DisplayRemoveUserSettingsOption(VARIANT_BOOL display) {
    // The configuration calls are only recorded and return the scripted result. They do not alter
    // the choices that OnStartup sends back.
    return Record(L"DisplayRemoveUserSettingsOption", Flag(display));
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::SetUILanguage(LPCWSTR language) {
    return Record(L"SetUILanguage", language ? language : L"(null)");
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::EnableSetupLanguageSelection(VARIANT_BOOL enable,
                                                                        VARIANT_BOOL allowSeveral) {
    return Record(L"EnableSetupLanguageSelection", fmt::Format(L"%ls, several=%ls", Flag(enable), Flag(allowSeveral)));
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::EnableNARV2018Selection(VARIANT_BOOL enable) {
    return Record(L"EnableNARV2018Selection", Flag(enable));
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::EnableNARV2019Selection(VARIANT_BOOL enable) {
    return Record(L"EnableNARV2019Selection", Flag(enable));
}

HRESULT STDMETHODCALLTYPE ManagedUIDouble::DisplayPrimaryLanguageInfo(VARIANT_BOOL display) {
    return Record(L"DisplayPrimaryLanguageInfo", Flag(display));
}

// --- IUnknown -----------------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE ManagedUIDouble::QueryInterface(REFIID riid, void** object) {
    // The base class is set up for IStandardUI alone, so the second interface is handled here. A
    // scripted failure comes first and applies even when implementConfig is false.
    if (object && IsEqualIID(riid, IID_IStandardUIConfig)) {
        // A scripted failure leaves a pointer behind, as a careless peer does.
        if (const auto it = script_.failures.find(L"QueryInterface"); it != script_.failures.end()) {
            *object = PoisonedUIConfig();
            return it->second;
        }
    }
    if (object && IsEqualIID(riid, IID_IStandardUIConfig) && script_.implementConfig) {
        *object = static_cast<IStandardUIConfig*>(this);
        // The caller receives a reference of its own and must release it. The cast above matters:
        // with two interface bases, the IStandardUIConfig part has its own address within the
        // object.
        AddRef();
        return S_OK;
    }
    return ComObject::QueryInterface(riid, object);
}
