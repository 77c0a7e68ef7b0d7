#include "ui/StandardUIData.h"

namespace {

template <typename T>
HRESULT Give(T* out, T value) noexcept {
    if (!out) return E_INVALIDARG;
    *out = value;
    return S_OK;
}

HRESULT GiveFlag(VARIANT_BOOL* out, bool value) noexcept { return Give(out, value ? VARIANT_TRUE : VARIANT_FALSE); }

HRESULT GiveText(BSTR* out, const std::wstring& text) noexcept {
    if (!out) return E_INVALIDARG;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT STDMETHODCALLTYPE StandardUIData::GetSetupAction(int* action) { return Give(action, setupAction_); }

// 1 or 0, not VARIANT_TRUE: the user interfaces read this one as a number.
HRESULT STDMETHODCALLTYPE StandardUIData::GetIsUpgrade(short* isUpgrade) {
    return Give(isUpgrade, static_cast<short>(isUpgrade_ ? 1 : 0));
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetRemoveShared(VARIANT_BOOL* removeShared) {
    return GiveFlag(removeShared, removeShared_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetRemoveUserSettings(VARIANT_BOOL* remove) {
    return GiveFlag(remove, removeUserSettings_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetSupportedLanguages(BSTR* languages) {
    return GiveText(languages, supportedLanguages_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetSelectedLanguages(BSTR* languages) {
    return GiveText(languages, selectedLanguages_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetNARV2018Selected(VARIANT_BOOL* selected) {
    return GiveFlag(selected, narv2018Selected_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetNARV2019Selected(VARIANT_BOOL* selected) {
    return GiveFlag(selected, narv2019Selected_);
}
