/*
 * Start packs the body, its context and a module reference into a heap block and hands it to the
 * new thread. The thread frees the block, runs the body and gives the reference back as it exits.
 */
#include "process/PinnedThread.h"

#include <new>

#include "common/Barrier.h"

namespace {

struct StartBlock {
    PinnedThread::Body body;
    void* context;
    HMODULE pin;
};

DWORD WINAPI ThreadStart(void* parameter) {
    // Copied to the stack and freed at once, because FreeLibraryAndExitThread does not return and
    // nothing after it could free the block.
    const StartBlock start = *static_cast<StartBlock*>(parameter);
    delete static_cast<StartBlock*>(parameter);
    // A body reports its own failures; this only makes sure the library is let go whatever it threw.
    Barrier(FailureLog{}, L"a pinned thread", [&] {
        start.body(start.context);
        return S_OK;
    });
    if (start.pin) ::FreeLibraryAndExitThread(start.pin, 0);
    return 0;
}
// A reference to the module that holds this code, taken for the thread's lifetime.
HMODULE PinOwnModule() noexcept {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThreadStart),
                              &module)) {
        return nullptr;
    }
    return module;
}

}  // namespace

HRESULT PinnedThread::Start(Body body, void* context) noexcept {
    auto* start = new (std::nothrow) StartBlock{body, context, PinOwnModule()};
    if (!start) return E_OUTOFMEMORY;
    DWORD id = 0;
    HANDLE thread = ::CreateThread(nullptr, 0, ThreadStart, start, 0, &id);
    if (!thread) {
        // No thread took the block over, so its reference and memory are released here.
        if (start->pin) ::FreeLibrary(start->pin);
        delete start;
        return E_OUTOFMEMORY;
    }
    thread_.reset(thread);
    threadId_ = id;
    return S_OK;
}

void PinnedThread::Join() noexcept {
    if (Joinable()) ::WaitForSingleObject(thread_.get(), INFINITE);
    Release();
}

bool PinnedThread::Join(DWORD timeoutMs) noexcept {
    if (!thread_) return true;
    // On the thread itself the wait is skipped, so true then means only that the thread object was
    // let go.
    if (Joinable() && ::WaitForSingleObject(thread_.get(), timeoutMs) != WAIT_OBJECT_0) return false;
    Release();
    return true;
}

void PinnedThread::Release() noexcept {
    thread_.reset();
    threadId_ = 0;
}
