// The two exports the bundle's managed host calls when the managed runtime is missing: the setup engine in
// prerequisite mode behind the native prerequisite user interface.
#include <windows.h>

#include "LanguageVariables.h"
#include "app/StandardSetupApp.h"
#include "bundle/BootstrapperApplication.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "common/Raii.h"
#include "entry/PrereqUI.h"
#include "entry/PrimwickApplication.h"
#include "logging/StandardLogging.h"
#include "process/AppInfo.h"
#include "product/NARVSetupManagerBase.h"

extern "C" HRESULT WINAPI MbaPrereqBootstrapperApplicationCreate(HRESULT /*hostInitialization*/,
                                                                 IBootstrapperEngine* engine,
                                                                 const BOOTSTRAPPER_COMMAND* command,
                                                                 IBootstrapperApplication** application) {
    if (!engine || !command || !application) return E_INVALIDARG;
    const raii::ComPtr<IBootstrapperEngine> engineReference(engine);

    const auto appInfo = MakeComObject<AppInfo>();
    if (!appInfo) return E_UNEXPECTED;
    HRESULT hr = appInfo->Initialize();
    if (FAILED(hr)) return hr;

    const auto logging = MakeComObject<StandardLogging>();
    if (!logging) return E_UNEXPECTED;
    logging->Initialize(engine);

    const std::wstring language = ChooseUserInterfaceLanguage(engine);

    const auto ui = MakeComObject<PrereqUI>();
    if (!ui) return E_UNEXPECTED;
    std::wstring folder;
    appInfo->GetModuleFolder(&folder);
    hr = ui->Initialize(logging.get(), folder.c_str(), language.c_str());
    if (FAILED(hr)) return FailureLog{logging.get()}.Failed(hr);

    const auto setupManager = MakeComObject<NARVSetupManagerBase>();
    if (!setupManager) return E_UNEXPECTED;
    hr = setupManager->Initialize(engine, command, static_cast<IStandardUI*>(ui.get()), appInfo.get(), logging.get(),
                                  true);
    if (FAILED(hr)) return FailureLog{logging.get()}.Failed(hr);

    const auto app = MakeComObject<StandardSetupApp>();
    if (!app) return E_UNEXPECTED;
    SetPrimwickApplication(app.get());  // the module keeps the application, also when its Initialize fails
    hr = app->Initialize(engine, setupManager.get(), logging.get());
    if (FAILED(hr)) return hr;

    *application = static_cast<IBootstrapperApplication*>(app.get());
    (*application)->AddRef();
    return S_OK;
}

extern "C" void WINAPI MbaPrereqBootstrapperApplicationDestroy() { ReleasePrimwickApplication(); }
