/*
 * Lets the setup side switch optional parts of the user interface on or off and set its language.
 * The flags are VARIANT_BOOL, so a C++ bool must be mapped to VARIANT_TRUE (-1) or VARIANT_FALSE
 * (0).
 */
#pragma once
// The user interface's optional second interface, obtained by QueryInterface on the IStandardUI object.
#include <windows.h>
#include <oleauto.h>

// {209F419C-62A9-4629-8C68-1359B0719557}
inline constexpr IID IID_IStandardUIConfig = {
    0x209F419C, 0x62A9, 0x4629, {0x8C, 0x68, 0x13, 0x59, 0xB0, 0x71, 0x95, 0x57}};

// QueryInterface can answer E_NOINTERFACE, so callers need a path without this interface; a
// pointer obtained that way holds a reference to release.
struct IStandardUIConfig : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DisplayRemoveUserSettingsOption(VARIANT_BOOL display) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE SetUILanguage(LPCWSTR language) = 0;                        // 4
    virtual HRESULT STDMETHODCALLTYPE EnableSetupLanguageSelection(VARIANT_BOOL enable,
                                                                   VARIANT_BOOL allowSeveral) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE EnableNARV2018Selection(VARIANT_BOOL enable) = 0;             // 6
    virtual HRESULT STDMETHODCALLTYPE EnableNARV2019Selection(VARIANT_BOOL enable) = 0;             // 7
    virtual HRESULT STDMETHODCALLTYPE DisplayPrimaryLanguageInfo(VARIANT_BOOL display) = 0;         // 8
};
