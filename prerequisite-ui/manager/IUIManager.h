#pragma once
// The prerequisite user interface's logic as the user-interface thread's jobs call it. Everything runs on that
// thread, except SetupWaitOnShutdownForUIClosed, which blocks an engine thread until the user interface has gone.
#include <windows.h>

#include "IStandardError.h"
#include "IStandardUIData.h"
#include "threads/IUIMTA.h"

// {5E0B7C1A-2D4F-4C8E-9A63-7F1B2E9D4C03}
inline constexpr IID IID_IUIManager = {0x5E0B7C1A, 0x2D4F, 0x4C8E, {0x9A, 0x63, 0x7F, 0x1B, 0x2E, 0x9D, 0x4C, 0x03}};
// {5E0B7C1A-2D4F-4C8E-9A63-7F1B2E9D4C04}
inline constexpr IID IID_IErrorHandler = {0x5E0B7C1A, 0x2D4F, 0x4C8E, {0x9A, 0x63, 0x7F, 0x1B, 0x2E, 0x9D, 0x4C, 0x04}};

struct IUIManager : public IUnknown {
    virtual HWND GetSetupDlgHwnd() = 0;
    virtual HRESULT SetCallback(IUIMTACallback* callback) = 0;
    virtual HRESULT OnStartup(IStandardUIData* data) = 0;
    virtual HRESULT OnProgressChange(int percent) = 0;
    virtual HRESULT OnStateChange(int state, bool clearCurrentComponent) = 0;
    virtual HRESULT OnCurrentComponentChange(LPCWSTR component) = 0;
    virtual HRESULT OnError(IStandardError* error) = 0;
    virtual HRESULT OnVerifySetupMessage(IStandardError* message) = 0;
    virtual HRESULT OnReboot(bool prompt) = 0;
    virtual HRESULT OnComplete() = 0;
    virtual HRESULT OnShutdown() = 0;
    virtual HRESULT SetupWaitOnShutdownForUIClosed() = 0;
};

// Turns a failure of the user interface into the end of setup (OnUIError, then EndSetup with reason 2).
struct IErrorHandler : public IUnknown {
    virtual HRESULT HandleUIError(HRESULT hr, LPCWSTR text) = 0;
};
