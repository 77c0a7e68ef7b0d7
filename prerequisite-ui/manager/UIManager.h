/*
 * Supplies the dialog-specific steps that the base class leaves open, all working on one owned
 * setup dialog that may be absent.
 */
#pragma once
// The user-interface manager with its modeless setup dialog.
#include <memory>

#include "dialogs/SetupDlg.h"
#include "manager/UIManagerBase.h"

inline constexpr wchar_t kDialogLibraryName[] = L"Panelkit.dll";

class UIManager final : public UIManagerBase {
public:
    UIManager();

    HRESULT OnProgressChange(int percent) override;
    HRESULT OnShutdown() override;

protected:
    HRESULT ShowSetupDialog(SetupAction setupAction) override;
    HRESULT FinishSetupDialog() override;
    HRESULT GetSetupDialogHwnd(HWND* window) override;
    HRESULT SetStatusText(const std::wstring& text) override;
    HRESULT EndSetupUI() override;
    std::wstring GetResourceDllName() override { return kDialogLibraryName; }

private:
    // Private, so code outside the class can neither delete a manager nor place one on the stack.
    ~UIManager() override;

    // Null before the dialog is shown and after OnShutdown.
    std::unique_ptr<SetupDlg> setupDialog_;
};
