#pragma once
// Asks the bundle engine for elevation at the start of a run and watches WixBundleElevated on a worker thread;
// reports once through IActionCallback when the bundle is elevated (or the variable cannot be read).
#include <thread>

#include "IActionCallback.h"
#include "IStandardLogging.h"
#include "bundle/BootstrapperEngine.h"
#include "common/FailureLog.h"
#include "common/Raii.h"

// Reads WixBundleElevated; elevated is true exactly when the 64-bit value is 1.
HRESULT IsBundleElevated(IBootstrapperEngine* engine, bool* elevated);

class StandardElevationManager {
public:
    StandardElevationManager();
    ~StandardElevationManager();
    StandardElevationManager(const StandardElevationManager&) = delete;
    StandardElevationManager& operator=(const StandardElevationManager&) = delete;

    HRESULT Initialize(IBootstrapperEngine* engine, IStandardLogging* logging, IActionCallback* callback);
    // Stops and joins the worker and drops the engine, logging and callback references, which breaks the
    // reference cycle with the application that owns this manager.
    void Uninitialize();

    HRESULT Elevate();
    void RequestStop();
    bool IsRunning();

    static constexpr DWORD kPollIntervalMs = 1000;

private:
    void WorkerLoop();
    void StopAndJoinWorker();

    std::thread worker_;
    bool initialized_ = false;
    bool running_ = false;
    raii::CriticalSection lock_;
    FailureLog log_;
    raii::ComPtr<IBootstrapperEngine> engine_;
    raii::ComPtr<IActionCallback> callback_;
    bool stopRequested_ = false;
    int actionId_ = 0;
    raii::UniqueHandle stopEvent_;  // wakes a sleeping worker at once when a stop is requested
};
