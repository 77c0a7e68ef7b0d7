#pragma once
// Thread-safe recorders of the engine's side for the prerequisite user interface's tests: the logger (the shared
// one) and the user-interface callback that the multithreaded-apartment thread calls. Each keeps its lines and
// lets a test wait (event-driven, with a watchdog) until a line has arrived.
#include <windows.h>

#include "IStandardUICallback.h"
#include "LogRecorder.h"

namespace prereq_test {

using test_support::kWatchdogMs;
using test_support::LogRecorder;
using test_support::Record;

// Lines: "StartSetup(<action>,<window or null>)", "EndSetup(<reason>)", "RebootHandled(<value>)",
// "ErrorHandled", "CompleteHandled", "OnUIError", "SetPauseSetup(<value>)".
class CallbackRecorder final : public IStandardUICallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE StartSetup(IStandardUIData* startData, HWND window) override;
    HRESULT STDMETHODCALLTYPE EndSetup(int reason) override;
    HRESULT STDMETHODCALLTYPE RebootHandled(VARIANT_BOOL restartNow) override;
    HRESULT STDMETHODCALLTYPE ErrorHandled() override;
    HRESULT STDMETHODCALLTYPE CompleteHandled() override;
    HRESULT STDMETHODCALLTYPE OnUIError() override;
    HRESULT STDMETHODCALLTYPE SetPauseSetup(VARIANT_BOOL pause) override;

    Record record;
    HWND startWindow = nullptr;
    bool throwOnStart = false;   // StartSetup throws into its caller after recording, as a peer that breaks the rules
    HRESULT startResult = S_OK;  // what StartSetup answers after recording
};

}  // namespace prereq_test
