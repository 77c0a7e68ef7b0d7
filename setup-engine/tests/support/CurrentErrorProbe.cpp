/*
 * Copies the engine's current error into plain values a test can compare, and plants a
 * recognisable error beforehand so that a later read shows whether a step replaced it.
 */
#include "CurrentErrorProbe.h"

#include "IStandardError.h"
#include "common/Raii.h"
#include "errors/CurrentErrorInfo.h"
#include "errors/StandardError.h"

namespace setup_test {

CurrentError GetCurrentError() {
    CurrentError result;
    CurrentErrorInfo* holder = CurrentErrorInfo::Instance();
    // Without a holder or a current error the defaults stay, so type -1 means none.
    if (!holder) return result;
    raii::ComPtr<IStandardError> error;
    holder->GetError(error.put());
    if (!error) return result;
    error->GetType(&result.type);
    error->GetCode(&result.code);
    raii::Bstr p1, p2;
    error->GetParam1(p1.put());
    error->GetParam2(p2.put());
    // A null parameter becomes empty text, since a wstring cannot take a null pointer.
    result.param1 = p1.get() ? p1.get() : L"";
    result.param2 = p2.get() ? p2.get() : L"";
    return result;
}

void SetMarkerError() {
    const auto error =
        StandardError::Create(ERROR_TYPE_BY_HRESULT, static_cast<HRESULT>(kMarkerCode), L"marker", nullptr);
    if (error) CurrentErrorInfo::Instance()->SetError(error.get());
}

}  // namespace setup_test
