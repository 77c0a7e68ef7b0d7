/*
 * Turns calls on the logging and callback interfaces into jobs that one thread in the
 * multithreaded apartment runs one at a time, in the order queued. A public call packs its
 * arguments into a lambda; PostLog or PostCallback picks the target, and Post queues the job under
 * that call's own codes. The caller learns only whether the job was queued, not what the engine
 * answered. Posts are refused until Initialize has succeeded, and the callback's also until
 * SetCallback has run.
 */
#include "threads/UIMTAThreadManager.h"

#include <objbase.h>

#include "PrimwickErrors.h"
#include "common/Barrier.h"
#include "common/Format.h"

using namespace primwick_errors;

// The events start unset and reset themselves when a wait takes them, so one set before the thread
// waits is not lost.
UIMTAThreadManager::UIMTAThreadManager(JoinApartment joinApartment)
    : jobEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      quitEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      readyEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      joinApartment_(joinApartment) {}

UIMTAThreadManager::~UIMTAThreadManager() = default;

HRESULT UIMTAThreadManager::JoinMultithreadedApartment() { return ::CoInitializeEx(nullptr, COINIT_MULTITHREADED); }

raii::ComPtr<UIMTAThreadManager> UIMTAThreadManager::Create(JoinApartment joinApartment) {
    // The constructor cannot report a failed CreateEventW, so the handles are checked here.
    auto manager = MakeComObject<UIMTAThreadManager>(joinApartment);
    if (!manager || !manager->jobEvent_ || !manager->quitEvent_ || !manager->readyEvent_) return nullptr;
    return manager;
}

HRESULT UIMTAThreadManager::Initialize(IStandardLogging* logger) {
    if (!logger) return E_INVALIDARG;
    // Set before the thread starts, because ThreadProc hands logger_ to its failure log.
    logger_ = raii::ComPtr<IStandardLogging>(logger);
    if (thread_.Exists()) {
        logger_->LogInfo(L"Thread already created in UIThreadManager");
        return S_FALSE;
    }
    const HRESULT hr = thread_.Start(&UIMTAThreadManager::ThreadProc, this);
    if (FAILED(hr)) return hr;
    ::WaitForSingleObject(readyEvent_.get(), INFINITE);
    // The ready event was set after apartmentResult_ was written, so the value can be read here.
    // On failure ThreadProc returns by itself, so the join needs no quit event, and started_ stays
    // false.
    if (FAILED(apartmentResult_)) {
        thread_.Join();
        return apartmentResult_;
    }
    started_ = true;
    return S_OK;
}

HRESULT UIMTAThreadManager::SetCallback(IStandardUICallback* callback) {
    if (!callback) return E_INVALIDARG;
    raii::ComPtr<IStandardUICallback> previous;
    {
        raii::CriticalSectionLock lock(callbackLock_);
        if (callback_.get() == callback) return S_OK;
        // Moved out rather than overwritten: dropping the last reference runs the callback's own
        // code, which must not happen while posts wait for callbackLock_.
        previous = std::move(callback_);
        callback_ = raii::ComPtr<IStandardUICallback>(callback);
    }
    return S_OK;  // the replaced callback goes here, outside the lock
}

// The thread looks at the quit event only between jobs, so the join waits for a running job to
// finish.
void UIMTAThreadManager::Stop() {
    ::SetEvent(quitEvent_.get());
    if (thread_.Joinable()) thread_.Join();
}

void UIMTAThreadManager::ThreadProc(void* context) {
    auto* self = static_cast<UIMTAThreadManager*>(context);
    const HRESULT joined = self->joinApartment_();
    self->apartmentResult_ = joined;
    ::SetEvent(self->readyEvent_.get());
    // A failed CoInitializeEx must not be matched by CoUninitialize, so the thread leaves before
    // the loop.
    if (FAILED(joined)) return;

    const HANDLE events[] = {self->jobEvent_.get(), self->quitEvent_.get()};
    // The mask 0 keeps window messages from ending the wait. When both events are set the lower
    // index wins, so queued jobs run before the quit is seen: with three jobs waiting, ProcessOne
    // sets jobEvent_ again after the first and second, and the fourth wait returns WAIT_OBJECT_0 +
    // 1 and ends the loop. A failed wait ends it too.
    while (::MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, 0) == WAIT_OBJECT_0) {
        self->queue_.ProcessOne(self->jobEvent_.get(), FailureLog{self->logger_.get()}, L"a job for the engine",
                                [self](HRESULT) noexcept { self->EndSetupAfterFailure(); });
    }
    // Settles what the loop left behind, for example after a failed wait. It precedes
    // CoUninitialize so that COM references dropped by cancelling go while the thread is still in
    // its apartment.
    self->queue_.CancelAll();
    ::CoUninitialize();
}

