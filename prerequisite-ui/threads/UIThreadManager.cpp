#include "threads/UIThreadManager.h"

#include "PrimwickErrors.h"

using namespace primwick_errors;

UIThreadManager::UIThreadManager(IStandardLogging* logger)
    : jobEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      quitEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      log_(logger) {}

std::unique_ptr<UIThreadManager> UIThreadManager::Create(IStandardLogging* logger) {
    auto manager = raii::MakeUnique<UIThreadManager>(logger);
    if (!manager || !manager->jobEvent_ || !manager->quitEvent_ || !manager->queue_.IsValid()) return nullptr;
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

void UIThreadManager::ThreadProc(void* context) {
    auto* self = static_cast<UIThreadManager*>(context);
    const HANDLE events[] = {self->jobEvent_.get(), self->quitEvent_.get()};
    for (;;) {
        const DWORD wait = ::MsgWaitForMultipleObjects(2, events, FALSE, INFINITE, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            self->queue_.ProcessOne(self->jobEvent_.get());
        } else if (wait == WAIT_OBJECT_0 + 2) {
            self->PumpMessages();
        } else {
            break;  // quit, or a failed wait
        }
    }
    self->queue_.CancelAll();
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
