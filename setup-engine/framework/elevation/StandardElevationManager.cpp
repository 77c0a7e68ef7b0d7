#include "elevation/StandardElevationManager.h"

#include <memory>
#include <new>
#include <utility>

#include "BundleVariables.h"
#include "common/Barrier.h"
#include "common/FailureLog.h"
#include "errors/FrameworkErrors.h"

HRESULT IsBundleElevated(IBootstrapperEngine* engine, bool* elevated) {
    if (!engine || !elevated) return E_INVALIDARG;
    LONGLONG value = 0;
    const HRESULT hr = engine->GetVariableNumeric(bundle_variables::kWixBundleElevated, &value);
    if (FAILED(hr)) return hr;
    *elevated = (value == 1);
    return S_OK;
}

struct StandardElevationManager::WorkerStart {
    StandardElevationManager* manager;
    raii::ComPtr<IActionCallback> callback;
    FailureLog log;
};

StandardElevationManager::~StandardElevationManager() { Uninitialize(); }

HRESULT StandardElevationManager::Initialize(IBootstrapperEngine* engine, IStandardLogging* logging,
                                             IActionCallback* callback) {
    if (!engine || !callback) return E_INVALIDARG;
    if (!stopEvent_) {
        // Without it the worker's wait between two looks would return at once and spin.
        stopEvent_.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!stopEvent_) return HRESULT_FROM_WIN32(::GetLastError());
    }
    raii::CriticalSectionLock guard(lock_);
    engine_ = raii::ComPtr<IBootstrapperEngine>(engine);
    log_ = FailureLog{logging};
    callback_ = callback;
    actionId_ = ACTION_ID_ELEVATE_AT_STARTUP;
    initialized_ = true;
    return S_OK;
}

void StandardElevationManager::Uninitialize() {
    StopAndJoinWorker();
    raii::ComPtr<IBootstrapperEngine> engine;
    FailureLog log;
    {
        raii::CriticalSectionLock guard(lock_);
        initialized_ = false;
        engine.swap(engine_);
        std::swap(log, log_);
        callback_ = nullptr;
    }
}

HRESULT StandardElevationManager::Elevate() {
    raii::ComPtr<IBootstrapperEngine> engine;
    FailureLog log;
    raii::ComPtr<IActionCallback> callback;
    {
        raii::CriticalSectionLock guard(lock_);
        if (initialized_) {
            engine = engine_;
            callback = raii::ComPtr<IActionCallback>(callback_);
        }
        log = log_;
    }
    if (!engine)
        return log.Failed(framework_errors::E_ELEVATION_NOT_INITIALIZED,
                          L"Function called in Elevation Manager for initialized");

    bool elevated = false;
    HRESULT hr = IsBundleElevated(engine.get(), &elevated);
    if (FAILED(hr)) return log.Failed(hr, L"Failed to determine if setup was already elevated");
    if (elevated) return S_FALSE;

    hr = engine->Elevate(nullptr);
    if (FAILED(hr)) return log.Failed(hr, L"The elevate function in the engine failed.");

    StopAndJoinWorker();
    {
        // Running from here on: the engine may report a declined prompt before the new thread is scheduled,
        // and the application only cancels while the watcher counts as running.
        raii::CriticalSectionLock guard(lock_);
        stopRequested_ = false;
        reportClaimed_ = false;
        running_ = true;
        ::ResetEvent(stopEvent_.get());
    }
    // The worker's counted reference keeps the owner alive until the last touch of this manager is done.
    auto* start = new (std::nothrow) WorkerStart{this, callback, log};
    if (!start || FAILED(worker_.Start(&StandardElevationManager::WorkerMain, start))) {
        delete start;
        // The run goes on without the watcher (and detects at once).
        {
            raii::CriticalSectionLock guard(lock_);
            running_ = false;
        }
        log.Error(L"Failed to create elevate thread");
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void StandardElevationManager::WorkerMain(void* parameter) {
    std::unique_ptr<WorkerStart> start{static_cast<WorkerStart*>(parameter)};
    StandardElevationManager* const manager = start->manager;
    const HRESULT hr = Barrier(start->log, L"the elevation watcher", [&] {
        manager->WorkerLoop(start->callback.get());
        return S_OK;
    });
    if (FAILED(hr)) manager->ReportThrown(start->callback.get(), hr, start->log);
    start.reset();  // may destroy the owner and this manager: nothing of them is touched after it
}

bool StandardElevationManager::RequestStop() {
    raii::CriticalSectionLock guard(lock_);
    stopRequested_ = true;
    if (stopEvent_) ::SetEvent(stopEvent_.get());
    return !reportClaimed_;
}

bool StandardElevationManager::IsRunning() {
    raii::CriticalSectionLock guard(lock_);
    return running_;
}

void StandardElevationManager::StopAndJoinWorker() {
    if (!worker_.Exists()) return;
    RequestStop();
    // Asked from the worker's own report, this only lets the thread go: it ends on its own right after.
    worker_.Join();
}

void StandardElevationManager::WorkerLoop(IActionCallback* callback) {
    raii::ComPtr<IBootstrapperEngine> engine;
    FailureLog log;
    int actionId = 0;
    {
        raii::CriticalSectionLock guard(lock_);
        engine = engine_;
        log = log_;
        actionId = actionId_;
    }
    while (engine) {
        {
            raii::CriticalSectionLock guard(lock_);
            if (stopRequested_) break;
        }
        bool elevated = false;
        const HRESULT hr = IsBundleElevated(engine.get(), &elevated);
        if (SUCCEEDED(hr) && !elevated) {
            ::WaitForSingleObject(stopEvent_.get(), pollIntervalMs_);
            continue;
        }
        if (FAILED(hr)) log.Failed(hr, L"Failed to determine if setup is elevated");
        {
            // One outcome per request: either a stop came first, or the report goes out and a later stop
            // learns that it came too late. Nothing that can throw lies between the claim and the report.
            raii::CriticalSectionLock guard(lock_);
            if (stopRequested_) break;
            reportClaimed_ = true;
        }
        if (FAILED(hr)) {
            const HRESULT hrCall = callback->ActionComplete(actionId, hr);
            if (FAILED(hrCall)) log.Tolerated(hrCall, L"Failed to call action complete on setup elevated failure");
        } else {
            const HRESULT hrCall = callback->ActionComplete(actionId, S_OK);
            if (FAILED(hrCall)) log.Tolerated(hrCall, L"Failed to call action complete on setup elevated success");
        }
        break;
    }
    raii::CriticalSectionLock guard(lock_);
    running_ = false;
}

// A watch that threw reports what it threw, unless it was stopped or its report went out already: the run waits for
// a report, and ActionComplete ends the run with the failure.
void StandardElevationManager::ReportThrown(IActionCallback* callback, HRESULT hr, const FailureLog& log) noexcept {
    int actionId = 0;
    bool report = false;
    {
        raii::CriticalSectionLock guard(lock_);
        report = !stopRequested_ && !reportClaimed_;
        reportClaimed_ = reportClaimed_ || report;
        actionId = actionId_;
    }
    if (report) Barrier(log, L"ActionComplete", [&] { return callback->ActionComplete(actionId, hr); });
    raii::CriticalSectionLock guard(lock_);
    running_ = false;
}
