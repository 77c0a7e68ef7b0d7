#pragma once
// The choices passed between the engine and the user interface at start.
#include <windows.h>
#include <oleauto.h>

// {7D9415DA-CA30-4B43-A7EB-8FD5E4A22B2C}
inline constexpr IID IID_IStandardUIData = {
    0x7D9415DA, 0xCA30, 0x4B43, {0xA7, 0xEB, 0x8F, 0xD5, 0xE4, 0xA2, 0x2B, 0x2C}};

// Every getter returns E_INVALIDARG for a null out-pointer, else S_OK. BSTRs are new copies the caller frees.
struct IStandardUIData : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSetupAction(int* action) = 0;                  // 3: 1 install .. 9
    virtual HRESULT STDMETHODCALLTYPE GetIsUpgrade(short* isUpgrade) = 0;               // 4: 1 or 0, not VARIANT_TRUE
    virtual HRESULT STDMETHODCALLTYPE GetRemoveShared(VARIANT_BOOL* removeShared) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE GetRemoveUserSettings(VARIANT_BOOL* remove) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE GetSupportedLanguages(BSTR* languages) = 0;       // 7: ","-separated
    virtual HRESULT STDMETHODCALLTYPE GetSelectedLanguages(BSTR* languages) = 0;        // 8: ","-separated
    virtual HRESULT STDMETHODCALLTYPE GetNARV2018Selected(VARIANT_BOOL* selected) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE GetNARV2019Selected(VARIANT_BOOL* selected) = 0;  // 10
};
