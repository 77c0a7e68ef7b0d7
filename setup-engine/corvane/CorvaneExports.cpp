// The two creation functions the managed user interface calls: the log sink, then the bootstrapper application.
#include <windows.h>

#include <new>

#include "IStandardLogging.h"
#include "IStandardUI.h"
#include "app/StandardSetupApp.h"
#include "bundle/BootstrapperApplication.h"
#include "common/Raii.h"
#include "logging/StandardLogging.h"
#include "process/AppInfo.h"
#include "product/NARVSetupManager.h"

extern "C" HRESULT WINAPI CreateLoggingImpl(IBootstrapperEngine* engine, IStandardLogging** logging) {
    if (!engine || !logging) return E_INVALIDARG;
    StandardLogging* created = new (std::nothrow) StandardLogging();
    if (!created) return E_UNEXPECTED;
    created->AddRef();
    created->Initialize(engine);
    *logging = created;  // the caller receives this one reference
    return S_OK;
}

extern "C" HRESULT WINAPI CreateSetupAppImpl(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                                             IStandardLogging* logging, IStandardUI* ui,
                                             IBootstrapperApplication** application) {
    if (!engine || !command || !ui || !application) return E_INVALIDARG;

    AppInfo* appInfoObject = new (std::nothrow) AppInfo();
    if (!appInfoObject) return E_UNEXPECTED;
    const auto appInfo = raii::ComPtr<AppInfo>(appInfoObject);
    HRESULT hr = appInfo->Initialize();
    if (FAILED(hr)) return hr;

    NARVSetupManager* managerObject = new (std::nothrow) NARVSetupManager();
    if (!managerObject) return E_UNEXPECTED;
    const auto setupManager = raii::ComPtr<IStandardSetupManager>(managerObject);

    StandardSetupApp* appObject = new (std::nothrow) StandardSetupApp();
    if (!appObject) return E_UNEXPECTED;
    auto app = raii::ComPtr<StandardSetupApp>(appObject);

    hr = setupManager->Initialize(engine, command, ui, appInfo.get(), logging, false);
    if (SUCCEEDED(hr)) hr = app->Initialize(engine, setupManager.get(), logging);
    if (FAILED(hr)) {
        if (logging) logging->LogHR(hr);
        return hr;  // the local references go here, and with them everything created
    }

    *application = static_cast<IBootstrapperApplication*>(app.Detach());
    return S_OK;
}
