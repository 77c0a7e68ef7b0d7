#pragma once
// Plays the managed user interface's part at start: loads the real Corvane.dll, calls CreateLoggingImpl and
// CreateSetupAppImpl exactly as the managed user interface does (engine, command record, logging object, its
// IStandardUI) and hands the application to the bundle engine (the double's Start).
// Corvane is never unloaded, as it stays in the bundle engine's process until that ends: a thread of the run (the
// elevation watcher, the user interface's) may still be on its way out of the library when the run has ended.
#include "IStandardLogging.h"
#include "SampleBundle.h"
#include "common/Raii.h"
#include <functional>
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
// next to Gantrel runs the given managed user interface over Corvane.dll (MbaHostDouble.cpp).
class GantrelHost {
public:
    ~GantrelHost();  // Destroy, then the library is let go
    HRESULT Load(const std::wstring& path, std::wstring* error);
    // Create with the engine; on success the engine runs the application that came back.
    HRESULT StartRun(BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                     std::wstring* error);
    void Destroy();

private:
    HMODULE module_ = nullptr;
    PFN_BOOTSTRAPPER_APPLICATION_CREATE create_ = nullptr;
    PFN_BOOTSTRAPPER_APPLICATION_DESTROY destroy_ = nullptr;
    bool created_ = false;
};

// The folder of the running program, with a trailing backslash.
std::wstring ProgramFolder();

// The files Corvane reads next to itself.
inline constexpr const wchar_t* kCorvaneConfigFiles[] = {L"Settings.ini", L"BootstrapperApplicationData.xml"};
// The host's entry that may lie next to this program: Gantrel, the managed-host double and the splash image.
inline constexpr const wchar_t* kHostEntryFiles[] = {L"Gantrel.dll", L"mbahost.dll", L"splash.jpg"};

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
bool RunSampleBundle(SampleBundle& bundle, const std::wstring& bundleFolder, const std::wstring& corvanePath,
                     SampleRun* run, const std::wstring& gantrelPath = std::wstring());
