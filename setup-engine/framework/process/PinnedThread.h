#pragma once
// A thread that keeps the module holding its code loaded until the thread has ended (it leaves with
// FreeLibraryAndExitThread). The library therefore cannot be unloaded under one of its running threads, and nobody
// has to join a thread under the loader lock (where the join could never end: a thread needs that lock to exit).
// A thread is never ended by force: it may hold a lock of the C runtime, the heap or another library, which would
// then stay held for ever. An owner that cannot wait longer lets the thread go (Release): it runs on to its end and
// only then lets its library go.
#include <windows.h>

#include "common/Raii.h"

class PinnedThread {
public:
    using Body = void (*)(void* context);

    PinnedThread() = default;
    PinnedThread(const PinnedThread&) = delete;
    PinnedThread& operator=(const PinnedThread&) = delete;
    ~PinnedThread() { Join(); }

    // Starts body(context) on a new thread. E_OUTOFMEMORY when the thread cannot be made.
    HRESULT Start(Body body, void* context) noexcept;

    bool Exists() const noexcept { return static_cast<bool>(thread_); }
    // Joinable: started and not the calling thread itself.
    bool Joinable() const noexcept { return thread_ && ::GetCurrentThreadId() != threadId_; }
    // Waits for the thread's end (no time-out) and lets the thread object go. From the thread itself it only lets
    // go, since the thread cannot wait for itself.
    void Join() noexcept;
    // The same with a time-out: false when the thread is still running (it stays this object's).
    bool Join(DWORD timeoutMs) noexcept;
    // Lets the thread object go without waiting (the thread runs on to its end).
    void Release() noexcept;

private:
    raii::UniqueHandle thread_;
    DWORD threadId_ = 0;
};
