#pragma once
// The user interface as the engine sees it. Implemented by the managed user interface and by the native
// prerequisite user interface. Every method returns an HRESULT; flags are VARIANT_BOOL (VARIANT_TRUE is true).
#include "IStandardUICallback.h"
#include "IStandardUIData.h"

// {371FE6AC-AE09-4877-B17C-B4CFB1735F73}
struct IStandardError;  // error objects travel to the user interface through OnError

inline constexpr IID IID_IStandardUI = {0x371FE6AC, 0xAE09, 0x4877, {0xB1, 0x7C, 0xB4, 0xCF, 0xB1, 0x73, 0x5F, 0x73}};

// User-interface states sent through OnStateChange.
enum StandardUIState : int {
    UI_STATE_DETECTING = 1,
    UI_STATE_PLANNING = 2,
    UI_STATE_ACQUIRING = 3,
    UI_STATE_APPLYING = 4,
    UI_STATE_ROLLBACK = 5,
    UI_STATE_COMPLETE = 6,
    UI_STATE_CANCELLED = 7,
    UI_STATE_FAILED = 8,
};

struct IStandardUI : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetCallback(IStandardUICallback* callback) = 0;                    // 3
    virtual HRESULT STDMETHODCALLTYPE OnStartup(IStandardUIData* startData) = 0;                         // 4
    virtual HRESULT STDMETHODCALLTYPE OnProgressChange(int percent) = 0;                                 // 5
    virtual HRESULT STDMETHODCALLTYPE OnStateChange(int state, VARIANT_BOOL clearCurrentComponent) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE OnCurrentComponentChange(LPCWSTR packageId) = 0;                   // 7
    virtual HRESULT STDMETHODCALLTYPE OnError(IStandardError* error) = 0;                                // 8
    virtual HRESULT STDMETHODCALLTYPE OnReboot(VARIANT_BOOL prompt) = 0;                                 // 9
    virtual HRESULT STDMETHODCALLTYPE OnComplete() = 0;                                                  // 10
    virtual HRESULT STDMETHODCALLTYPE OnShutdown() = 0;                                                  // 11
    virtual HRESULT STDMETHODCALLTYPE SetupWaitOnShutdownForUIClosed() = 0;                              // 12: blocks
    virtual HRESULT STDMETHODCALLTYPE Reserved13() = 0;                                                  // 13: unused
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;                                                  // 14: unused
    virtual HRESULT STDMETHODCALLTYPE OnVerifySetupMessage(IStandardError* message) = 0;                 // 15
};
