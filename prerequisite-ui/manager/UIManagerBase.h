#pragma once
// The prerequisite user interface's logic on the user-interface thread: keeps the state, loads the dialog and
// error-text libraries, turns states into status texts, shows the help, error, reboot and cancel dialogs, turns
// its own failures into an end of setup, and answers the engine through the multithreaded-apartment thread.
// UIManager adds the modeless setup dialog.
#include <string>

#include "SetupAction.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "common/Raii.h"
#include "manager/IUIManager.h"

class BaseDlg;

// The export of the error-text library: the description of an error type. With a null buffer only the length
// (in characters, terminator included) is given.
using GetErrorDescriptionFunction = HRESULT(WINAPI*)(int errorType, DWORD* length, wchar_t* buffer);
inline constexpr char kGetErrorDescriptionExport[] = "GetErrorDescription";
inline constexpr wchar_t kErrorLibraryName[] = L"Faultkit.dll";

class UIManagerBase
    : public ComObject<UIManagerBase, IUIManager, IID_IUIManager, ComInterface<IErrorHandler, IID_IErrorHandler>> {
public:
    // Keeps the product name (it fills the dialog titles), the logger and the folder, loads both resource
    // libraries from the folder (never freed) and registers the dialog library with the text-lookup library.
    HRESULT Initialize(const wchar_t* productName, IUIMTALogging* logger, const wchar_t* folder);

    // The help switches: the /Layout paragraph, the silent setup types and the shared-uninstall setup type.
    void SetLayoutHelp(bool on) noexcept { layoutHelp_ = on; }
    void SetSilentTypesHelp(bool on) noexcept { silentTypesHelp_ = on; }
    void SetSharedUninstallHelp(bool on) noexcept { sharedUninstallHelp_ = on; }

    // IUIManager
    HWND GetSetupDlgHwnd() override;
    HRESULT SetCallback(IUIMTACallback* callback) override;
    HRESULT OnStartup(IStandardUIData* data) override;
    HRESULT OnStateChange(int state, bool clearCurrentComponent) override;
    HRESULT OnCurrentComponentChange(LPCWSTR component) override;
    HRESULT OnError(IStandardError* error) override;
    HRESULT OnVerifySetupMessage(IStandardError* message) override;
    HRESULT OnReboot(bool prompt) override;
    HRESULT OnComplete() override;
    HRESULT OnShutdown() override;
    HRESULT SetupWaitOnShutdownForUIClosed() override;

    // IErrorHandler
    HRESULT HandleUIError(HRESULT hr, LPCWSTR text) override;

    // The description of the error from the error library's GetErrorDescription, its placeholders filled.
    HRESULT GetErrorText(IStandardError* error, HMODULE errorLibrary, std::wstring* text);

protected:
    friend ComObject;
    UIManagerBase();
    virtual ~UIManagerBase();

    virtual HRESULT ShowSetupDialog(SetupAction setupAction) = 0;
    virtual HRESULT FinishSetupDialog() = 0;
    virtual HRESULT GetSetupDialogHwnd(HWND* window) = 0;
    virtual HRESULT SetStatusText(const std::wstring& text) = 0;
    virtual HRESULT EndSetupUI() = 0;
    virtual std::wstring GetResourceDllName() = 0;

    // Runs the modal dialog owned by the setup dialog; a dialog that cannot run is logged with the first text when
    // the anchors are finalized (S_FALSE), else with the second (the failure code).
    HRESULT RunModal(BaseDlg& dialog, const wchar_t* finalizedText, HRESULT failure, const wchar_t* failedText);
    HRESULT ShowErrorDialog();
    HRESULT ShowHelpDialog();
    HRESULT ShowMoreHelpDialog();
    void UpdateStatus();
    // The setup dialog's window, or null.
    HWND Owner();
    // "%s Setup ..." titles filled with the product name.
    std::wstring Title(const wchar_t* key, const wchar_t* defaultFormat) const;

    std::wstring productName_;
    std::wstring folder_;
    raii::ComPtr<IUIMTACallback> callback_;
    FailureLog log_;
    HMODULE dialogLibrary_ = nullptr;
    HMODULE errorLibrary_ = nullptr;
    bool initialized_ = false;
    int state_ = 0;
    std::wstring currentComponent_;
    bool layoutHelp_ = true;
    bool silentTypesHelp_ = true;
    bool sharedUninstallHelp_ = true;
    raii::CriticalSection shutdownLock_;
    bool shutDown_ = false;
    raii::UniqueHandle shutdownEvent_;
    std::wstring errorText_;

private:
    HRESULT LoadResourceLibrary(const wchar_t* name, HRESULT pathFailure, const wchar_t* pathText,
                                const wchar_t* loadText, HMODULE* library);
    HRESULT EndSetupThroughCallback(int reason, const wchar_t* failureText);
    HRESULT Callback(HRESULT hr, const wchar_t* name);
};
