/*
 * Offers the prerequisite install and then shows its progress. Initialize must succeed before the
 * window is created, because OnInitDialog uses the names and the error handler stored there.
 * Install and Cancel go to the engine through callback_, while progress and status come in through
 * setters that also keep the values, so they may arrive before the window exists. cancelAllowed_
 * and cancelling_ decide whether the cancel prompt may appear; finished_ lets the close box
 * destroy the window.
 */
#include "dialogs/SetupDlg.h"

#include <commctrl.h>

#include "IStandardUICallback.h"
#include "PrimwickErrors.h"
#include "common/Barrier.h"
#include "common/ComObject.h"
#include "dialogs/DialogIds.h"
#include "dialogs/MessageDlgs.h"
#include "manager/Localize.h"
#include "manager/TextFormat.h"
#include "ui/StandardUIData.h"

using namespace dialog_ids;
using namespace primwick_errors;

namespace {
constexpr int kSetupTextMaxLength = 500;
}  // namespace

SetupDlg::SetupDlg() noexcept : BaseDlg(kSetupDialog) {}

HRESULT SetupDlg::Initialize(const std::wstring& productName, IUIMTACallback* callback, const FailureLog& log,
                             IErrorHandler* errorHandler, SetupAction setupAction) {
    // The checks come before the first store, so a rejected call leaves the dialog unchanged.
    if (!callback || !log || !errorHandler) return E_INVALIDARG;
    if (setupAction != SETUP_ACTION_INSTALL) {
        log.Error(L"Prereq UI given unsupported Setup Action Value: %d", static_cast<int>(setupAction));
        return E_UNSUPPORTED_SETUP_ACTION;
    }
    productName_ = productName;
    callback_ = raii::ComPtr<IUIMTACallback>(callback);
    log_ = log;
    LogFailuresTo(log);
    errorHandler_ = errorHandler;
    prerequisiteName_ = L"Microsoft .NET Framework";
    cancelAllowed_ = true;
    return S_OK;
}

bool SetupDlg::OnClicked(int button) {
    if (button == kInstallButton) {
        OnInstall();
        return true;
    }
    if (button == kCancelButton) {
        PromptCancel();
        // After a No, cancelling_ is still false and the button stays usable for another try.
        if (cancelling_) ::EnableWindow(::GetDlgItem(window_, kCancelButton), FALSE);
        return true;
    }
    return false;
}

bool SetupDlg::OnClose() {
    if (finished_) {
        ::DestroyWindow(window_);
    } else {
        // While the install runs this returns at once, since OnInstall has cleared cancelAllowed_,
        // and the window stays open.
        PromptCancel();
    }
    return true;
}

void SetupDlg::OnMessageThrew(HRESULT hr) noexcept {
    // This method is noexcept, so an exception leaving the error handler would end the process;
    // the barrier stops it here.
    Barrier(log_, L"ending setup after a dialog message", [&] {
        if (errorHandler_) errorHandler_->HandleUIError(hr, L"Failed to handle a message of the setup dialog");
        return S_OK;
    });
    BaseDlg::OnMessageThrew(hr);  // the window may be gone already
}

bool SetupDlg::OnInitDialog() {
    ::SetWindowTextW(window_, FormatText(Localize(L"ProductSetupTitle", L"%s Install"), {prerequisiteName_}).c_str());

    const HWND textControl = ::GetDlgItem(window_, kSetupText);
    // GetWindowTextW counts the terminator in its limit: with 500 it copies at most 499 characters
    // and cuts the rest.
    wchar_t text[kSetupTextMaxLength + 1] = {};
    if (!textControl) {
        log_.Error(L"Failed to retrieve setup dialog text control");
        errorHandler_->HandleUIError(E_UNEXPECTED, nullptr);
        return true;
    }
    // The control's own text serves as the format, filled with the product name first and the
    // prerequisite second. An empty text also returns 0 and so counts as a failure.
    if (!::GetWindowTextW(textControl, text, kSetupTextMaxLength)) {
        log_.Error(L"Failed to retrieve setup dialog text");
        errorHandler_->HandleUIError(E_UNEXPECTED, nullptr);
        return true;
    }
    ::SetWindowTextW(textControl, FormatText(text, {productName_, prerequisiteName_}).c_str());

    SetItemText(kInstallButton, Localize(L"SetupAction", L"Install"));
    SetItemText(kCancelButton, Localize(L"Cancel", L"Cancel"));
    ShowStatusAndProgress();
    return true;
}

