/*
 * Hands the stored setup choices out through the IStandardUIData getters, each of which writes a
 * copy of one member to the caller's pointer. The values come from the setters, which the
 * interface does not expose. No lock guards the members, so a setter running alongside a getter on
 * another thread would race with it.
 */
#include "ui/StandardUIData.h"

#include "common/OutParams.h"

namespace {
// VARIANT_TRUE is -1, so a bool passed on directly would arrive as 1 and fail a comparison with
// VARIANT_TRUE.
HRESULT GiveFlag(VARIANT_BOOL* out, bool value) noexcept { return GiveOut(out, value ? VARIANT_TRUE : VARIANT_FALSE); }
}  // namespace

HRESULT STDMETHODCALLTYPE StandardUIData::GetSetupAction(int* action) noexcept {
    return GiveOut(action, static_cast<int>(setupAction_));
}

// 1 or 0, not VARIANT_TRUE: the user interfaces read this one as a number.
HRESULT STDMETHODCALLTYPE StandardUIData::GetIsUpgrade(short* isUpgrade) noexcept {
    return GiveOut(isUpgrade, static_cast<short>(isUpgrade_ ? 1 : 0));
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetRemoveShared(VARIANT_BOOL* removeShared) noexcept {
    return GiveFlag(removeShared, removeShared_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetRemoveUserSettings(VARIANT_BOOL* remove) noexcept {
    return GiveFlag(remove, removeUserSettings_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetSupportedLanguages(BSTR* languages) noexcept {
    return GiveText(languages, supportedLanguages_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetSelectedLanguages(BSTR* languages) noexcept {
    return GiveText(languages, selectedLanguages_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetNARV2018Selected(VARIANT_BOOL* selected) noexcept {
    return GiveFlag(selected, narv2018Selected_);
}

HRESULT STDMETHODCALLTYPE StandardUIData::GetNARV2019Selected(VARIANT_BOOL* selected) noexcept {
    return GiveFlag(selected, narv2019Selected_);
}
