/*
 * Owns the modeless setup dialog and carries the base class's state, status and progress over to
 * it. ShowSetupDialog creates the dialog, FinishSetupDialog gives it the final state and destroys
 * its window, and OnShutdown releases the object. Between those last two steps the object outlives
 * its window.
 */
#include "manager/UIManager.h"

#include <commctrl.h>

#include "PrimwickErrors.h"

using namespace primwick_errors;

UIManager::UIManager() = default;
UIManager::~UIManager() = default;

HRESULT UIManager::OnProgressChange(int percent) {
    if (!initialized_) {
        HandleUIError(E_ON_PROGRESS_NOT_READY, L"OnProgressChange Invalid Member Data");
        return E_ON_PROGRESS_NOT_READY;
    }
    if (setupDialog_) setupDialog_->SetProgress(percent);
    return S_OK;
}

HRESULT UIManager::OnShutdown() {
    // The window goes first, while its dialog object still exists. The base call comes last
    // because it wakes the thread waiting for the user interface to close.
    EndSetupUI();
    setupDialog_.reset();
    return UIManagerBase::OnShutdown();
}

HRESULT UIManager::ShowSetupDialog(SetupAction setupAction) {
    if (setupDialog_) return S_OK;
    auto dialog = raii::MakeUnique<SetupDlg>();
    if (!dialog) {
        HandleUIError(E_OUTOFMEMORY, L"Failed to allocate setup dialog");
        return E_OUTOFMEMORY;
    }
    HRESULT hr = dialog->Initialize(productName_, callback_.get(), log_, this, setupAction);
    if (FAILED(hr)) {
        HandleUIError(hr, L"Failed to Initialize setup dialog");
        return hr;
    }

    // The progress bar's window class has to be registered before a dialog containing one can be
    // created.
    const INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    if (!dialog->Create()) {
        // Finalized anchors are an expected refusal, so this returns S_FALSE and does not end
        // setup through HandleUIError.
        if (AnchorsFinalized()) {
            log_.Error(L"Setup Dialog not shown because anchors are finalized");
            return S_FALSE;
        }
        HandleUIError(E_SETUP_DIALOG_NOT_CREATED, L"Failed to create setup dialog");
        return E_SETUP_DIALOG_NOT_CREATED;
    }
    dialog->Center();
    ::ShowWindow(dialog->Window(), SW_SHOW);
    // Stored only after creation succeeded; on the earlier returns the local pointer frees the
    // dialog and setupDialog_ stays null.
    setupDialog_ = std::move(dialog);
    return S_OK;
}

HRESULT UIManager::FinishSetupDialog() {
    if (setupDialog_) setupDialog_->Finish(state_);
    return EndSetupUI();
}

HRESULT UIManager::GetSetupDialogHwnd(HWND* window) {
    *window = setupDialog_ ? setupDialog_->Window() : nullptr;
    return *window ? S_OK : S_FALSE;
}

HRESULT UIManager::SetStatusText(const std::wstring& text) {
    if (!setupDialog_) return S_FALSE;
    setupDialog_->SetStatus(text);
    return S_OK;
}

// Logs its failures directly: HandleUIError calls this method as its last resort, so reporting
// through it would recurse.
HRESULT UIManager::EndSetupUI() {
    if (!initialized_)
        return log_.Failed(E_END_SETUP_UI_NOT_INITIALIZED, L"UIManager not initialized. EndSetupUI failed.");
    if (!setupDialog_) return S_OK;
    const HWND window = setupDialog_->Window();
    if (!window || !::IsWindow(window)) return S_FALSE;
    if (!::DestroyWindow(window)) return log_.Failed(E_SETUP_DIALOG_NOT_DESTROYED, L"Failed to destroy setup dialog");
    return S_OK;
}
