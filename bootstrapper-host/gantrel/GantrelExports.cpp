// The two entry points the bundle engine calls, and the library's one host object.
#include <type_traits>

#include "LanguageVariables.h"
#include "process/ModuleHandle.h"
#include "StandardMBAHost.h"
#include "common/Barrier.h"
#include "common/ComObject.h"
#include "common/Raii.h"
#include "logging/StandardLogging.h"
#include "process/AppInfo.h"

extern "C" HRESULT WINAPI BootstrapperApplicationCreate(IBootstrapperEngine* engine,
                                                        const BOOTSTRAPPER_COMMAND* command,
                                                        IBootstrapperApplication** application);
extern "C" void WINAPI BootstrapperApplicationDestroy();

// Declared as the bundle engine calls them.
static_assert(std::is_same_v<decltype(&BootstrapperApplicationCreate), PFN_BOOTSTRAPPER_APPLICATION_CREATE>);
static_assert(std::is_same_v<decltype(&BootstrapperApplicationDestroy), PFN_BOOTSTRAPPER_APPLICATION_DESTROY>);

namespace {
// Constructed when the library loads, destroyed when it unloads.
StandardMBAHost g_host;

HRESULT Create(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
               IBootstrapperApplication** application) {
    const raii::ComPtr<IBootstrapperEngine> hold{engine};  // for the duration of the call
    if (!g_host.IsInitialized()) {
        // The first Create of this load prepares the process; later ones only forward.
        const auto appInfo = MakeComObject<AppInfo>();
        if (!appInfo) return E_UNEXPECTED;
        HRESULT hr = appInfo->Initialize();
        if (FAILED(hr)) return hr;

        hr = g_host.Initialize(engine, appInfo.get(), ChooseUserInterfaceLanguage(engine));
        if (FAILED(hr)) return hr;

        std::wstring folder;
        appInfo->GetModuleFolder(&folder);
        g_host.CreateSplashScreen(folder.c_str());  // the splash screen never fails Create
    }
    return g_host.Create(engine, command, application);
}

}  // namespace

// Nothing thrown leaves an export. What Create throws goes into the engine's log through a logging object of the
// export's own, made before anything can throw; Destroy has no engine to log to.
extern "C" HRESULT WINAPI BootstrapperApplicationCreate(IBootstrapperEngine* engine,
                                                        const BOOTSTRAPPER_COMMAND* command,
                                                        IBootstrapperApplication** application) {
    const auto logging = MakeComObject<StandardLogging>();
    if (logging) logging->Initialize(engine);
    return Barrier(FailureLog{logging.get()}, L"BootstrapperApplicationCreate",
                   [&] { return Create(engine, command, application); });
}

extern "C" void WINAPI BootstrapperApplicationDestroy() {
    Barrier(FailureLog{}, L"BootstrapperApplicationDestroy", [] {
        g_host.Destroy();
        return S_OK;
    });
}
