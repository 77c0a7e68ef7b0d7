#pragma once
// The start data that the user-interface double hands back to IStandardUICallback::StartSetup: the user's
// choices. A plain value object behind IStandardUIData.
#include "IStandardUIData.h"
#include "SetupAction.h"
#include "common/ComObject.h"
#include <string>

struct UIStartChoices {
    SetupAction action = SETUP_ACTION_NONE;
    short isUpgrade = 0;
    VARIANT_BOOL removeShared = VARIANT_FALSE;
    VARIANT_BOOL removeUserSettings = VARIANT_FALSE;
    std::wstring supportedLanguages;
    std::wstring selectedLanguages;
    VARIANT_BOOL narv2018 = VARIANT_FALSE;
    VARIANT_BOOL narv2019 = VARIANT_FALSE;
};

class UIStartDataDouble final : public ComObject<UIStartDataDouble, IStandardUIData, IID_IStandardUIData> {
public:
    explicit UIStartDataDouble(const UIStartChoices& choices) : choices_(choices) {}

    HRESULT STDMETHODCALLTYPE GetSetupAction(int* action) override;
    HRESULT STDMETHODCALLTYPE GetIsUpgrade(short* isUpgrade) override;
    HRESULT STDMETHODCALLTYPE GetRemoveShared(VARIANT_BOOL* removeShared) override;
    HRESULT STDMETHODCALLTYPE GetRemoveUserSettings(VARIANT_BOOL* remove) override;
    HRESULT STDMETHODCALLTYPE GetSupportedLanguages(BSTR* languages) override;
    HRESULT STDMETHODCALLTYPE GetSelectedLanguages(BSTR* languages) override;
    HRESULT STDMETHODCALLTYPE GetNARV2018Selected(VARIANT_BOOL* selected) override;
    HRESULT STDMETHODCALLTYPE GetNARV2019Selected(VARIANT_BOOL* selected) override;

    // Reads every value of any start data (the engine's proposal); a failing getter leaves the default.
    static UIStartChoices Read(IStandardUIData* data);

private:
    friend ComObject;
    ~UIStartDataDouble() = default;

    const UIStartChoices choices_;
};
