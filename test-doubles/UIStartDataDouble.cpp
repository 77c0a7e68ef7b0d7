/*
 * Serves a fixed set of start choices through IStandardUIData, and in the other direction reads
 * such an object back into a plain UIStartChoices. Each getter gives Answer its own name, the key
 * under which a scripted throw or failure is looked up; the lambda with the real answer runs only
 * if neither is found.
 */
#include "UIStartDataDouble.h"
#include "common/OutParams.h"
#include "common/Raii.h"

namespace {

// Taking the getter as a member pointer lets both language lists share this code. A failed call
// and a null string both come back as empty text, so the caller cannot tell them apart.
std::wstring TakeString(IStandardUIData* data, HRESULT (STDMETHODCALLTYPE IStandardUIData::*getter)(BSTR*)) {
    raii::Bstr value;
    if (FAILED((data->*getter)(value.put())) || !value.get()) return {};
    return value.get();
}

}  // namespace

HRESULT STDMETHODCALLTYPE UIStartDataDouble::GetSetupAction(int* action) {
    return Answer(L"GetSetupAction", action, [&] { return GiveOut<int>(action, choices_.action); });
}
HRESULT STDMETHODCALLTYPE UIStartDataDouble::GetIsUpgrade(short* isUpgrade) {
    return Answer(L"GetIsUpgrade", isUpgrade, [&] { return GiveOut(isUpgrade, choices_.isUpgrade); });
}
HRESULT STDMETHODCALLTYPE UIStartDataDouble::GetRemoveShared(VARIANT_BOOL* v) {
    return Answer(L"GetRemoveShared", v, [&] { return GiveOut(v, choices_.removeShared); });
}
HRESULT STDMETHODCALLTYPE UIStartDataDouble::GetRemoveUserSettings(VARIANT_BOOL* v) {
    return Answer(L"GetRemoveUserSettings", v, [&] { return GiveOut(v, choices_.removeUserSettings); });
}
HRESULT STDMETHODCALLTYPE UIStartDataDouble::GetSupportedLanguages(BSTR* languages) {
    return Answer(L"GetSupportedLanguages", languages,
                  [&] { return GiveText(languages, choices_.supportedLanguages); });
}
HRESULT STDMETHODCALLTYPE UIStartDataDouble::GetSelectedLanguages(BSTR* languages) {
    return Answer(L"GetSelectedLanguages", languages, [&] {
        // Runs inside the lambda, so a scripted throw or failure of this getter wins over the null
        // string.
        if (choices_.nullSelectedLanguages) return GiveOut(languages, static_cast<BSTR>(nullptr));
        return GiveText(languages, choices_.selectedLanguages);
    });
}
HRESULT STDMETHODCALLTYPE UIStartDataDouble::GetNARV2018Selected(VARIANT_BOOL* v) {
    return Answer(L"GetNARV2018Selected", v, [&] { return GiveOut(v, choices_.narv2018); });
}
HRESULT STDMETHODCALLTYPE UIStartDataDouble::GetNARV2019Selected(VARIANT_BOOL* v) {
    return Answer(L"GetNARV2019Selected", v, [&] { return GiveOut(v, choices_.narv2019); });
}

UIStartChoices UIStartDataDouble::Read(IStandardUIData* data) {
    UIStartChoices c;
    if (!data) return c;
    // The getter writes through an int pointer, so the enum field cannot be passed directly; the
    // cast below does no range check.
    int action = SETUP_ACTION_NONE;
    data->GetSetupAction(&action);
    c.action = static_cast<SetupAction>(action);
    // Results are ignored, so one failing getter does not stop the later reads.
    data->GetIsUpgrade(&c.isUpgrade);
    data->GetRemoveShared(&c.removeShared);
    data->GetRemoveUserSettings(&c.removeUserSettings);
    c.supportedLanguages = TakeString(data, &IStandardUIData::GetSupportedLanguages);
    c.selectedLanguages = TakeString(data, &IStandardUIData::GetSelectedLanguages);
    data->GetNARV2018Selected(&c.narv2018);
    data->GetNARV2019Selected(&c.narv2019);
    return c;
}
