#include "dialogs/MessageDlgs.h"

#include "dialogs/DialogIds.h"
#include "dialogs/HelpTexts.h"
#include "manager/Localize.h"

using namespace dialog_ids;

INT_PTR YesNoDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog();
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(wParam) != BN_CLICKED) break;
            if (LOWORD(wParam) == kYesButton || LOWORD(wParam) == kNoButton) {
                yes_ = LOWORD(wParam) == kYesButton;
                Close(0);
                return TRUE;
            }
            break;
        case WM_CLOSE:
            yes_ = false;
            Close(0);
            return TRUE;
        default:
            break;
    }
    return BaseDlg::HandleMessage(message, wParam, lParam);
}

void YesNoDlg::OnInitDialog() {
    Center();
    ::SetWindowTextW(window_, title_.c_str());
    SetItemText(kYesButton, Localize(L"ButtonText", L"Yes"));
    SetItemText(kNoButton, Localize(L"ButtonText", L"No"));
}

INT_PTR OkDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            Center();
            ::SetWindowTextW(window_, title_.c_str());
            SetItemText(IDOK, Localize(L"ButtonText", L"OK"));
            if (textControl_) SetItemText(textControl_, text_);
            // The focus goes to OK, so that a long text shows from its top and is not selected.
            ::SetFocus(::GetDlgItem(window_, IDOK));
            return FALSE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK && HIWORD(wParam) == BN_CLICKED) {
                Close(0);
                return TRUE;
            }
            break;
        case WM_CLOSE:
            Close(0);
            return TRUE;
        default:
            break;
    }
    return BaseDlg::HandleMessage(message, wParam, lParam);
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
