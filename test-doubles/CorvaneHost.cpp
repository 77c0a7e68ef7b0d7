/*
 * Loads the setup DLLs and drives them through a scripted bundle run, then compares the outcome
 * with what the bundle expects. A run enters either through Corvane.dll directly or through
 * Gantrel's create and destroy exports; both paths load the library, create the application and
 * start the engine double with it. When the managed runtime is scripted as missing, a separate run
 * with its own engine comes first, in which a background thread clicks Install, and the packages
 * it executed count as present in the main run. Engines, errors and problems gather in SampleRun,
 * and a run passes when its problem list stays empty.
 */
#include "CorvaneHost.h"
#include "PoisonedOut.h"

#include "ScratchFiles.h"
#include "Screenshot.h"
#include "BundleVariables.h"
#include "common/Format.h"
#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

// Loads the library at path; the failure, named, when it cannot be loaded.
HRESULT LoadLibraryAt(const std::wstring& path, HMODULE* module, std::wstring* error) {
    *module = ::LoadLibraryW(path.c_str());
    if (*module) return S_OK;
    // Read at once, because later calls may overwrite the thread's last error. Error 126, a module
    // not found, becomes 0x8007007E.
    const HRESULT hr = HRESULT_FROM_WIN32(::GetLastError());
    if (error) *error = fmt::Format(L"cannot load %ls, 0x%08lX", path.c_str(), static_cast<unsigned long>(hr));
    return hr;
}

template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
    // Null when the library has no such export, so callers test the result before using it. The
    // step through void* avoids compiler warnings about casts between unlike function types.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

constexpr wchar_t kPrerequisiteSetupTitle[] = L"Microsoft .NET Framework Install";
// The pause between two looks for the dialog. The wait before a screenshot is four of these, 200
// ms.
constexpr auto kLookInterval = std::chrono::milliseconds(50);

// Primwick's setup dialog when this process shows it, else null.
HWND FindPrerequisiteSetupDialog() {
    const HWND dialog = ::FindWindowW(L"#32770", kPrerequisiteSetupTitle);
    DWORD process = 0;
    if (!dialog || !::IsWindowVisible(dialog)) return nullptr;
    ::GetWindowThreadProcessId(dialog, &process);
    // FindWindowW searches the windows of the whole desktop, so a dialog of the same class and
    // title may belong to another process. Clicking in that one would install something outside
    // this run.
    return process == ::GetCurrentProcessId() ? dialog : nullptr;
}

// The engine's variables and script for the bundle: WixBundleOriginalSource and ...Folder point into bundleFolder
// unless the script sets them.
void PrepareEngine(const SampleBundle& bundle, const std::wstring& bundleFolder, BundleEngineDouble& engine) {
    std::wstring folder = bundleFolder;
    // "C:\Run" and "C:\Run\" both give "C:\Run\SampleBundle.exe". An empty folder stays empty,
    // which leaves the bare file name.
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    engine.SetString(bundle_variables::kWixBundleOriginalSource, folder + L"SampleBundle.exe");
    engine.SetString(bundle_variables::kWixBundleOriginalSourceFolder, folder);
    // Comes last so that values from the script replace the two set above.
    bundle.ApplyTo(engine);
}

