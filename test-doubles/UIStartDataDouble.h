#pragma once
// The start data that the user-interface double hands back to IStandardUICallback::StartSetup: the user's
// choices. A plain value object behind IStandardUIData.
#include "IStandardUIData.h"
#include "PeerThrow.h"
#include "PoisonedOut.h"
#include "SetupAction.h"
#include "common/ComObject.h"
#include <map>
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

    // Faults of the data object (Read leaves them empty).
    std::map<std::wstring, HRESULT> failures;  // getter name (L"GetRemoveShared") -> the HRESULT it fails with,
                                               // leaving a poisoned value behind (PoisonedOut.h)
    std::map<std::wstring, PeerThrow> throws;  // getter name -> what it throws into the caller
    bool nullSelectedLanguages = false;        // GetSelectedLanguages succeeds with a null string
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
    // The scripted fault of the getter (a throw, or a failure that leaves a poisoned value in the
    // out-parameter), else its answer.
    template <typename T, typename Answering>
    HRESULT Answer(const wchar_t* getter, T* out, Answering&& answering) const {
        if (const auto thrown = choices_.throws.find(getter); thrown != choices_.throws.end())
            ThrowAsPeer(thrown->second);
        const auto it = choices_.failures.find(getter);
        if (it == choices_.failures.end()) return answering();
        if (out) Poison(out);
        return it->second;
    }
    static void Poison(BSTR* out) { *out = PoisonedText(); }
    template <typename T>
    static void Poison(T* out) {
        *out = static_cast<T>(kPoisonedValue);
    }

    const UIStartChoices choices_;
};
