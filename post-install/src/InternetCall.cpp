#include "InternetCall.h"

#include "common/Barrier.h"
#include "common/Raii.h"

#include <new>
#include <utility>

// Shared by the caller and the call's thread; the thread keeps it for as long as it runs.
struct InternetCall::State {
    Body body;
    Leftover leftover;
    Result result;
    raii::UniqueHandle ended{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Set once the caller has decided, after which `taken` is read by the thread.
    raii::UniqueHandle decided{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    bool taken = false;
};

InternetCall::~InternetCall() {
    if (!decided_) Decide(false);
}

DWORD InternetCall::Start(Body body, Leftover leftover) {
    auto state = std::make_shared<State>();
    if (!state->ended || !state->decided) return ::GetLastError();
    state->body = std::move(body);
    state->leftover = std::move(leftover);
    auto* held = new (std::nothrow) std::shared_ptr<State>(state);
    if (!held) return ERROR_NOT_ENOUGH_MEMORY;
    const raii::UniqueHandle thread{::CreateThread(nullptr, 0, Run, held, 0, nullptr)};
    if (!thread) {
        const DWORD error = ::GetLastError();
        delete held;
        return error;
    }
    state_ = std::move(state);
    decided_ = false;
    return ERROR_SUCCESS;
}

HANDLE InternetCall::Ended() const { return state_ ? state_->ended.get() : nullptr; }

InternetCall::Result InternetCall::Take() {
    Decide(true);
    return state_->result;
}

void InternetCall::GiveUp() {
    if (!decided_) Decide(false);
}

void InternetCall::Decide(bool taken) {
    state_->taken = taken;
    ::SetEvent(state_->decided.get());
    decided_ = true;
}

DWORD WINAPI InternetCall::Run(void* parameter) {
    const std::unique_ptr<std::shared_ptr<State>> held{static_cast<std::shared_ptr<State>*>(parameter)};
    State& state = **held;
    // Nothing the call's thread meets may end the process: a failure only ends this call.
    Barrier(
        FailureLog{}, L"a download call",
        [&] {
            state.body(&state.result);
            return S_OK;
        },
        [&](HRESULT hr) noexcept {
            state.result.succeeded = FALSE;
            state.result.error = HRESULT_CODE(hr);
            return hr;
        });
    ::SetEvent(state.ended.get());
    // The caller decides once it stops waiting, which it always does: it takes the result or gives it up.
    ::WaitForSingleObject(state.decided.get(), INFINITE);
    if (!state.taken && state.leftover) {
        Barrier(FailureLog{}, L"a download call's leftover", [&] {
            state.leftover(state.result);
            return S_OK;
        });
    }
    return 0;
}
