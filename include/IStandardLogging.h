#pragma once
// The engine's one log sink: every line goes into the bundle engine's log.
#include <windows.h>
#include <objbase.h>

// {7C1E4A52-3B8D-4F6A-9E21-5D0C8B7A4F10}
inline constexpr IID IID_IStandardLogging = {
    0x7C1E4A52, 0x3B8D, 0x4F6A, {0x9E, 0x21, 0x5D, 0x0C, 0x8B, 0x7A, 0x4F, 0x10}};

struct IStandardLogging : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE LogInfo(LPCWSTR text) = 0;                   // 3: standard level
    virtual HRESULT STDMETHODCALLTYPE LogError(LPCWSTR text) = 0;                  // 4: error level
    virtual HRESULT STDMETHODCALLTYPE LogHR(HRESULT hr) = 0;                       // 5: error level
    virtual HRESULT STDMETHODCALLTYPE LogHRMessage(HRESULT hr, LPCWSTR text) = 0;  // 6: error level
};