void SetupDlg::OnInstall() {
    auto data = MakeComObject<StandardUIData>();
    if (!data) {
        errorHandler_->HandleUIError(E_UNEXPECTED, L"Failed to created data object");
        return;
    }
    data->SetSetupAction(SETUP_ACTION_INSTALL);
    const HRESULT hr = callback_->StartSetup(data.get(), window_);
    if (FAILED(hr)) log_.Tolerated(hr, L"Failed to make callback: %ls", L"StartSetup");

    ::EnableWindow(::GetDlgItem(window_, kInstallButton), FALSE);
    ::EnableWindow(::GetDlgItem(window_, kCancelButton), FALSE);
    cancelAllowed_ = false;
    SetItemText(kSetupText,
                FormatText(Localize(L"PerformingTextFormat", L"Performing %s Install."), {prerequisiteName_}));
    ::ShowWindow(::GetDlgItem(window_, kStatusLine), SW_SHOW);
    ::ShowWindow(::GetDlgItem(window_, kProgressBar), SW_SHOW);
}

void SetupDlg::PromptCancel() {
    if (cancelling_ || !cancelAllowed_) return;
    YesNoDlg prompt(kCancelPrompt, FormatText(Localize(L"CancelTitleFormat", L"%s Setup Cancel"), {prerequisiteName_}));
    prompt.LogFailuresTo(log_);
    // The two SetPauseSetup calls belong together: a return added between them would leave setup
    // paused.
    callback_->SetPauseSetup(1);
    const INT_PTR result = prompt.DoModal(window_);
    callback_->SetPauseSetup(0);

    // DoModal's result only tells whether the prompt was shown; the answer itself is in Yes().
    bool cancel = prompt.Yes();
    if (result == -1) {
        cancel = true;  // a prompt that cannot be shown cancels
        if (AnchorsFinalized()) log_.Error(L"Cancel Prompt not shown because anchors are finalized");
    }
    if (!cancel) return;
    const HRESULT hr = callback_->EndSetup(END_REASON_CANCELLED);
    if (FAILED(hr)) log_.Tolerated(hr, L"Failed to make callback: %ls", L"EndSetup");
    // Set whatever EndSetup answered, so the prompt does not come up a second time.
    cancelling_ = true;
    SetStatus(Localize(L"Cancelling", L"Cancelling..."));
}

void SetupDlg::SetProgress(int percent) {
    progress_ = percent;
    if (!window_) return;
    const HWND bar = ::GetDlgItem(window_, kProgressBar);
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    ::UpdateWindow(bar);
}

void SetupDlg::SetStatus(const std::wstring& text) {
    statusText_ = text;
    if (!window_) return;
    // With the default text, "Cancelling..." is shown as "Status: Cancelling...". statusText_
    // keeps the bare text, so showing it again does not add the prefix twice.
    SetItemText(kStatusLine, ReplaceFirst(Localize(nullptr, L"Status: {0}"), L"{0}", text));
    ::UpdateWindow(::GetDlgItem(window_, kStatusLine));
}

void SetupDlg::Finish(int finalState) {
    finished_ = true;
    finalState_ = finalState;
    SetProgress(100);
}

// Replays what the setters stored while there was no window; OnInitDialog calls it once the
// controls exist.
void SetupDlg::ShowStatusAndProgress() {
    SetStatus(statusText_);
    SetProgress(progress_);
}
