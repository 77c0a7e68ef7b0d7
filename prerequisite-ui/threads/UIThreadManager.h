#pragma once
// The user-interface thread: owns every window and runs the IUIManager jobs that the engine's threads post.
// It pumps messages between jobs and does not initialize COM.
#include <memory>

#include "common/FailureLog.h"
#include "common/Raii.h"
#include "manager/IUIManager.h"
#include "process/PinnedThread.h"
#include "threads/SimpleJobQueue.h"

class UIThreadManager {
public:
    // Empty when out of memory or when an event cannot be made.
    static std::unique_ptr<UIThreadManager> Create(IStandardLogging* logger);
    ~UIThreadManager();  // stops and joins the thread; jobs left in the queue are cancelled

    UIThreadManager(const UIThreadManager&) = delete;
    UIThreadManager& operator=(const UIThreadManager&) = delete;

    // Starts the thread over the manager. S_FALSE when it runs already.
    HRESULT Start(IUIManager* manager);
    // Queues a job for the thread; on failure the job stays with the caller (and is deleted there).
    HRESULT AddJob(std::unique_ptr<ISimpleJob>& job);
    // Asks the thread to leave, joins it and lets the manager go.
    void Stop();

private:
    template <typename T, typename... Args>
    friend std::unique_ptr<T> raii::MakeUnique(Args&&...);
    explicit UIThreadManager(IStandardLogging* logger);
    static void ThreadProc(void* self);
    void PumpMessages();
    // A job or the message pump threw hr: the user interface ends setup as after any failure of its own.
    void EndSetupAfterThrow(HRESULT hr, const wchar_t* what) noexcept;

    PinnedThread thread_;
    SimpleJobQueue queue_;
    raii::UniqueHandle jobEvent_;
    raii::UniqueHandle quitEvent_;
    raii::ComPtr<IUIManager> manager_;
    FailureLog log_;
};
