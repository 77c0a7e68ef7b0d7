/*
 * Fills and closes the modal message dialogs. Both answers of the Yes/No prompt close it with 0,
 * so the choice is read from Yes() and not from the dialog's result. The error and help dialogs
 * reuse the OK dialog: they name a text control and store a text, which OnInitDialog writes, so
 * the text has to be set before the dialog is shown.
 */
#include "dialogs/MessageDlgs.h"

#include "dialogs/DialogIds.h"
#include "dialogs/HelpTexts.h"
#include "manager/Localize.h"

using namespace dialog_ids;

bool YesNoDlg::OnInitDialog() {
    Center();
    ::SetWindowTextW(window_, title_.c_str());
    SetItemText(kYesButton, Localize(L"ButtonText", L"Yes"));
    SetItemText(kNoButton, Localize(L"ButtonText", L"No"));
    return true;
}

bool YesNoDlg::OnClicked(int button) {
    if (button != kYesButton && button != kNoButton) return false;
    yes_ = button == kYesButton;
    Close(0);
    return true;
}

// The close box counts as No, the same as the value before any click.
bool YesNoDlg::OnClose() {
    yes_ = false;
    Close(0);
    return true;
}

bool OkDlg::OnInitDialog() {
    Center();
    ::SetWindowTextW(window_, title_.c_str());
    SetItemText(IDOK, Localize(L"ButtonText", L"OK"));
    if (textControl_) SetItemText(textControl_, text_);
    // The focus goes to OK, so that a long text shows from its top and is not selected.
    ::SetFocus(::GetDlgItem(window_, IDOK));
    // False keeps Windows from moving the focus to its own default control.
    return false;
}

bool OkDlg::OnClicked(int button) {
    if (button != IDOK) return false;
    Close(0);
    return true;
}

bool OkDlg::OnClose() {
    Close(0);
    return true;
}

ErrorDlg::ErrorDlg(std::wstring title) : OkDlg(std::move(title), kErrorDialog) { textControl_ = kErrorText; }

HRESULT ErrorDlg::Initialize(const std::wstring& text, const FailureLog& log) {
    text_ = text;
    textLog_ = log;
    LogFailuresTo(log);
    return S_OK;
}

HelpDlg::HelpDlg(std::wstring title) : OkDlg(std::move(title), kHelpDialog) { textControl_ = kHelpText; }

HRESULT HelpDlg::InitHelp(const FailureLog& log, bool layoutSwitch) {
    textLog_ = log;
    LogFailuresTo(log);
    text_ = BuildHelpText(layoutSwitch);
    return S_OK;
}

HRESULT HelpDlg::InitMoreHelp(const FailureLog& log, bool sharedUninstallSwitch, bool silentTypesSwitch) {
    textLog_ = log;
    LogFailuresTo(log);
    text_ = BuildMoreHelpText(sharedUninstallSwitch, silentTypesSwitch);
    return S_OK;
}
