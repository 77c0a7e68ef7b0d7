#pragma once
// The engine as the user interface sees it: the user's answers, called from the user interface's threads.
#include "IStandardUIData.h"

// {4089C40D-9C95-41C4-9CAB-5C6A58784A9D}
inline constexpr IID IID_IStandardUICallback = {
    0x4089C40D, 0x9C95, 0x41C4, {0x9C, 0xAB, 0x5C, 0x6A, 0x58, 0x78, 0x4A, 0x9D}};

// End reasons of EndSetup.
enum StandardEndReason : int {
    END_REASON_COMPLETED = 1,
    END_REASON_FAILED_OR_CLOSED = 2,
    END_REASON_CANCELLED = 3,
    END_REASON_UI_ONLY_ACTION_DONE = 4,
};

struct IStandardUICallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE StartSetup(IStandardUIData* startData, HWND window) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE EndSetup(int reason) = 0;                                 // 4
    virtual HRESULT STDMETHODCALLTYPE RebootHandled(VARIANT_BOOL restartNow) = 0;               // 5
    virtual HRESULT STDMETHODCALLTYPE ErrorHandled() = 0;                                       // 6
    virtual HRESULT STDMETHODCALLTYPE CompleteHandled() = 0;                                    // 7
    virtual HRESULT STDMETHODCALLTYPE OnUIError() = 0;                                          // 8
    virtual HRESULT STDMETHODCALLTYPE SetPauseSetup(VARIANT_BOOL pause) = 0;  // 9: any non-zero pauses
};