// The run before the reload: the host entry at entryPath (Gantrel.dll, or the managed-host double alone, which has
// the same two exports) hands the engine's call to Primwick, whose user installs the runtime. It must end asking
// for the reload; what it executed is then present in the bundle.
bool RunPrerequisiteUserInterface(SampleBundle& bundle, const std::wstring& bundleFolder, const std::wstring& entryPath,
                                  SampleRun* run) {
    // This run has an engine of its own, so its log and results do not mix with those of the main
    // run. It is kept in run for the caller to inspect.
    run->prerequisiteEngine = MakeComObject<BundleEngineDouble>();
    BundleEngineDouble& engine = *run->prerequisiteEngine.get();
    PrepareEngine(bundle, bundleFolder, engine);
    const BOOTSTRAPPER_COMMAND command = bundle.command.Get();
    // Declared before application, so that on an early return the application is released first
    // and the library it came from is unloaded afterwards.
    GantrelHost entry;
    raii::ComPtr<IBootstrapperApplication> application;
    run->startResult = entry.Load(entryPath, &run->error);
    // The null user interface makes Create tell the managed-host double that the runtime is
    // missing.
    if (SUCCEEDED(run->startResult))
        run->startResult = entry.Create(engine, command, nullptr, application.put(), &run->error);
    if (FAILED(run->startResult)) return false;
    {
        // Watches from before the start until the engine has shut down. The block ends its thread
        // before the results are checked.
        PrerequisiteUser user(bundle.prerequisiteScreenshot);
        run->startResult = engine.Start(application.get());
        application.reset();  // the engine holds it now; Primwick leaves with Destroy
        if (FAILED(run->startResult)) {
            run->error = fmt::Format(L"the engine could not start Primwick's run, 0x%08lX",
                                     static_cast<unsigned long>(run->startResult));
            return false;
        }
        engine.WaitForShutdown(bundle.timeoutMs);
        // Fetched inside the block, because the picture's name goes away with user.
        run->prerequisiteScreenshot = user.Screenshot();
    }
    entry.Destroy();

    RunExpectation reload;
    // Everything else in the expectation keeps its default. There is no scripted user interface in
    // this run, hence the null passed to CheckRun.
    reload.shutdown = L"reload";
    for (const auto& problem : CheckRun(reload, engine, nullptr))
        run->problems.push_back(L"before the reload: " + problem);
    // Changes the caller's bundle: a package that was absent and has been executed here is
    // detected as present by the engine of the main run. Packages that were not executed keep
    // their state.
    const auto executed = engine.Result().executed;
    for (auto& package : bundle.script.packages)
        if (std::find(executed.begin(), executed.end(), package.id) != executed.end())
            package.state = BOOTSTRAPPER_PACKAGE_STATE_PRESENT;
    return run->problems.empty();
}

}  // namespace

HRESULT CorvaneHost::Load(const std::wstring& path, std::wstring* error) {
    const HRESULT hr = LoadLibraryAt(path, &module_, error);
    if (FAILED(hr)) return hr;
    createLogging = ExportOf<CreateLoggingImplFn>(module_, "CreateLoggingImpl");
    createSetupApp = ExportOf<CreateSetupAppImplFn>(module_, "CreateSetupAppImpl");
    // Both exports are required. If either is missing, Load fails with 0x8007007F and names the
    // file in the error text.
    if (!createLogging || !createSetupApp) {
        if (error) *error = path + L" lacks CreateLoggingImpl or CreateSetupAppImpl";
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    return S_OK;
}

HRESULT CorvaneHost::StartRun(BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                              std::wstring* error) {
    // Load must have succeeded first. This failure leaves the error text untouched.
    if (!createLogging || !createSetupApp) return E_UNEXPECTED;
    // Logging is created first because the setup application receives it. It is held in a member
    // and so outlives this call.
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
    // The local reference to the application ends with this method, so from here on the engine's
    // own reference has to keep it alive.
    hr = engine.Start(application.get());
    if (FAILED(hr) && error)
        *error = fmt::Format(L"the engine could not start, 0x%08lX", static_cast<unsigned long>(hr));
    return hr;
}

GantrelHost::~GantrelHost() {
    // Must precede FreeLibrary, since destroy_ points into the library.
    Destroy();
    if (module_) ::FreeLibrary(module_);
}

HRESULT GantrelHost::Load(const std::wstring& path, std::wstring* error) {
    const HRESULT hr = LoadLibraryAt(path, &module_, error);
    if (FAILED(hr)) return hr;
    create_ = ExportOf<PFN_BOOTSTRAPPER_APPLICATION_CREATE>(module_, "BootstrapperApplicationCreate");
    destroy_ = ExportOf<PFN_BOOTSTRAPPER_APPLICATION_DESTROY>(module_, "BootstrapperApplicationDestroy");
    // Create needs the one export and Destroy the other, so a library with just one of them is
    // refused.
    if (!create_ || !destroy_) {
        if (error) *error = path + L" lacks BootstrapperApplicationCreate or BootstrapperApplicationDestroy";
        return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    }
    return S_OK;
}

// Passes the role to the managed-host double through an environment variable that exists just for
// the duration of the call. The variable is cleared again whether or not creation succeeds, so
// that the role of a first run cannot leak into the next one in the same process.
HRESULT GantrelHost::Create(BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, IStandardUI* ui,
                            IBootstrapperApplication** application, std::wstring* error) {
    if (!create_) return E_UNEXPECTED;
    // The managed-host double takes its role from the environment (it is loaded inside Create).
    const wchar_t* variable = ui ? L"MBAHOST_DOUBLE_USER_INTERFACE" : L"MBAHOST_DOUBLE_RUNTIME";
    // A pointer travels as bare hexadecimal digits, so 0x1A2B0 becomes "1A2B0". It has a meaning
    // within this process alone, and ui must stay alive while the double uses it.
    const std::wstring value =
        ui ? fmt::Format(L"%llX", static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(ui))) : L"missing";
    ::SetEnvironmentVariableW(variable, value.c_str());
    HRESULT hr = S_OK;
    {
        const raii::CoInit com;  // this thread plays the bundle engine's, which has COM initialized
        hr = create_(&engine, &command, application);
    }
    ::SetEnvironmentVariableW(variable, nullptr);
    // Set on failure too, so that Destroy calls the library's destroy export after every attempt
    // to create.
    created_ = true;
    if (FAILED(hr)) {
        // The engine's own line, as the bundle engine logs a bootstrapper application that it could not create.
        const std::wstring text =
            fmt::Format(L"BootstrapperApplicationCreate failed, 0x%08lX", static_cast<unsigned long>(hr));
        // The log line carries the prefix "Engine: ", while the caller's error text goes without
        // it.
        engine.Log(BOOTSTRAPPER_LOG_LEVEL_ERROR, (L"Engine: " + text).c_str());
        if (error) *error = text;
    }
    return hr;
}

