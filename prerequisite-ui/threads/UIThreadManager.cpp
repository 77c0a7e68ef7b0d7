#include "threads/UIThreadManager.h"

#include "PrimwickErrors.h"
#include "common/Barrier.h"

using namespace primwick_errors;

UIThreadManager::UIThreadManager(IStandardLogging* logger)
    : jobEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      quitEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      log_(logger) {}

std::unique_ptr<UIThreadManager> UIThreadManager::Create(IStandardLogging* logger) {
    auto manager = raii::MakeUnique<UIThreadManager>(logger);
    if (!manager || !manager->jobEvent_ || !manager->quitEvent_) return nullptr;
    return manager;
}

UIThreadManager::~UIThreadManager() { Stop(); }

HRESULT UIThreadManager::Start(IUIManager* manager) {
    if (!manager) return E_INVALIDARG;
    if (thread_.Exists()) {
        log_.Info(L"Thread already created in UIThreadManager");
        return S_FALSE;
    }
    manager_ = raii::ComPtr<IUIManager>(manager);
    const HRESULT hr = thread_.Start(&UIThreadManager::ThreadProc, this);
    if (FAILED(hr)) manager_.reset();
    return hr;
}

HRESULT UIThreadManager::AddJob(std::unique_ptr<ISimpleJob>& job) {
    if (!job) return E_INVALIDARG;
    if (!queue_.AddJob(job, 0, jobEvent_.get())) {
        log_.Error(L"Failed to add job in UIThreadManager");
        return E_UI_THREAD_ADD_JOB;
    }
    return S_OK;
}

void UIThreadManager::Stop() {
    ::SetEvent(quitEvent_.get());
    if (thread_.Joinable()) thread_.Join();
    manager_.reset();
}

// What a job or the message pump throws ends setup (the user interface reports its failure), but the thread goes
// on: the shut-down's jobs and the quit must still reach it.
void UIThreadManager::ThreadProc(void* context) {
    auto* self = static_cast<UIThreadManager*>(context);
    const HANDLE events[] = {self->jobEvent_.get(), self->quitEvent_.get()};
    for (;;) {
        const DWORD wait = ::MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            self->queue_.ProcessOne(
                self->jobEvent_.get(), FailureLog{}, L"a user-interface job",
                [self](HRESULT hr) noexcept { self->EndSetupAfterThrow(hr, L"a user-interface job"); });
        } else if (wait == WAIT_OBJECT_0 + 2) {
            Barrier(
                FailureLog{}, L"the user-interface thread's messages", [self] { self->PumpMessages(); },
                [self](HRESULT hr) noexcept { self->EndSetupAfterThrow(hr, L"the user-interface thread's messages"); });
        } else {
            break;  // quit, or a failed wait
        }
    }
    self->queue_.CancelAll();
}

// Called while the exception is handled. This thread logs only through the user-interface manager, whose error
// handler also ends setup; it may throw in turn, and then the line is lost.
void UIThreadManager::EndSetupAfterThrow(HRESULT hr, const wchar_t* what) noexcept {
    wchar_t line[512];
    barrier::DescribeCurrentException(what, line);
    Barrier(FailureLog{}, what, [&] {
        raii::ComPtr<IErrorHandler> handler;
        if (manager_ && SUCCEEDED(manager_->QueryInterface(IID_IErrorHandler, handler.put_void())))
            handler->HandleUIError(hr, line);
        return S_OK;
    });
}

void UIThreadManager::PumpMessages() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        const HWND setupDialog = manager_->GetSetupDlgHwnd();
        if (setupDialog && ::IsDialogMessageW(setupDialog, &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}