// A call into the engine threw, or the engine refused the start: the engine hears that the user interface failed,
// as from the user interface's own error handler, so that none of its waits is left without an answer.
void UIMTAThreadManager::EndSetupAfterFailure() noexcept {
    raii::ComPtr<IStandardUICallback> callback;
    {
        // Only the copy is made under the lock; the engine's calls below may take long, and
        // SetCallback or a post must not wait for them.
        raii::CriticalSectionLock lock(callbackLock_);
        callback = callback_;
    }
    if (!callback) return;
    const FailureLog log{logger_.get()};
    // Each call has its own barrier, so EndSetup still follows when OnUIError throws.
    Barrier(log, L"OnUIError", [&] { return callback->OnUIError(); });
    Barrier(log, L"EndSetup", [&] { return callback->EndSetup(END_REASON_FAILED_OR_CLOSED); });
}

template <typename Target>
HRESULT UIMTAThreadManager::Post(const Codes& codes, const raii::ComPtr<Target>& target,
                                 typename TargetJob<Target>::Work work) {
    // An empty target, such as a callback not yet set, gets the same code as a thread that is not
    // running.
    if (!started_ || !target) return codes.notReady;
    auto job = MakeTargetJob<Target>(target.get(), std::move(work));
    // A refused job stays in the local pointer and is deleted on return. The report is itself a
    // post: a refused LogHR tries LogHRMessage once, and if that is refused too, its code ends the
    // chain.
    if (!queue_.AddJob(job, 0, jobEvent_.get())) {
        // A refused log line is not reported through the log again: that report could be refused in turn.
        if (codes.notQueued != E_MTA_LOG_HR_MESSAGE_NOT_QUEUED) LogHRMessage(codes.notQueued, codes.notQueuedText);
        return codes.notQueued;
    }
    return S_OK;
}

HRESULT UIMTAThreadManager::PostLog(const Codes& codes, typename TargetJob<IStandardLogging>::Work work) {
    return Post(codes, logger_, std::move(work));
}

HRESULT UIMTAThreadManager::PostCallback(const Codes& codes, typename TargetJob<IStandardUICallback>::Work work) {
    raii::ComPtr<IStandardUICallback> callback;
    {
        raii::CriticalSectionLock lock(callbackLock_);
        // The job is bound to the callback current at this moment; a later SetCallback does not
        // redirect jobs already queued.
        callback = callback_;
    }
    return Post(codes, callback, std::move(work));
}

HRESULT UIMTAThreadManager::LogInfo(LPCWSTR text) {
    static const Codes codes{E_MTA_LOG_INFO_NOT_READY, E_MTA_LOG_INFO_NOT_QUEUED, L"Failed to add log info job"};
    // The log calls give their barrier an empty log, since reporting a failed log post would lead
    // back here. The text is copied because the job may run after the caller's buffer is gone.
    return Barrier(FailureLog{}, L"LogInfo", [&] {
        return PostLog(codes,
                       [text = std::wstring(fmt::Text(text))](IStandardLogging& log) { log.LogInfo(text.c_str()); });
    });
}

HRESULT UIMTAThreadManager::LogError(LPCWSTR text) {
    static const Codes codes{E_MTA_LOG_ERROR_NOT_READY, E_MTA_LOG_ERROR_NOT_QUEUED, L"Failed to add log error job"};
    return Barrier(FailureLog{}, L"LogError", [&] {
        return PostLog(codes,
                       [text = std::wstring(fmt::Text(text))](IStandardLogging& log) { log.LogError(text.c_str()); });
    });
}

HRESULT UIMTAThreadManager::LogHR(HRESULT hr) {
    static const Codes codes{E_MTA_LOG_HR_NOT_READY, E_MTA_LOG_HR_NOT_QUEUED, L"Failed to add log hr job"};
    return Barrier(FailureLog{}, L"LogHR",
                   [&] { return PostLog(codes, [hr](IStandardLogging& log) { log.LogHR(hr); }); });
}

