#pragma once
// The multithreaded-apartment thread: the only way back into the engine. The user-interface thread sees it as
// IUIMTALogging and IUIMTACallback; each call queues a job that calls the engine's logger or callback here.
#include <atomic>
#include <string>

#include "common/ComObject.h"
#include "common/Raii.h"
#include "threads/IUIMTA.h"
#include "process/PinnedThread.h"
#include "threads/SimpleJobQueue.h"

class UIMTAThreadManager final : public ComObject<UIMTAThreadManager, IUIMTALogging, IID_IUIMTALogging,
                                                  ComInterface<IUIMTACallback, IID_IUIMTACallback>> {
public:
    // How the thread joins its apartment; tests give one that fails.
    using JoinApartment = HRESULT (*)();
    static HRESULT JoinMultithreadedApartment();

    // Empty when out of memory or when an event cannot be made.
    static raii::ComPtr<UIMTAThreadManager> Create(JoinApartment joinApartment = &JoinMultithreadedApartment);

    // Keeps the engine's logger and starts the thread; returns once the thread has joined the multithreaded
    // apartment. S_FALSE when the thread exists; the thread's failure to join the apartment is returned, and
    // then every later call answers its "not ready" code instead of queueing jobs nobody would run.
    HRESULT Initialize(IStandardLogging* logger);
    // Keeps the engine's callback (another one replaces it).
    HRESULT SetCallback(IStandardUICallback* callback);
    // Asks the thread to leave and joins it; run by the final release.
    void Stop();

    // IUIMTALogging
    HRESULT STDMETHODCALLTYPE LogInfo(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE LogError(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE LogHR(HRESULT hr) override;
    HRESULT STDMETHODCALLTYPE LogHRMessage(HRESULT hr, LPCWSTR text) override;

    // IUIMTACallback
    HRESULT STDMETHODCALLTYPE StartSetup(IStandardUIData* startData, HWND window) override;
    HRESULT STDMETHODCALLTYPE EndSetup(int reason) override;
    HRESULT STDMETHODCALLTYPE RebootHandled(VARIANT_BOOL restartNow) override;
    HRESULT STDMETHODCALLTYPE ErrorHandled() override;
    HRESULT STDMETHODCALLTYPE CompleteHandled() override;
    HRESULT STDMETHODCALLTYPE OnUIError() override;
    HRESULT STDMETHODCALLTYPE SetPauseSetup(VARIANT_BOOL pause) override;

    explicit UIMTAThreadManager(JoinApartment joinApartment);

private:
    friend ComObject;
    ~UIMTAThreadManager();
    void OnFinalRelease() { Stop(); }

    struct Codes {
        HRESULT notReady;
        HRESULT notQueued;
        const wchar_t* notQueuedText;
    };
    template <typename Target>
    HRESULT Post(const Codes& codes, const raii::ComPtr<Target>& target, typename TargetJob<Target>::Work work);
    HRESULT PostLog(const Codes& codes, typename TargetJob<IStandardLogging>::Work work);
    HRESULT PostCallback(const Codes& codes, typename TargetJob<IStandardUICallback>::Work work);
    static void ThreadProc(void* self);
    // A job threw: ends setup on the engine's side.
    void EndSetupAfterFailure() noexcept;

    raii::ComPtr<IStandardLogging> logger_;
    raii::CriticalSection callbackLock_;  // the engine's thread sets the callback while the UI thread posts
    raii::ComPtr<IStandardUICallback> callback_;
    std::atomic<bool> started_{false};
    PinnedThread thread_;
    SimpleJobQueue queue_;
    raii::UniqueHandle jobEvent_;
    raii::UniqueHandle quitEvent_;
    raii::UniqueHandle readyEvent_;
    JoinApartment joinApartment_;
    HRESULT apartmentResult_ = S_OK;  // written by the thread before it sets readyEvent_
};
