#pragma once
// Asks the bundle engine for elevation at the start of a run and watches WixBundleElevated on a worker thread;
// reports once through IActionCallback when the bundle is elevated (or the variable cannot be read).
//
// The manager belongs to the object that implements the callback, so it keeps only a plain pointer to it; the
// worker holds the one counted reference while it runs. An owner released without a run therefore goes at once,
// and one whose watcher still runs goes when the watcher ends. The worker is a PinnedThread: a watcher let go from
// its own report keeps the library loaded until it has left it.
#include "IActionCallback.h"
#include "IStandardLogging.h"
#include "bundle/BootstrapperEngine.h"
#include "common/FailureLog.h"
#include "common/Raii.h"
#include "process/PinnedThread.h"

// Reads WixBundleElevated; elevated is true exactly when the 64-bit value is 1.
HRESULT IsBundleElevated(IBootstrapperEngine* engine, bool* elevated);

class StandardElevationManager {
public:
    static constexpr DWORD kPollIntervalMs = 1000;

    // pollIntervalMs: the time between two looks at WixBundleElevated.
    explicit StandardElevationManager(DWORD pollIntervalMs = kPollIntervalMs) : pollIntervalMs_(pollIntervalMs) {}
    ~StandardElevationManager();
    StandardElevationManager(const StandardElevationManager&) = delete;
    StandardElevationManager& operator=(const StandardElevationManager&) = delete;

    // callback: the owner's own interface, not counted here (see above). Fails when the worker's wake-up event
    // cannot be made.
    HRESULT Initialize(IBootstrapperEngine* engine, IStandardLogging* logging, IActionCallback* callback);
    // Stops and joins the worker and drops the engine and logging references.
    void Uninitialize();

    HRESULT Elevate();
    // Tells the worker to end without reporting. True when no report of the last request went or will go out;
    // false when the worker had already decided to report (its report then moves the run on).
    bool RequestStop();
    bool IsRunning();

private:
    struct WorkerStart;
    static void WorkerMain(void* start);
    void WorkerLoop(IActionCallback* callback);
    void ReportThrown(IActionCallback* callback, HRESULT hr, const FailureLog& log) noexcept;
    void StopAndJoinWorker();

    PinnedThread worker_;
    bool initialized_ = false;
    bool running_ = false;
    raii::CriticalSection lock_;
    FailureLog log_;
    raii::ComPtr<IBootstrapperEngine> engine_;
    IActionCallback* callback_ = nullptr;
    bool stopRequested_ = false;
    bool reportClaimed_ = false;  // the last request's worker decided to report; a stop can no longer prevent it
    int actionId_ = 0;
    const DWORD pollIntervalMs_;
    raii::UniqueHandle stopEvent_;  // wakes a sleeping worker at once when a stop is requested
};
