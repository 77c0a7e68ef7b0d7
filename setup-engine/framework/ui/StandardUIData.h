#pragma once
// The start data: the choices the engine proposes to the user interface in OnStartup, and the user's choices that
// come back through StartSetup. The setters are not part of the interface; readers see only IStandardUIData.
#include <string>

#include "IStandardUIData.h"
#include "SetupAction.h"
#include "common/ComObject.h"

class StandardUIData final : public ComObject<StandardUIData, IStandardUIData, IID_IStandardUIData> {
public:
    StandardUIData() = default;

    void SetSetupAction(SetupAction action) noexcept { setupAction_ = action; }
    void SetIsUpgrade(bool value) noexcept { isUpgrade_ = value; }
    void SetRemoveShared(bool value) noexcept { removeShared_ = value; }
    void SetRemoveUserSettings(bool value) noexcept { removeUserSettings_ = value; }
    // Both copy the text; null stores an empty list.
    void SetSupportedLanguages(const wchar_t* languages) { supportedLanguages_ = languages ? languages : L""; }
    void SetSelectedLanguages(const wchar_t* languages) { selectedLanguages_ = languages ? languages : L""; }
    void SetNARV2018Selected(bool value) noexcept { narv2018Selected_ = value; }
    void SetNARV2019Selected(bool value) noexcept { narv2019Selected_ = value; }

    // IStandardUIData: each getter copies a value or makes a BSTR, so none can throw
    HRESULT STDMETHODCALLTYPE GetSetupAction(int* action) noexcept override;
    HRESULT STDMETHODCALLTYPE GetIsUpgrade(short* isUpgrade) noexcept override;
    HRESULT STDMETHODCALLTYPE GetRemoveShared(VARIANT_BOOL* removeShared) noexcept override;
    HRESULT STDMETHODCALLTYPE GetRemoveUserSettings(VARIANT_BOOL* remove) noexcept override;
    HRESULT STDMETHODCALLTYPE GetSupportedLanguages(BSTR* languages) noexcept override;
    HRESULT STDMETHODCALLTYPE GetSelectedLanguages(BSTR* languages) noexcept override;
    HRESULT STDMETHODCALLTYPE GetNARV2018Selected(VARIANT_BOOL* selected) noexcept override;
    HRESULT STDMETHODCALLTYPE GetNARV2019Selected(VARIANT_BOOL* selected) noexcept override;

private:
    friend ComObject;
    ~StandardUIData() = default;

    SetupAction setupAction_ = SETUP_ACTION_NONE;
    bool isUpgrade_ = false;
    bool removeShared_ = false;
    bool removeUserSettings_ = false;
    std::wstring supportedLanguages_;
    std::wstring selectedLanguages_;
    bool narv2018Selected_ = false;
    bool narv2019Selected_ = false;
};