HRESULT GantrelHost::StartRun(BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                              std::wstring* error) {
    raii::ComPtr<IBootstrapperApplication> application;
    HRESULT hr = Create(engine, command, ui.AsStandardUI(), application.put(), error);
    // Create has already filled in the error text, so it is passed on as it is.
    if (FAILED(hr)) return hr;
    hr = engine.Start(application.get());
    if (FAILED(hr) && error)
        *error = fmt::Format(L"the engine could not start, 0x%08lX", static_cast<unsigned long>(hr));
    return hr;
}

void GantrelHost::Destroy() {
    // Does nothing before Create or on a second call, because created_ is cleared below.
    // RunSampleBundle can therefore call it after runs that never used Gantrel, and the destructor
    // can call it again.
    if (created_ && destroy_) destroy_();
    created_ = false;
}

// The thread starts while the constructor is still running, so the mutex, the condition variable,
// the stop flag and the name must be declared ahead of thread_ in the class.
PrerequisiteUser::PrerequisiteUser(std::wstring screenshotName)
    : screenshotName_(std::move(screenshotName)), thread_([this] { Look(); }) {}

std::wstring PrerequisiteUser::Screenshot() {
    // Look holds this mutex except while it waits, so a call made while the picture is being saved
    // blocks until that is done. The result is empty when no screenshot was taken.
    const std::lock_guard<std::mutex> lock(mutex_);
    return screenshot_;
}

