/*
 * Turns each engine callback into one text line in the record and answers S_OK, except that a test
 * can make StartSetup return another result or throw.
 */
#include "Recorders.h"

#include "PeerThrow.h"
#include "common/Format.h"

namespace prereq_test {

HRESULT CallbackRecorder::QueryInterface(REFIID riid, void** object) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStandardUICallback)) {
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CallbackRecorder::StartSetup(IStandardUIData* startData, HWND window) {
    int action = 0;
    if (startData) startData->GetSetupAction(&action);
    // Set before the line is added, so a test that waited for the line finds the window already
    // stored.
    startWindow = window;
    record.Add(fmt::Format(L"StartSetup(%d,%ls)", action, window ? L"window" : L"null"));
    if (throwOnStart) ThrowAsPeer(PeerThrow::Allocation);
    return startResult;
}

HRESULT CallbackRecorder::EndSetup(int reason) {
    record.Add(fmt::Format(L"EndSetup(%d)", reason));
    return S_OK;
}

HRESULT CallbackRecorder::RebootHandled(VARIANT_BOOL restartNow) {
    // VARIANT_TRUE is -1, so a true value gives "RebootHandled(-1)".
    record.Add(fmt::Format(L"RebootHandled(%d)", static_cast<int>(restartNow)));
    return S_OK;
}

HRESULT CallbackRecorder::ErrorHandled() {
    record.Add(L"ErrorHandled");
    return S_OK;
}

HRESULT CallbackRecorder::CompleteHandled() {
    record.Add(L"CompleteHandled");
    return S_OK;
}

HRESULT CallbackRecorder::OnUIError() {
    record.Add(L"OnUIError");
    return S_OK;
}

HRESULT CallbackRecorder::SetPauseSetup(VARIANT_BOOL pause) {
    record.Add(fmt::Format(L"SetPauseSetup(%d)", static_cast<int>(pause)));
    return S_OK;
}

}  // namespace prereq_test
