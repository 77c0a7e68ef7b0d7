// The two creation functions the managed user interface calls: the log sink, then the bootstrapper application.
#include <windows.h>

#include "IStandardLogging.h"
#include "IStandardUI.h"
#include "app/StandardSetupApp.h"
#include "bundle/BootstrapperApplication.h"
#include "common/Barrier.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "logging/StandardLogging.h"
#include "process/AppInfo.h"
#include "product/NARVSetupManager.h"

namespace {

HRESULT CreateLogging(IBootstrapperEngine* engine, IStandardLogging** logging) {
    if (!engine || !logging) return E_INVALIDARG;
    auto created = MakeComObject<StandardLogging>();
    if (!created) return E_UNEXPECTED;
    created->Initialize(engine);
    *logging = created.Detach();  // the caller receives this one reference
    return S_OK;
}

HRESULT CreateSetupApp(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command, IStandardLogging* logging,
                       IStandardUI* ui, IBootstrapperApplication** application) {
    if (!engine || !command || !ui || !application) return E_INVALIDARG;

    const auto appInfo = MakeComObject<AppInfo>();
    if (!appInfo) return E_UNEXPECTED;
    HRESULT hr = appInfo->Initialize();
    if (FAILED(hr)) return hr;

    const auto setupManager = MakeComObject<NARVSetupManager>();
    if (!setupManager) return E_UNEXPECTED;
    auto app = MakeComObject<StandardSetupApp>();
    if (!app) return E_UNEXPECTED;

    hr = setupManager->Initialize(engine, command, ui, appInfo.get(), logging, false);
    if (SUCCEEDED(hr)) hr = app->Initialize(engine, setupManager.get(), logging);
    // The local references go on return, and with them everything created.
    if (FAILED(hr)) return FailureLog{logging}.Failed(hr);

    *application = static_cast<IBootstrapperApplication*>(app.Detach());
    return S_OK;
}

}  // namespace

// Nothing thrown leaves an export; what was made so far goes with the local references.
extern "C" HRESULT WINAPI CreateLoggingImpl(IBootstrapperEngine* engine, IStandardLogging** logging) {
    return Barrier(FailureLog{}, L"CreateLoggingImpl", [&] { return CreateLogging(engine, logging); });
}

extern "C" HRESULT WINAPI CreateSetupAppImpl(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                                             IStandardLogging* logging, IStandardUI* ui,
                                             IBootstrapperApplication** application) {
    return Barrier(FailureLog{logging}, L"CreateSetupAppImpl",
                   [&] { return CreateSetupApp(engine, command, logging, ui, application); });
}