PrerequisiteUser::~PrerequisiteUser() {
    {
        // Setting the flag under the mutex keeps it from slipping in between Look's test of stop_
        // and the start of its wait, where the notification would be lost.
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    // Returns at once when Look has already clicked and ended. Otherwise the notification cuts its
    // wait short.
    thread_.join();
}

void PrerequisiteUser::Look() {
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns the value of stop_: false after 50 ms without a stop request, which leads
    // to another look, and true when the destructor asks for the end. The first look thus comes
    // about 50 ms after the start.
    while (!changed_.wait_for(lock, kLookInterval, [this] { return stop_; })) {
        const HWND dialog = FindPrerequisiteSetupDialog();
        // The dialog may be up before its button is, or may be showing no button with this
        // caption. Both give null, and the loop goes on looking.
        const HWND install = dialog ? ::FindWindowExW(dialog, nullptr, L"Button", L"Install") : nullptr;
        if (install) {
            if (!screenshotName_.empty()) {
                ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
                // The mutex is free during this wait. A stop request ends it early, but the
                // picture and the click still follow.
                changed_.wait_for(lock, kLookInterval * 4, [this] { return stop_; });  // let the screen catch up
                RECT area{};
                if (::GetWindowRect(dialog, &area)) screenshot_ = test_support::SaveScreenshot(area, screenshotName_);
            }
            ::PostMessageW(install, BM_CLICK, 0, 0);
            // The click was posted, not sent, so this thread does not wait for the dialog to
            // handle it while holding the mutex. One click is enough, so the search ends here.
            return;
        }
    }
}

bool PrepareCorvaneFolder(const std::wstring& folder, const std::wstring& configFolder, std::wstring* corvanePath,
                          std::wstring* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(folder);
    // A folder that already exists is no error, so the same folder can be prepared again for the
    // next run.
    fs::create_directories(target, ec);
    if (ec) {
        if (error) *error = L"cannot create " + folder;
        return false;
    }
    const auto copy = [&](const fs::path& from) {
        // FALSE lets the copy overwrite a file of the same name, so files from an earlier run are
        // replaced.
        if (::CopyFileW(from.c_str(), (target / from.filename()).c_str(), FALSE)) return true;
        if (error)
            *error = fmt::Format(L"cannot copy %ls to %ls, error %lu", from.c_str(), folder.c_str(), ::GetLastError());
        return false;
    };
    if (!copy(fs::path(test_support::ProgramFolder()) / L"Corvane.dll")) return false;
    // The host's entry beside it, when this program has one: a run may enter through Gantrel.
    for (const wchar_t* name : kHostEntryFiles) {
        const fs::path from = fs::path(test_support::ProgramFolder()) / name;
        // A file that this program does not have is skipped, but one that exists and cannot be
        // copied fails the preparation.
        if (fs::exists(from, ec) && !copy(from)) return false;
    }
    // The stop program ships next to the setup engine.
    if (!PlaceStopProgramDouble(folder, error)) return false;
    for (const wchar_t* name : kCorvaneConfigFiles) {
        const fs::path from = fs::path(configFolder) / name;
        // Each configuration file is optional. After the loop the folder reflects configFolder and
        // not a mixture of two configurations.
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
                     SampleRun* run, bool handOverSplash) {
    ForgetPoisonedUses();  // what an earlier run did is that run's problem
    run->engine = MakeComObject<BundleEngineDouble>();
    // Works on a copy, so that the splash setting of this run does not end up in the caller's
    // bundle.
    UIScript ui = bundle.ui;
    ui.handOverSplash = handOverSplash;
    run->ui = MakeComObject<ManagedUIDouble>(ui);
    PrepareEngine(bundle, bundleFolder, *run->engine.get());
    ProductDouble product;  // taken away again when the run is over
    // Needs the engine prepared first, because the version may come from a variable that the
    // script sets. An unset variable counts as an empty version.
    if (!product.LayOut(bundle.product, run->engine->String(bundle_variables::kNARVVersion).value_or(L""),
                        &run->error)) {
        run->startResult = E_FAIL;
        return false;
    }

    const BOOTSTRAPPER_COMMAND command = bundle.command.Get();
    run->startResult = start(*run->engine.get(), command, *run->ui.get(), &run->error);
    // A run that never started has no results to check. The reason stays in startResult and error,
    // and the problem list gets no entry for it.
    if (FAILED(run->startResult)) return false;
    run->engine->WaitForShutdown(bundle.timeoutMs);
    run->gantrel.Destroy();  // as the bundle engine does once the run has ended
    const auto problems = CheckRun(bundle.expect, *run->engine.get(), *run->ui.get());
    run->problems.insert(run->problems.end(), problems.begin(), problems.end());
    // Read before product goes out of scope and takes the laid out product away. Programs are
    // gathered only when the bundle states which ones it expects.
    if (bundle.expect.programs) run->programs = product.Programs(bundle.expect.programs->size());
    run->runOnce = ProductDouble::RunOnceCommand();
    for (auto& problem : CheckProduct(bundle.expect, run->programs, run->runOnce))
        run->problems.push_back(std::move(problem));
    return run->problems.empty();
}

bool RunSampleBundle(SampleBundle& bundle, const std::wstring& bundleFolder, const std::wstring& corvanePath,
                     SampleRun* run, const std::wstring& gantrelPath) {
    if (bundle.managedRuntimeMissing) {
        // "C:\Run\Corvane.dll" gives "C:\Run\mbahost.dll". The path must contain a backslash for
        // this to work.
        const std::wstring managedHost = corvanePath.substr(0, corvanePath.find_last_of(L'\\')) + L"\\mbahost.dll";
        // The main run takes place only when this one ended without problems. It also updates
        // bundle, so the main run sees the runtime's packages as present.
        if (!RunPrerequisiteUserInterface(bundle, bundleFolder, gantrelPath.empty() ? managedHost : gantrelPath, run))
            return false;
    }
    // Captures by reference, which holds because the other overload calls it before this method
    // returns. Loading happens inside it, so the library is loaded after the engine and the
    // product have been prepared.
    const auto start = [&](BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                           std::wstring* error) {
        // An empty gantrelPath selects direct entry through Corvane.dll. The host is a member of
        // run, so the library's owner outlives the callback.
        if (gantrelPath.empty()) {
            const HRESULT hr = run->host.Load(corvanePath, error);
            return FAILED(hr) ? hr : run->host.StartRun(engine, command, ui, error);
        }
        const HRESULT hr = run->gantrel.Load(gantrelPath, error);
        return FAILED(hr) ? hr : run->gantrel.StartRun(engine, command, ui, error);
    };
    // The managed user interface closes Gantrel's splash screen.
    return RunSampleBundle(bundle, bundleFolder, start, run, !gantrelPath.empty());
}
