#pragma once
// The windowing base of every dialog of the prerequisite user interface. Templates come from the dialog library
// (SetDialogResourceModule); under a right-to-left user-interface language a dialog is made from a mirrored copy
// of its template. Every dialog object holds an anchor, and a dialog made after the anchors were finalized
// destroys itself at WM_INITDIALOG.
#include <windows.h>

#include <string>

#include "common/FailureLog.h"
#include "dialogs/Anchor.h"
#include "threads/IUIMTA.h"

// The module from which every dialog template is taken.
void SetDialogResourceModule(HMODULE module) noexcept;
HMODULE GetDialogResourceModule() noexcept;

class AnchoredDialogImpl {
public:
    AnchoredDialogImpl(const AnchoredDialogImpl&) = delete;
    AnchoredDialogImpl& operator=(const AnchoredDialogImpl&) = delete;
    virtual ~AnchoredDialogImpl();

    HWND Window() const noexcept { return window_; }
    // Where a message handler that throws is logged (nowhere until given).
    void LogFailuresTo(const FailureLog& log) noexcept { failureLog_ = log; }

protected:
    AnchoredDialogImpl() = default;

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The message map: TRUE when handled, FALSE for the dialog manager's default processing.
    virtual INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // The window's last message has been handled; the window handle is gone.
    virtual void OnFinalMessage() {}
    // A message handler threw hr (logged already): nothing may unwind through the window manager, so the dialog
    // ends instead.
    virtual void OnMessageThrew(HRESULT hr) noexcept = 0;

    HWND window_ = nullptr;

private:
    Anchor anchor_;
    FailureLog failureLog_;
};

class BaseDlg : public AnchoredDialogImpl {
public:
    ~BaseDlg() override;

    // Runs the dialog modally, owned by the window; the value given to EndDialog, or -1 when it cannot be run.
    INT_PTR DoModal(HWND owner);
    // Makes the dialog modeless and without owner; the window, or null.
    HWND Create();
    // Centres the window on its owner, or on the work area of the nearest monitor when it has none.
    void Center();

protected:
    explicit BaseDlg(WORD templateId) noexcept : templateId_(templateId) {}

    // The message map every dialog shares: the three hooks below, then the activation handling.
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // WM_INITDIALOG: true lets the dialog manager give the focus to the first control.
    virtual bool OnInitDialog() { return false; }
    // A button was clicked: true when the dialog handled it.
    virtual bool OnClicked(int /*button*/) { return false; }
    // WM_CLOSE: true when the dialog handled it.
    virtual bool OnClose() { return false; }
    // Ends the dialog as one that could not run: DoModal gives -1, which every caller handles already.
    void OnMessageThrew(HRESULT hr) noexcept override;

    // Ends a modal dialog with the value, or destroys a modeless one.
    void Close(INT_PTR result);
    void SetItemText(int id, const std::wstring& text);

    WORD templateId_;
    FailureLog log_;  // the activation lines' logger: only the setup dialog has one
    bool modal_ = false;

private:
    void OnActivate(WPARAM wParam, LPARAM lParam);
};
