#pragma once
// The modeless setup dialog: offers to install the prerequisite, then shows progress and status until setup has
// finished. Install and Cancel answer the engine through the multithreaded-apartment thread.
#include <string>

#include "SetupAction.h"
#include "common/Raii.h"
#include "dialogs/BaseDlg.h"
#include "manager/IUIManager.h"

class SetupDlg : public BaseDlg {
public:
    SetupDlg() noexcept;

    // E_INVALIDARG for a missing reference; E_UNSUPPORTED_SETUP_ACTION for any action but install. The error
    // handler is the dialog's owner and must outlive it.
    HRESULT Initialize(const std::wstring& productName, IUIMTACallback* callback, const FailureLog& log,
                       IErrorHandler* errorHandler, SetupAction setupAction);

    void SetProgress(int percent);
    void SetStatus(const std::wstring& text);
    // Setup has finished in this state: progress 100, and the close box closes the window from now on.
    void Finish(int finalState);
    // Asks whether to cancel (while setup is paused) and ends setup as cancelled on Yes.
    void PromptCancel();

protected:
    bool OnInitDialog() override;
    bool OnClicked(int button) override;
    bool OnClose() override;
    // The setup dialog that fails ends setup, as any failure of the user interface does.
    void OnMessageThrew(HRESULT hr) noexcept override;

private:
    void OnInstall();
    void ShowStatusAndProgress();

    raii::ComPtr<IUIMTACallback> callback_;
    // The user-interface manager that owns this dialog: not counted, or the two would keep each other (and with
    // them the multithreaded-apartment thread and the library) alive when the manager is let go without a
    // shut-down.
    IErrorHandler* errorHandler_ = nullptr;
    std::wstring productName_;
    std::wstring prerequisiteName_;
    std::wstring statusText_;
    int progress_ = 0;
    bool finished_ = false;
    int finalState_ = 0;
    bool cancelling_ = false;
    bool cancelAllowed_ = false;
};
