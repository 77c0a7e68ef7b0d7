#pragma once
// The modal dialogs: the Yes/No prompt (cancel and restart), the information dialog with OK, and the error and
// help dialogs that add a text to it.
#include <string>

#include "dialogs/BaseDlg.h"

class YesNoDlg : public BaseDlg {
public:
    // templateId: the cancel prompt (128) or the restart prompt (129).
    YesNoDlg(WORD templateId, std::wstring title) : BaseDlg(templateId), title_(std::move(title)) {}
    bool Yes() const noexcept { return yes_; }

protected:
    bool OnInitDialog() override;
    bool OnClicked(int button) override;
    bool OnClose() override;

private:
    std::wstring title_;
    bool yes_ = false;
};

class OkDlg : public BaseDlg {
public:
    explicit OkDlg(std::wstring title, WORD templateId = 130) : BaseDlg(templateId), title_(std::move(title)) {}

protected:
    bool OnInitDialog() override;
    bool OnClicked(int button) override;
    bool OnClose() override;
    // The text and its control, for the dialogs that show one, and the logger handed over with the text (kept
    // apart from the base's: these dialogs log no activation lines).
    std::wstring text_;
    int textControl_ = 0;
    FailureLog textLog_;

private:
    std::wstring title_;
};

class ErrorDlg : public OkDlg {
public:
    explicit ErrorDlg(std::wstring title);
    HRESULT Initialize(const std::wstring& text, const FailureLog& log);
};

class HelpDlg : public OkDlg {
public:
    explicit HelpDlg(std::wstring title);
    // The help of setup action 6; the /Layout paragraph only with its switch.
    HRESULT InitHelp(const FailureLog& log, bool layoutSwitch);
    // The more-help of setup action 7, the silent and shared-uninstall setup types only with their switches.
    HRESULT InitMoreHelp(const FailureLog& log, bool sharedUninstallSwitch, bool silentTypesSwitch);

    const std::wstring& Text() const noexcept { return text_; }
};
