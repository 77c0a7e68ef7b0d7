#include "CorvaneHost.h"
#include "BundleVariables.h"
#include "common/Format.h"
#include <filesystem>

HRESULT CorvaneHost::Load(const std::wstring& path, std::wstring* error) {
    module_ = ::LoadLibraryW(path.c_str());
    if (!module_) {
        const HRESULT hr = HRESULT_FROM_WIN32(::GetLastError());
        if (error) *error = fmt::Format(L"cannot load %ls, 0x%08lX", path.c_str(), static_cast<unsigned long>(hr));
        return hr;
    }
    createLogging =
        reinterpret_cast<CreateLoggingImplFn>(reinterpret_cast<void*>(::GetProcAddress(module_, "CreateLoggingImpl")));
    createSetupApp = reinterpret_cast<CreateSetupAppImplFn>(
        reinterpret_cast<void*>(::GetProcAddress(module_, "CreateSetupAppImpl")));
    if (!createLogging || !createSetupApp) {
        if (error) *error = path + L" lacks CreateLoggingImpl or CreateSetupAppImpl";
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    return S_OK;
}

HRESULT CorvaneHost::StartRun(BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                              std::wstring* error) {
    if (!createLogging || !createSetupApp) return E_UNEXPECTED;
    HRESULT hr = createLogging(&engine, logging.put());
    if (FAILED(hr)) {
        if (error) *error = fmt::Format(L"CreateLoggingImpl failed, 0x%08lX", static_cast<unsigned long>(hr));
        return hr;
    }
    raii::ComPtr<IBootstrapperApplication> application;
    hr = createSetupApp(&engine, &command, logging.get(), ui.AsStandardUI(), application.put());
    if (FAILED(hr)) {
        if (error) *error = fmt::Format(L"CreateSetupAppImpl failed, 0x%08lX", static_cast<unsigned long>(hr));
        return hr;
    }
    hr = engine.Start(application.get());
    if (FAILED(hr) && error)
        *error = fmt::Format(L"the engine could not start, 0x%08lX", static_cast<unsigned long>(hr));
    return hr;
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    path[n < MAX_PATH ? n : MAX_PATH] = L'\0';  // Wine does not terminate a cut path
    std::wstring folder(path);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder;
}

bool PrepareCorvaneFolder(const std::wstring& folder, const std::wstring& configFolder, std::wstring* corvanePath,
                          std::wstring* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(folder);
    fs::create_directories(target, ec);
    if (ec) {
        if (error) *error = L"cannot create " + folder;
        return false;
    }
    const auto copy = [&](const fs::path& from) {
        if (::CopyFileW(from.c_str(), (target / from.filename()).c_str(), FALSE)) return true;
        if (error)
            *error = fmt::Format(L"cannot copy %ls to %ls, error %lu", from.c_str(), folder.c_str(), ::GetLastError());
        return false;
    };
    if (!copy(fs::path(ProgramFolder()) / L"Corvane.dll")) return false;
    for (const wchar_t* name : kCorvaneConfigFiles) {
        const fs::path from = fs::path(configFolder) / name;
        if (!fs::exists(from, ec)) {
            fs::remove(target / name, ec);  // left from an earlier run of another configuration
        } else if (!copy(from)) {
            return false;
        }
    }
    *corvanePath = (target / L"Corvane.dll").wstring();
    return true;
}

bool RunSampleBundle(SampleBundle& bundle, const std::wstring& bundleFolder, const StartApplication& start,
                     SampleRun* run) {
    run->engine = MakeComObject<BundleEngineDouble>();
    run->ui = MakeComObject<ManagedUIDouble>(bundle.ui);
    std::wstring folder = bundleFolder;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    run->engine->SetString(bundle_variables::kWixBundleOriginalSource, folder + L"SampleBundle.exe");
    run->engine->SetString(bundle_variables::kWixBundleOriginalSourceFolder, folder);
    bundle.ApplyTo(*run->engine.get());

    const BOOTSTRAPPER_COMMAND command = bundle.command.Get();
    run->startResult = start(*run->engine.get(), command, *run->ui.get(), &run->error);
    if (FAILED(run->startResult)) return false;
    run->engine->WaitForShutdown(bundle.timeoutMs);
    run->problems = CheckRun(bundle.expect, *run->engine.get(), *run->ui.get());
    return run->problems.empty();
}

bool RunSampleBundle(SampleBundle& bundle, const std::wstring& bundleFolder, const std::wstring& corvanePath,
                     SampleRun* run) {
    const auto start = [&](BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                           std::wstring* error) {
        const HRESULT hr = run->host.Load(corvanePath, error);
        return FAILED(hr) ? hr : run->host.StartRun(engine, command, ui, error);
    };
    return RunSampleBundle(bundle, bundleFolder, start, run);
}
