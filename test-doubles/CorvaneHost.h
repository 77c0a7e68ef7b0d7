#pragma once
// Plays the managed user interface's part at start: loads the real Corvane.dll, calls CreateLoggingImpl and
// CreateSetupAppImpl exactly as the managed user interface does (engine, command record, logging object, its
// IStandardUI) and hands the application to the bundle engine (the double's Start).
// Corvane is never unloaded, as it stays in the bundle engine's process until that ends: a thread of the run (the
// elevation watcher, the user interface's) may still be on its way out of the library when the run has ended.
#include "IStandardLogging.h"
#include "SampleBundle.h"
#include "common/Raii.h"
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

using CreateLoggingImplFn = HRESULT(WINAPI*)(IBootstrapperEngine* engine, IStandardLogging** logging);
using CreateSetupAppImplFn = HRESULT(WINAPI*)(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                                              IStandardLogging* logging, IStandardUI* ui,
                                              IBootstrapperApplication** application);

class CorvaneHost {
public:
    // Loads the library and finds both exports; a failure names what went wrong.
    HRESULT Load(const std::wstring& path, std::wstring* error);
    // CreateLoggingImpl, CreateSetupAppImpl, then engine.Start(application). The first failure is returned.
    HRESULT StartRun(BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                     std::wstring* error);

    CreateLoggingImplFn createLogging = nullptr;
    CreateSetupAppImplFn createSetupApp = nullptr;
    raii::ComPtr<IStandardLogging> logging;

private:
    HMODULE module_ = nullptr;  // deliberately never freed
};

// Plays the bundle engine's side of the host entry: loads Gantrel.dll, calls its BootstrapperApplicationCreate with
// the engine and the command record, and its BootstrapperApplicationDestroy at the end. The managed-host double
// next to Gantrel runs the given managed user interface over Corvane.dll, or, told that the managed runtime is
// missing, hands the call to Primwick.dll next to it (MbaHostDouble.cpp).
class GantrelHost {
public:
    ~GantrelHost();  // Destroy, then the library is let go
    HRESULT Load(const std::wstring& path, std::wstring* error);
    // BootstrapperApplicationCreate on this thread, with COM initialized as on the bundle engine's; a null ui means
    // that the managed runtime is missing.
    HRESULT Create(BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, IStandardUI* ui,
                   IBootstrapperApplication** application, std::wstring* error);
    // Create with the engine; on success the engine runs the application that came back.
    HRESULT StartRun(BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                     std::wstring* error);
    // Destroy: Gantrel's managed host lets its application go (Primwick, when it had the call, leaves the process).
    void Destroy();

private:
    HMODULE module_ = nullptr;
    PFN_BOOTSTRAPPER_APPLICATION_CREATE create_ = nullptr;
    PFN_BOOTSTRAPPER_APPLICATION_DESTROY destroy_ = nullptr;
    bool created_ = false;
};

// The user of the native prerequisite user interface: a thread of its own waits for Primwick's setup dialog in this
// process and presses its Install button, as a user who wants the runtime does. It stops looking when it goes.
// With a screenshot name it first saves the dialog as a PNG (test_support::SaveScreenshot) for a person to look at.
class PrerequisiteUser {
public:
    explicit PrerequisiteUser(std::wstring screenshotName = {});
    ~PrerequisiteUser();
    PrerequisiteUser(const PrerequisiteUser&) = delete;
    PrerequisiteUser& operator=(const PrerequisiteUser&) = delete;

    // The saved screenshot's path once the button was pressed; empty without one.
    std::wstring Screenshot();

private:
    void Look();

    std::wstring screenshotName_;
    std::wstring screenshot_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    std::thread thread_;
};

// The files Corvane reads next to itself.
inline constexpr const wchar_t* kCorvaneConfigFiles[] = {L"Settings.ini", L"BootstrapperApplicationData.xml"};
// The host's entry that may lie next to this program: Gantrel, the managed-host double and the splash image, and
// what the managed host loads when the managed runtime is missing: Primwick with its two resource libraries.
inline constexpr const wchar_t* kHostEntryFiles[] = {L"Gantrel.dll",  L"mbahost.dll",  L"splash.jpg",
                                                     L"Primwick.dll", L"Panelkit.dll", L"Faultkit.dll"};

// Lays out folder as the bundle lays out Corvane's: a copy of the Corvane.dll next to this program (with the
// files of kHostEntryFiles found there), and the files of kCorvaneConfigFiles that configFolder holds. Gives the copy's path. Each run needs a folder of its
// own: a loaded copy keeps its module folder and its current error for the rest of the process.
bool PrepareCorvaneFolder(const std::wstring& folder, const std::wstring& configFolder, std::wstring* corvanePath,
                          std::wstring* error);

// One complete run of a sample bundle against the real Corvane.dll.
struct SampleRun {
    raii::ComPtr<BundleEngineDouble> engine;
    raii::ComPtr<ManagedUIDouble> ui;
    CorvaneHost host;
    GantrelHost gantrel;
    // With the managed runtime missing: the engine of the run before the reload, Primwick's.
    raii::ComPtr<BundleEngineDouble> prerequisiteEngine;
    std::wstring prerequisiteScreenshot;  // Primwick's setup dialog as the user saw it, when one was asked for
    HRESULT startResult = E_UNEXPECTED;
    std::wstring error;                   // why the run could not start
    std::vector<std::wstring> problems;   // differences from the expectation (CheckRun), empty when as expected
    std::vector<std::wstring> programs;   // the programs the run started, when the expectation names them
    std::optional<std::wstring> runOnce;  // the product's RunOnce entry after the run (removed since)
};

// Creates the application and hands it to the engine (engine.Start); a failure names what went wrong.
using StartApplication = std::function<HRESULT(BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command,
                                               ManagedUIDouble& ui, std::wstring* error)>;

// Sets up the engine double (script, variables; WixBundleOriginalSource and ...Folder point into bundleFolder
// unless the script sets them) and the user-interface double, starts the run and waits for its end (watchdog:
// the bundle's timeoutMs). Returns false when the run could not start or did not come out as expected.
// With handOverSplash the user interface closes Gantrel's splash screen when it starts.
bool RunSampleBundle(SampleBundle& bundle, const std::wstring& bundleFolder, const StartApplication& start,
                     SampleRun* run, bool handOverSplash = false);
// The same with the application that the Corvane.dll at corvanePath creates, as the managed user interface does.
// With a gantrelPath the run enters through Gantrel.dll (the bundle engine's own road: Gantrel, the managed-host
// double, the managed user interface over Corvane.dll next to it); the user interface then closes the splash.
// When the bundle's managed runtime is missing, the managed host (through Gantrel, or the managed-host double next
// to Corvane entered directly) first hands the call to Primwick, whose user installs the runtime (PrerequisiteUser);
// that run must end asking for the reload. The packages it executed are then present in the bundle, and the reloaded
// run, the managed user interface's, is the one the expectation describes.
bool RunSampleBundle(SampleBundle& bundle, const std::wstring& bundleFolder, const std::wstring& corvanePath,
                     SampleRun* run, const std::wstring& gantrelPath = std::wstring());