HRESULT UIMTAThreadManager::LogHRMessage(HRESULT hr, LPCWSTR text) {
    static const Codes codes{E_MTA_LOG_HR_MESSAGE_NOT_READY, E_MTA_LOG_HR_MESSAGE_NOT_QUEUED,
                             L"Failed to add log hr message job"};
    return Barrier(FailureLog{}, L"LogHRMessage", [&] {
        return PostLog(codes, [hr, text = std::wstring(fmt::Text(text))](IStandardLogging& log) {
            log.LogHRMessage(hr, text.c_str());
        });
    });
}

HRESULT UIMTAThreadManager::StartSetup(IStandardUIData* startData, HWND window) {
    static const Codes codes{E_MTA_START_SETUP_NOT_READY, E_MTA_START_SETUP_NOT_QUEUED,
                             L"Failed to add start setup job"};
    // The job holds its own reference on the data until it runs. It captures this without one,
    // which holds because the final release joins the thread first.
    return Barrier(FailureLog{this}, L"StartSetup", [&] {
        return PostCallback(
            codes, [this, data = raii::ComPtr<IStandardUIData>(startData), window](IStandardUICallback& c) {
                // A start the engine refused leaves its thread waiting for one that never comes.
                const HRESULT hr = c.StartSetup(data.get(), window);
                // A refusal is a return value, not a throw, so ThreadProc's handler would not see
                // it; the same ending is called by hand. S_FALSE counts as accepted.
                if (FAILED(hr)) {
                    FailureLog{logger_.get()}.Failed(hr, L"Failed to start setup in the engine; setup ends");
                    EndSetupAfterFailure();
                }
            });
    });
}

HRESULT UIMTAThreadManager::EndSetup(int reason) {
    static const Codes codes{E_MTA_END_SETUP_NOT_READY, E_MTA_END_SETUP_NOT_QUEUED, L"Failed to add end setup job"};
    return Barrier(FailureLog{this}, L"EndSetup",
                   [&] { return PostCallback(codes, [reason](IStandardUICallback& c) { c.EndSetup(reason); }); });
}

HRESULT UIMTAThreadManager::RebootHandled(VARIANT_BOOL restartNow) {
    static const Codes codes{E_MTA_REBOOT_HANDLED_NOT_READY, E_MTA_REBOOT_HANDLED_NOT_QUEUED,
                             L"Failed to add reboot handled job"};
    return Barrier(FailureLog{this}, L"RebootHandled", [&] {
        return PostCallback(codes, [restartNow](IStandardUICallback& c) { c.RebootHandled(restartNow); });
    });
}

HRESULT UIMTAThreadManager::ErrorHandled() {
    static const Codes codes{E_MTA_ERROR_HANDLED_NOT_READY, E_MTA_ERROR_HANDLED_NOT_QUEUED,
                             L"Failed to add error handled job"};
    return Barrier(FailureLog{this}, L"ErrorHandled",
                   [&] { return PostCallback(codes, [](IStandardUICallback& c) { c.ErrorHandled(); }); });
}

HRESULT UIMTAThreadManager::CompleteHandled() {
    static const Codes codes{E_MTA_COMPLETE_HANDLED_NOT_READY, E_MTA_COMPLETE_HANDLED_NOT_QUEUED,
                             L"Failed to add complete handled job"};
    return Barrier(FailureLog{this}, L"CompleteHandled",
                   [&] { return PostCallback(codes, [](IStandardUICallback& c) { c.CompleteHandled(); }); });
}

// Queued like the other calls, whereas EndSetupAfterFailure calls the engine directly because it
// already runs on this thread.
HRESULT UIMTAThreadManager::OnUIError() {
    static const Codes codes{E_MTA_ON_UI_ERROR_NOT_READY, E_MTA_ON_UI_ERROR_NOT_QUEUED,
                             L"Failed to add on ui error job"};
    return Barrier(FailureLog{this}, L"OnUIError",
                   [&] { return PostCallback(codes, [](IStandardUICallback& c) { c.OnUIError(); }); });
}

HRESULT UIMTAThreadManager::SetPauseSetup(VARIANT_BOOL pause) {
    static const Codes codes{E_MTA_SET_PAUSE_NOT_READY, E_MTA_SET_PAUSE_NOT_QUEUED,
                             L"Failed to add set pause setup job"};
    return Barrier(FailureLog{this}, L"SetPauseSetup",
                   [&] { return PostCallback(codes, [pause](IStandardUICallback& c) { c.SetPauseSetup(pause); }); });
}
