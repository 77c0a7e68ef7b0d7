#include "StandardMBAHost.h"

#include <new>

#include "HostErrors.h"
#include "LibraryLocale.h"
#include "common/ComObject.h"
#include "common/OutParams.h"
#include "config/StandardConfigManager.h"
#include "logging/StandardLogging.h"
#include "process/SingleInstanceGuard.h"
#include "process/VerbiskLoader.h"
#include "process/WindowsVersion.h"

namespace {

constexpr wchar_t kTextApplication[] = L"setup";
constexpr int kTextMode = 1;
constexpr char kCreateExport[] = "BootstrapperApplicationCreate";
constexpr char kDestroyExport[] = "BootstrapperApplicationDestroy";

}  // namespace

StandardMBAHost::~StandardMBAHost() {
    splash_.reset();
    // Runs at unload, under the loader lock: the managed host is left loaded rather than freed from here.
    managedHost_.release();
}

HRESULT StandardMBAHost::Initialize(IBootstrapperEngine* engine, IAppInfo* appInfo, const std::wstring& language) {
    if (!engine || !appInfo) return E_INVALIDARG;
    auto logging = MakeComObject<StandardLogging>();
    if (!logging) return E_UNEXPECTED;
    logging->Initialize(engine);
    log_ = FailureLog{logging.get()};

    std::wstring folder;
    appInfo->GetModuleFolder(&folder);
    SetLanguage(folder, language);

    if (IsWindows8OrLater()) ::SetProcessDPIAware();

    appInfo_ = raii::ComPtr<IAppInfo>(appInfo);
    initialized_ = true;
    return S_OK;
}

void StandardMBAHost::SetLanguage(const std::wstring& moduleFolder, const std::wstring& language) {
    SetVerbiskSearchFolder(moduleFolder.c_str(), true);
    if (LoadVerbiskInterface()) {
        GetVerbisk()->Initialize(kTextApplication, moduleFolder.c_str());
        GetVerbisk()->SetMode(kTextMode);
    }
    if (language.empty()) return;

    SetLibraryLanguage(language.c_str(), log_,
                       L"Failed to convert language abbreviation to locale name for MBA Host. Skipping setting "
                       L"process locale.");
}

HRESULT StandardMBAHost::CreateSplashScreen(const wchar_t* moduleFolder) {
    if (!moduleFolder) return E_INVALIDARG;
    if (!initialized_) return host_errors::E_HOST_NOT_INITIALIZED;
    if (!appInfo_) return E_UNEXPECTED;

    splash_.reset();
    auto splash = raii::MakeUnique<SplashScreen>();
    if (!splash) return E_OUTOFMEMORY;
    const HRESULT hr = splash->Initialize(moduleFolder, appInfo_->GetModule(), log_.get());
    if (FAILED(hr)) return hr;
    splash_ = std::move(splash);
    splashEnabled_ = true;
    return S_OK;
}

HRESULT StandardMBAHost::Create(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                                IBootstrapperApplication** application) {
    if (!engine || !command) return E_INVALIDARG;
    if (!initialized_) return host_errors::E_HOST_NOT_INITIALIZED;
    if (!appInfo_) return E_UNEXPECTED;

    if (splashEnabled_) {
        if (splash_)
            ShowSplashScreen(engine, command);
        else
            log_.Error(
                L"Splash Screen is enabled but splash screen object is null. Ignoring splash screen and "
                L"continuing.");
    }

    std::wstring path;
    try {
        // The folder is used whole, however long: a path cut to a fixed buffer would name another file.
        appInfo_->GetModuleFolder(&path);
        path += L"\\";
        path += kManagedHostFile;
    } catch (const std::bad_alloc&) {
        // Kept below the barrier: the splash screen must close with the failed Create, and the host's answer for a
        // managed host it cannot reach is E_UNEXPECTED.
        CloseSplashScreen();
        return E_UNEXPECTED;
    }

    const HRESULT hr = ForwardToManagedHost(path, engine, command, application);
    if (FAILED(hr)) {
        CloseSplashScreen();
        return hr;
    }
    return S_OK;
}

HRESULT StandardMBAHost::ForwardToManagedHost(const std::wstring& path, IBootstrapperEngine* engine,
                                              const BOOTSTRAPPER_COMMAND* command,
                                              IBootstrapperApplication** application) {
    if (!managedHost_) {
        managedHost_.reset(::LoadLibraryW(path.c_str()));
        if (!managedHost_) return HRESULT_FROM_WIN32(::GetLastError());
    }
    const auto create = reinterpret_cast<PFN_BOOTSTRAPPER_APPLICATION_CREATE>(
        reinterpret_cast<void*>(::GetProcAddress(managedHost_.get(), kCreateExport)));
    if (!create) return HRESULT_FROM_WIN32(::GetLastError());
    if (!application) return create(engine, command, application);  // the managed host answers a null out itself
    // The bundle engine gets the application only from a call that succeeded: what a failed call left behind is
    // neither handed on nor released.
    *application = nullptr;
    raii::ComPtr<IBootstrapperApplication> created;
    const HRESULT hr =
        ReceiveFromPeer(&created, [&](IBootstrapperApplication** out) { return create(engine, command, out); });
    if (SUCCEEDED(hr)) *application = created.Detach();
    return hr;
}

HRESULT StandardMBAHost::ShowSplashScreen(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command) {
    // The host's own configuration pass, before detection: it only decides about the splash screen.
    auto config = MakeComObject<StandardConfigManager>(StandardConfigManager::InstalledBundle::Ignored);
    if (!config) return E_UNEXPECTED;
    HRESULT hr = config->Initialize(command, appInfo_.get(), log_.get());
    if (SUCCEEDED(hr)) hr = config->ProcessConfiguration(engine, false);
    if (FAILED(hr)) return hr;

    bool startedFromSetupApp = false;
    hr = config->IsStartedFromSetupApp(&startedFromSetupApp);
    if (FAILED(hr)) return hr;

    // The host only tests the mutex: the guard lets it go as this function returns, right after Show.
    // A failed test (another setup runs, or the mutex cannot be made at all) shows no splash screen.
    SingleInstanceGuard guard;
    const HRESULT firstInstance = guard.FirstInstance(config.get(), log_);
    bool silent = false;
    hr = config->IsSilent(&silent);
    if (FAILED(hr)) return hr;
    if (silent || startedFromSetupApp || FAILED(firstInstance)) return S_OK;
    if (!splash_) return E_UNEXPECTED;
    hr = splash_->Show();
    return FAILED(hr) ? hr : S_OK;
}

void StandardMBAHost::Destroy() {
    CloseSplashScreen();
    if (!managedHost_) return;
    const auto destroy = reinterpret_cast<PFN_BOOTSTRAPPER_APPLICATION_DESTROY>(
        reinterpret_cast<void*>(::GetProcAddress(managedHost_.get(), kDestroyExport)));
    if (destroy) destroy();
    managedHost_.reset();
}

void StandardMBAHost::CloseSplashScreen() noexcept {
    if (splashEnabled_ && splash_) splash_->Close();
}
