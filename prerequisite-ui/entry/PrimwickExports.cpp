// The two exports the bundle's managed host calls when the managed runtime is missing: the setup engine in
// prerequisite mode behind the native prerequisite user interface.
#include <windows.h>

#include "LanguageVariables.h"
#include "app/StandardSetupApp.h"
#include "bundle/BootstrapperApplication.h"
#include "common/Barrier.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "common/Raii.h"
#include "entry/PrereqUI.h"
#include "entry/PrimwickApplication.h"
#include "logging/StandardLogging.h"
#include "process/AppInfo.h"
#include "product/NARVSetupManagerBase.h"

namespace {

// The logging object is made before anything can throw (by the export), so that what is thrown reaches the log.
HRESULT CreateApplication(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                          IBootstrapperApplication** application, const raii::ComPtr<StandardLogging>& logging) {
    if (!engine || !command || !application) return E_INVALIDARG;
    const raii::ComPtr<IBootstrapperEngine> engineReference(engine);

    const auto appInfo = MakeComObject<AppInfo>();
    if (!appInfo) return E_UNEXPECTED;
    HRESULT hr = appInfo->Initialize();
    if (FAILED(hr)) return hr;

    if (!logging) return E_UNEXPECTED;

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

    auto app = MakeComObject<StandardSetupApp>();
    if (!app) return E_UNEXPECTED;
    // The module keeps the application (and its log, for the Destroy export), also when its Initialize fails.
    SetPrimwickApplication(app.get(), logging.get());
    hr = app->Initialize(engine, setupManager.get(), logging.get());
    if (FAILED(hr)) return hr;

    *application = static_cast<IBootstrapperApplication*>(app.Detach());  // the caller receives this one reference
    return S_OK;
}

}  // namespace

// Nothing thrown leaves an export; what was made so far goes with the local references.
extern "C" HRESULT WINAPI MbaPrereqBootstrapperApplicationCreate(HRESULT /*hostInitialization*/,
                                                                 IBootstrapperEngine* engine,
                                                                 const BOOTSTRAPPER_COMMAND* command,
                                                                 IBootstrapperApplication** application) {
    const auto logging = MakeComObject<StandardLogging>();
    if (logging) logging->Initialize(engine);
    return Barrier(FailureLog{logging.get()}, L"MbaPrereqBootstrapperApplicationCreate",
                   [&] { return CreateApplication(engine, command, application, logging); });
}

// ReleasePrimwickApplication holds the barrier: the library's unload calls it too.
extern "C" void WINAPI MbaPrereqBootstrapperApplicationDestroy() { ReleasePrimwickApplication(); }
