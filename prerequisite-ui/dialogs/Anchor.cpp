/*
 * Counts live anchors under one lock and lets a single thread block until the count is zero. The
 * last destructor closes the gate itself before it signals, so no anchor can slip in between the
 * count reaching zero and the gate closing.
 */
#include "dialogs/Anchor.h"

#include <climits>

#include "common/Raii.h"

namespace {

struct AnchorState {
    raii::CriticalSection lock;
    int count = 0;
    bool finalized = false;
    HANDLE waiter = nullptr;  // owned by the waiting FinalizeAnchors
};

AnchorState& State() {
    static AnchorState state;
    return state;
}

}  // namespace

Anchor::Anchor() noexcept {
    AnchorState& state = State();
    raii::CriticalSectionLock lock(state.lock);
    if (state.count != INT_MAX) ++state.count;
}

Anchor::~Anchor() {
    AnchorState& state = State();
    raii::CriticalSectionLock lock(state.lock);
    const int before = state.count--;
    if (before == 1 && !state.finalized && state.waiter) {
        state.finalized = true;
        ::SetEvent(state.waiter);
    }
}

bool AnchorsFinalized() noexcept {
    AnchorState& state = State();
    raii::CriticalSectionLock lock(state.lock);
    return state.finalized;
}

HRESULT FinalizeAnchors() noexcept {
    AnchorState& state = State();
    raii::CriticalSectionLock lock(state.lock);
    if (state.finalized) return S_OK;
    if (state.waiter) return E_FAIL;
    if (state.count <= 0) {
        state.finalized = true;
        return S_OK;
    }
    raii::UniqueHandle waiter(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!waiter) return E_UNEXPECTED;
    state.waiter = waiter.get();
    // The lock must be free during the wait, or no destructor could enter to lower the count.
    state.lock.Leave();
    const DWORD wait = ::WaitForSingleObject(waiter.get(), INFINITE);
    // Taken again so that the guard's release is balanced and the event is closed only after the
    // signalling destructor has left the lock.
    state.lock.Enter();
    state.waiter = nullptr;
    if (wait == WAIT_OBJECT_0) return S_OK;
    return wait == WAIT_TIMEOUT ? S_FALSE : E_UNEXPECTED;
}
