// Whole prerequisite runs through the real Primwick.dll: the bundle-engine double plays a bundle whose managed
// runtime is a missing prerequisite, Primwick's own dialogs are driven as a user would (found by title, clicked by
// control number, saved as screenshots), and each run must end as its script's [expect] section says (the format
// of samples/bundle/README.md). Each case lays out a folder as the managed host finds Primwick: the library with
// its two resource libraries and the bundle's configuration next to it.
//
// Primwick takes the machine-wide single-instance mutex and hands the splash screen over through machine-wide
// events: these cases never run beside others that do the same (the build's resource locks).
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>

#include "AsciiText.h"
#include "BundleVariables.h"
#include "CorvaneHost.h"
#include "DialogDriver.h"
#include "LoadCycles.h"
#include "ModuleWait.h"
#include "PeerThrow.h"
#include "ProcessThreads.h"
#include "SampleBundle.h"
#include "ScratchFiles.h"
#include "bundle/BootstrapperApplication.h"
#include "dialogs/DialogIds.h"

using namespace dialog_ids;
using namespace prereq_test;
using test_support::Narrow;

namespace {

constexpr wchar_t kStoredKeyPrefix[] = L"Software\\Orinthal\\Installer\\";
constexpr wchar_t kSplashWindowClass[] = L"SetupSplashWindow";

using CreateFunction = HRESULT(WINAPI*)(HRESULT, IBootstrapperEngine*, const BOOTSTRAPPER_COMMAND*,
                                        IBootstrapperApplication**);
using DestroyFunction = void(WINAPI*)();

// The text that the text-lookup double's every lookup throws for (on the looking thread), if any.
const wchar_t* g_throwingTextKey = nullptr;

void ThrowForTheKey(const wchar_t* key) {
    if (g_throwingTextKey && key && std::wstring(key) == g_throwingTextKey) ThrowAsPeer(PeerThrow::Allocation);
}

template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

class PrerequisiteRun : public ::testing::Test {
protected:
    // Lays out the case's folder (Primwick.dll with its two resource libraries, the bundle's configuration, and the
    // further files given, all from the test program's folder) and sets the engine up for the scenario.
    // A case that plays several runs names each (run): each has a folder and a copy of Primwick of its own.
    void Prepare(const wchar_t* scenario, std::initializer_list<const wchar_t*> furtherFiles = {},
                 const wchar_t* run = L"") {
        namespace fs = std::filesystem;
        const std::string caseName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::wstring name = std::wstring(caseName.begin(), caseName.end()) + run;
        folder_ = test_support::ProgramFolder() + L"\\prerequisite_run_test-runs\\" + name;
        fs::create_directories(folder_);
        const auto copy = [&](const std::wstring& from, const wchar_t* file) {
            return ::CopyFileW((from + L"\\" + file).c_str(), (folder_ + L"\\" + file).c_str(), FALSE) != FALSE;
        };
        for (const wchar_t* file : {L"Primwick.dll", L"Panelkit.dll", L"Faultkit.dll"})
            ASSERT_TRUE(copy(test_support::ProgramFolder(), file)) << ::GetLastError();
        for (const wchar_t* file : furtherFiles)
            ASSERT_TRUE(copy(test_support::ProgramFolder(), file)) << ::GetLastError();
        for (const wchar_t* file : {L"Settings.ini", L"BootstrapperApplicationData.xml"})
            ASSERT_TRUE(copy(test_support::DataFolder(), file)) << ::GetLastError();

        bundleName_ = L"Prerequisite " + name;
        PrepareEngine(scenario);
    }

    // A new engine for the scenario, in the folder laid out already (Primwick never lets its resource libraries go).
    void PrepareEngine(const wchar_t* scenario) {
        bundle_ = SampleBundle{};
        ASSERT_TRUE(LoadBundle(scenario, &bundle_));
        engine_ = MakeComObject<BundleEngineDouble>();
        engine_->SetString(bundle_variables::kWixBundleOriginalSource, bundleFolder_ / L"SampleBundle.exe");
        engine_->SetString(bundle_variables::kWixBundleOriginalSourceFolder, bundleFolder_.path() + L"\\");
        bundle_.ApplyTo(*engine_.get());
        command_ = bundle_.command.Get();
    }

    // The chain every case plays with the scenario's sections added, under the case's own bundle name.
    bool LoadBundle(const wchar_t* scenario, SampleBundle* bundle) const {
        const std::wstring script = test_support::ReadUtf8(test_support::DataFilePath(L"Bundle.ini")) + scenario +
                                    L"\n[strings]\nWixBundleName = " + bundleName_ + L"\n";
        ScriptFile file;
        std::wstring error;
        const bool loaded = ScriptFile::Parse(script, &file, &error) && SampleBundle::Load(file, bundle, &error);
        EXPECT_TRUE(loaded) << Narrow(error);
        return loaded;
    }

    // Prepares the case, loads its copy of Primwick.dll, creates the application as the managed host does and
    // hands it to the engine, which starts the run.
    void Start(const wchar_t* scenario, const wchar_t* run = L"") {
        threadsBefore_ = ThreadsOfThisProcess();
        Prepare(scenario, {}, run);
        if (HasFatalFailure()) return;
        library_.reset(::LoadLibraryW((folder_ + L"\\Primwick.dll").c_str()));
        ASSERT_TRUE(library_);
        const auto create = ExportOf<CreateFunction>(library_.get(), "MbaPrereqBootstrapperApplicationCreate");
        destroy_ = ExportOf<DestroyFunction>(library_.get(), "MbaPrereqBootstrapperApplicationDestroy");
        ASSERT_TRUE(create && destroy_);
        raii::ComPtr<IBootstrapperApplication> application;
        ASSERT_EQ(S_OK, create(S_OK, engine_.get(), &command_, application.put()));
        ASSERT_EQ(S_OK, engine_->Start(application.get()));
    }

    // The texts come from the text-lookup double, whose lookup of the key throws into Primwick, as a text library
    // that breaks the rules would; the dialogs keep the titles that the cases look for.
    void LookUpTextsThrowingFor(const wchar_t* key) {
        const HMODULE verbisk = ::LoadLibraryW((test_support::ProgramFolder() + L"\\verbisk\\Verbisk.dll").c_str());
        ASSERT_NE(nullptr, verbisk);  // never freed: Primwick finds it in the process and keeps using it
        using SetText = void (*)(const wchar_t*, const wchar_t*);
        using OnLookup = void (*)(void (*)(const wchar_t*));
        const auto setText = ExportOf<SetText>(verbisk, "VerbiskDoubleSetText");
        const auto onLookup = ExportOf<OnLookup>(verbisk, "VerbiskDoubleOnLookup");
        ASSERT_TRUE(setText && onLookup);
        setText(L"ProductSetupTitle", L"%s Install");
        setText(L"CancelTitleFormat", L"%s Setup Cancel");
        g_throwingTextKey = key;
        onLookup(&ThrowForTheKey);
    }

    // Waits for the end of the run, destroys the application as the managed host does, lets the library go (no
    // thread of it may be left) and checks the run against its expectation.
    void Finish() {
        engine_->WaitForShutdown(bundle_.timeoutMs);
        destroy_();
        library_.reset();
        ExpectPrimwickUnloaded();
        ExpectRunAsScripted();
    }

    // A thread of Primwick's keeps the library loaded while it runs; any other it started would be new here too
    // (the engine's thread has ended with the run).
    void ExpectPrimwickUnloaded() const {
        EXPECT_EQ(nullptr, ::GetModuleHandleW((folder_ + L"\\Primwick.dll").c_str()))
            << "Primwick.dll stayed loaded after Destroy";
        if (!threadsBefore_.empty()) {
            EXPECT_TRUE(ThreadsStartedSince(threadsBefore_).empty()) << "a thread that the run started still runs";
        }
    }

    void ExpectRunAsScripted() const {
        const auto problems = CheckRun(bundle_.expect, *engine_.get(), nullptr);
        std::wstring report;
        for (const auto& p : problems) report += p + L"\n";
        EXPECT_TRUE(problems.empty()) << Narrow(report) << "\n"
                                      << Narrow(RunSummary(*engine_.get(), nullptr) + engine_->LogText());
    }

    void TearDown() override {
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (kStoredKeyPrefix + bundleName_).c_str(), KEY_WOW64_64KEY, 0);
    }

    BundleEngineDouble::RunResult Result() const { return engine_->Result(); }

    test_support::ScratchFolder bundleFolder_;
    std::wstring folder_;
    std::wstring bundleName_;
    SampleBundle bundle_;
    BOOTSTRAPPER_COMMAND command_{};
    raii::ComPtr<BundleEngineDouble> engine_;
    raii::Library library_;
    DestroyFunction destroy_ = nullptr;
    std::set<DWORD> threadsBefore_;  // this process's threads before the run (Start)
};

}  // namespace

TEST_F(PrerequisiteRun, AFreshInstallRunsTheSecondPassAndAsksForTheReload) {
    Start(
        LR"(
[expect]
exitCode = 0
shutdown = reload
planned = NetFx48:none, NARV64:none, Tidewell:none
executed = NetFx48
logContains = SetupApp: Forcing install of prerequisite component: NetFx48
logContains = SetupApp: Skipping non-prereq component during prereq setup: NARV64
logContains = SetupApp: Uninstalling Prereq Setup Package
)");
    const HWND setup = WaitForDialog(kSetupTitle);
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(
        L"NARV Setup needs Microsoft .NET Framework before it can continue.\n\nSelect Install to install it "
        L"now, or Cancel to quit Setup.",
        ItemText(setup, kSetupText));
    EXPECT_TRUE(SaveScreenshot(setup, L"run-setup"));
    Click(setup, kInstallButton);
    EXPECT_TRUE(WaitUntilGone(setup));  // the completed run closes it
    Finish();
    // The install, then the uninstall that leaves every package as it is and takes only the registration.
    EXPECT_EQ(2, Result().planCount);
    EXPECT_EQ(2, Result().applyCount);
}

TEST_F(PrerequisiteRun, CancelAtTheSetupDialogEndsTheRunAsCancelled) {
    Start(
        LR"(
[expect]
exitCode = 0x80070642
shutdown = none
planned =
executed =
logContains = SetupApp: User cancelled while waiting to start setup
)");
    const HWND setup = WaitForDialog(kSetupTitle);
    ASSERT_NE(nullptr, setup);
    Click(setup, kCancelButton);
    const HWND prompt = WaitForDialog(kCancelTitle);
    ASSERT_NE(nullptr, prompt);
    Click(prompt, kYesButton);
    EXPECT_TRUE(WaitUntilGone(setup));
    Finish();
}

TEST_F(PrerequisiteRun, AConfigurationErrorIsShownWithItsTextAndFailsTheRun) {
    Start(
        LR"(
[command]
commandLine = /Type
[expect]
exitCode = 0x80070643
shutdown = none
planned =
executed =
logContains = SetupApp: Failed to handle configuration, 0x8A280A06
)");
    const HWND error = WaitForDialog(kErrorTitle);
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(L"The command-line option Type needs a value.", ItemText(error, kErrorText));
    EXPECT_TRUE(SaveScreenshot(error, L"run-error"));
    EXPECT_EQ(nullptr, FindOwnDialog(kSetupTitle));  // the run ends before the user interface starts
    Click(error, IDOK);
    Finish();
}

TEST_F(PrerequisiteRun, AFailedPrerequisiteIsAcknowledgedWithoutADialogAndNeverReloads) {
    Start(
        LR"(
[package NetFx48]
execute = 0x80070643
errorText = The runtime could not be installed.
[expect]
exitCode = 0x80070643
shutdown = none
executed =
failed = NetFx48
)");
    const HWND setup = WaitForDialog(kSetupTitle);
    ASSERT_NE(nullptr, setup);
    Click(setup, kInstallButton);
    EXPECT_TRUE(WaitUntilGone(setup));
    EXPECT_EQ(nullptr, FindOwnDialog(kErrorTitle));
    Finish();
    EXPECT_TRUE(engine_->LogContains(L"Engine: OnError"));
}

TEST_F(PrerequisiteRun, ARestartThePrerequisiteNeedsIsAskedForAtTheEnd) {
    Start(
        LR"(
[package NetFx48]
restart = required
[expect]
shutdown = restart
executed = NetFx48
)");
    const HWND setup = WaitForDialog(kSetupTitle);
    ASSERT_NE(nullptr, setup);
    Click(setup, kInstallButton);
    const HWND prompt = WaitForDialog(kInformationTitle);
    ASSERT_NE(nullptr, prompt);
    EXPECT_TRUE(SaveScreenshot(prompt, L"run-restart"));
    Click(prompt, kYesButton);
    Finish();
}

// The bundle engine's own road when the managed runtime is missing: Gantrel shows its splash screen and hands the
// call to the managed host, which gives it to Primwick; Primwick's start closes the splash screen, the runtime is
// installed and the run asks for the reload. The engine then loads Gantrel again (a new engine double stands for
// the reloaded engine, which finds the runtime installed) and the managed host runs the managed user interface
// over Corvane.dll, which installs the rest.
TEST_F(PrerequisiteRun, WithoutTheManagedRuntimeTheHostHandsOnToPrimwickAndReloadsIntoTheManagedUserInterface) {
    Prepare(
        LR"(
[expect]
exitCode = 0
shutdown = reload
executed = NetFx48
)",
        {L"Gantrel.dll", L"mbahost.dll", L"Corvane.dll", L"splash.jpg"});
    ASSERT_FALSE(HasFatalFailure());
    {
        GantrelHost gantrel;
        std::wstring error;
        ASSERT_EQ(S_OK, gantrel.Load(folder_ + L"\\Gantrel.dll", &error)) << Narrow(error);
        raii::ComPtr<IBootstrapperApplication> application;
        ASSERT_EQ(S_OK, gantrel.Create(*engine_.get(), command_, nullptr, application.put(), &error)) << Narrow(error);
        const HWND splash = ::FindWindowW(kSplashWindowClass, nullptr);
        EXPECT_NE(nullptr, splash) << Narrow(engine_->LogText());
        ASSERT_EQ(S_OK, engine_->Start(application.get()));
        application.reset();  // the engine holds the application now; it goes with Primwick's Destroy

        const HWND setup = WaitForDialog(kSetupTitle);
        ASSERT_NE(nullptr, setup);
        EXPECT_TRUE(WaitUntilGone(splash));  // Primwick's start handed it over
        Click(setup, kInstallButton);
        EXPECT_TRUE(WaitUntilGone(setup));
        engine_->WaitForShutdown(bundle_.timeoutMs);
        gantrel.Destroy();  // as the bundle engine does before it lets Gantrel go for the reload
    }
    ExpectPrimwickUnloaded();
    ExpectRunAsScripted();

    SampleBundle reloaded;
    ASSERT_TRUE(
        LoadBundle(LR"(
[numbers]
NARV64_OSTRELLO = 0
[package NetFx48]
state = present
[expect]
exitCode = 0
shutdown = none
executed = NARV64, Tidewell
uiStates = 1, 2, 3, 4, 6
)",
                   &reloaded));
    SampleRun run;
    const bool asExpected =
        RunSampleBundle(reloaded, bundleFolder_.path(), folder_ + L"\\Corvane.dll", &run, folder_ + L"\\Gantrel.dll");
    std::wstring report = run.error + L"\n";
    for (const auto& p : run.problems) report += p + L"\n";
    EXPECT_TRUE(asExpected) << Narrow(report + RunSummary(*run.engine.get(), *run.ui.get()) + run.engine->LogText());
    EXPECT_EQ(nullptr, ::FindWindowW(kSplashWindowClass, nullptr));
}

// Primwick loaded, used and let go again and again by one long-lived thread, as the managed host's is on every
// reload: the cycles take turns through a creation alone (with the user interface's language), a silent run whose
// start-up waits for the elevation, a run whose user presses Install, and a start-up that this thread makes itself
// (the engine's thread outlives every load) while the elevation comes; none may leave a handle or memory behind.
TEST_F(PrerequisiteRun, LoadCyclesLeaveNothingBehind) {
    const wchar_t* const roads[] = {
        LR"(
[strings]
DefinedSetupUILanguage = deu
)",
        LR"(
[command]
display = none
[numbers]
WixBundleElevated = 0
[expect]
exitCode = 0
shutdown = reload
executed = NetFx48
)",
        LR"(
[expect]
exitCode = 0
shutdown = reload
executed = NetFx48
)",
        LR"(
[numbers]
WixBundleElevated = 0
)"};
    constexpr int kRoads = 4;
    constexpr int kTurns = 4;
    constexpr size_t kHandleMargin = 1;  // a road that loses one handle per load grows the count by two
    // Eight loads lie between the halves of the memory's figures: a loss of 24 KB per load crosses the margin.
    bool prepared = false;
    const auto cycle = [&](int road) {
        if (!prepared) {
            Prepare(roads[road]);
            prepared = true;
        } else {
            PrepareEngine(roads[road]);
        }
        ASSERT_FALSE(HasFatalFailure());
        library_.reset(::LoadLibraryW((folder_ + L"\\Primwick.dll").c_str()));
        ASSERT_TRUE(library_);
        const auto create = ExportOf<CreateFunction>(library_.get(), "MbaPrereqBootstrapperApplicationCreate");
        destroy_ = ExportOf<DestroyFunction>(library_.get(), "MbaPrereqBootstrapperApplicationDestroy");
        raii::ComPtr<IBootstrapperApplication> application;
        ASSERT_EQ(S_OK, create(S_OK, engine_.get(), &command_, application.put()));
        if (road == 1 || road == 2) {
            ASSERT_EQ(S_OK, engine_->Start(application.get()));
            if (road == 2) {
                const HWND setup = WaitForDialog(kSetupTitle);
                ASSERT_NE(nullptr, setup);
                Click(setup, kInstallButton);
                EXPECT_TRUE(WaitUntilGone(setup));
            }
            engine_->WaitForShutdown(bundle_.timeoutMs);
        } else if (road == 3) {
            // The start-up asks for the elevation and watches for it; once granted, the watcher asks for the detect.
            EXPECT_EQ(S_OK, application->OnStartup());
            engine_->SetNumeric(bundle_variables::kWixBundleElevated, 1);
            EXPECT_TRUE(engine_->WaitForRequest(BundleEngineDouble::RequestKind::Detect, 1, 5000));
        }
        application.reset();
        destroy_();
        library_.reset();
        // A thread that has just let the run go may still be leaving.
        EXPECT_TRUE(test_support::WaitUntilUnloaded(folder_ + L"\\Primwick.dll", 5000));
        if (road == 1 || road == 2) ExpectRunAsScripted();
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (kStoredKeyPrefix + bundleName_).c_str(), KEY_WOW64_64KEY, 0);
    };
    const auto growth = test_support::MeasureLoadCycles(kTurns, kRoads, cycle);
    EXPECT_LE(growth.handles, kHandleMargin) << test_support::DescribeHandles(growth);
    EXPECT_LE(growth.memory, test_support::kPrivateMemoryNoise) << test_support::DescribeMemory(growth);
}

// Primwick loaded and let go with nothing called: the library's own start-up and unload. A hundred loads lie
// between the halves, so a loss of 2 KB per load crosses the margin.
TEST_F(PrerequisiteRun, BareLoadsLeaveNoMemoryBehind) {
    Prepare(L"");
    ASSERT_FALSE(HasFatalFailure());
    const std::wstring primwick = folder_ + L"\\Primwick.dll";
    const auto growth = test_support::MeasureBareLoads(primwick, 201);
    ASSERT_TRUE(growth) << "a load failed";
    EXPECT_LE(growth->memory, test_support::kPrivateMemoryNoise) << test_support::DescribeMemory(*growth);
}

// --- Exceptions at the boundaries: a peer throws a C++ exception into Primwick -----------------------------------

// The Create export: what the creation throws comes back as its HRESULT, logged; the module keeps the application
// it made until Destroy, which lets everything go (no thread of Primwick is left).
TEST_F(PrerequisiteRun, ACreateThatThrowsReturnsWhatWasThrownAndDestroyLetsEverythingGo) {
    Prepare(
        LR"(
[bundle]
throw = SetVariableString
)");
    ASSERT_FALSE(HasFatalFailure());
    library_.reset(::LoadLibraryW((folder_ + L"\\Primwick.dll").c_str()));
    ASSERT_TRUE(library_);
    const auto create = ExportOf<CreateFunction>(library_.get(), "MbaPrereqBootstrapperApplicationCreate");
    destroy_ = ExportOf<DestroyFunction>(library_.get(), "MbaPrereqBootstrapperApplicationDestroy");
    ASSERT_TRUE(create && destroy_);
    IBootstrapperApplication* application = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY, create(S_OK, engine_.get(), &command_, &application));
    EXPECT_EQ(nullptr, application);
    EXPECT_TRUE(
        engine_->LogContains(L"SetupApp: Failed to complete MbaPrereqBootstrapperApplicationCreate: it threw "
                             L"an exception (std::bad_alloc), 0x8007000E"))
        << Narrow(engine_->LogText());
    destroy_();
    library_.reset();
    ExpectPrimwickUnloaded();
}

// A user-interface job that throws (the status text of the planning state) is not swallowed: the user interface
// ends setup as after any failure of its own, its dialog goes, and the run goes on to its end without it.
TEST_F(PrerequisiteRun, AUserInterfaceJobThatThrowsEndsTheUserInterfaceAndTheRunGoesOnWithoutIt) {
    LookUpTextsThrowingFor(L"Planning");
    ASSERT_FALSE(HasFatalFailure());
    Start(
        LR"(
[expect]
exitCode = 0
executed = NetFx48
logContains = SetupApp: Failed to complete a user-interface job: it threw an exception (std::bad_alloc), 0x8007000E
)");
    const HWND setup = WaitForDialog(kSetupTitle);
    ASSERT_NE(nullptr, setup);
    Click(setup, kInstallButton);
    EXPECT_TRUE(WaitUntilGone(setup));
    Finish();
}

// A dialog procedure that throws (the cancel prompt's button texts) unwinds nothing through the window manager: the
// prompt ends as one that could not be shown, which cancels, as such a prompt always does.
TEST_F(PrerequisiteRun, ACancelPromptThatThrowsEndsAsOneThatCouldNotShowAndCancels) {
    LookUpTextsThrowingFor(L"ButtonText");
    ASSERT_FALSE(HasFatalFailure());
    Start(
        LR"(
[expect]
exitCode = 0x80070642
shutdown = none
executed =
logContains = SetupApp: Failed to complete a dialog message: it threw an exception (std::bad_alloc), 0x8007000E
logContains = SetupApp: User cancelled while waiting to start setup
)");
    const HWND setup = WaitForDialog(kSetupTitle);
    ASSERT_NE(nullptr, setup);
    Click(setup, kCancelButton);
    EXPECT_TRUE(WaitUntilGone(setup));
    Finish();
}

// Gantrel's Create export, which hands the call on to the managed host and Primwick: what it throws comes back as
// its HRESULT, logged, before any splash screen shows.
TEST_F(PrerequisiteRun, GantrelsCreateThatThrowsReturnsWhatWasThrown) {
    Prepare(
        LR"(
[bundle]
throw = GetVariableString
)",
        {L"Gantrel.dll", L"mbahost.dll", L"splash.jpg"});
    ASSERT_FALSE(HasFatalFailure());
    GantrelHost gantrel;
    std::wstring error;
    ASSERT_EQ(S_OK, gantrel.Load(folder_ + L"\\Gantrel.dll", &error)) << Narrow(error);
    raii::ComPtr<IBootstrapperApplication> application;
    EXPECT_EQ(E_OUTOFMEMORY, gantrel.Create(*engine_.get(), command_, nullptr, application.put(), &error));
    EXPECT_FALSE(application);
    EXPECT_TRUE(
        engine_->LogContains(L"SetupApp: Failed to complete BootstrapperApplicationCreate: it threw an "
                             L"exception (std::bad_alloc), 0x8007000E"))
        << Narrow(engine_->LogText());
    EXPECT_EQ(nullptr, ::FindWindowW(kSplashWindowClass, nullptr));
}

// The bundle engine calls a callback twice (then runs on, and the user presses Install). Whatever the repeat does to
// the run, the run ends, and after Destroy no thread of Primwick's runs and the library leaves the process.
TEST_F(PrerequisiteRun, ARepeatedEngineCallbackLeavesNoThreadAndNoLibraryBehind) {
    struct Case {
        const wchar_t* callback;
        const wchar_t* expect;  // what the run with the repeat comes to, besides its end with the reload
    };
    const Case cases[] = {
        // The start-up under way goes on: one detect, and the run as without the repeat.
        {L"OnStartup",
         LR"(
executed = NetFx48
logOnce = SetupApp: Start-up has begun already. Ignoring the repeated OnStartup.
logOnce = Engine: Detect requested
logLacks = FirstInstance - Already running.
)"},
        // The shut-down runs once; the repeat answers as it did.
        {L"OnShutdown",
         LR"(
executed = NetFx48
logOnce = SetupApp: Shut-down has run already. Ignoring the repeated OnShutdown.
logLacks = Failed to shutdown setup
)"},
        // The end of a phase repeated asks the engine for the next phase twice; the run still ends.
        {L"OnDetectComplete", L""},
        {L"OnPlanComplete", L""},
        {L"OnApplyComplete", L"executed = NetFx48\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.callback));
        const std::wstring scenario = std::wstring(L"[bundle]\nrepeat = ") + c.callback +
                                      L"\n[expect]\nexitCode = 0\nshutdown = reload\n" + c.expect;
        Start(scenario.c_str(), c.callback);
        ASSERT_FALSE(HasFatalFailure());
        const HWND setup = WaitForDialog(kSetupTitle);
        ASSERT_NE(nullptr, setup);
        Click(setup, kInstallButton);
        EXPECT_TRUE(WaitUntilGone(setup));
        Finish();
    }
}

// The engine refuses the quit at the end and never shuts the run down; it gives up on the run and the host destroys
// the application with the setup dialog still up. Without the shut-down nothing tells the user interface to close,
// and still no thread of Primwick's is left and the library leaves the process.
TEST_F(PrerequisiteRun, DestroyWithoutAShutDownLeavesNoThreadAndNoLibraryBehind) {
    Start(
        LR"(
[engine]
quit = 0x80004005
)");
    const HWND setup = WaitForDialog(kSetupTitle);
    ASSERT_NE(nullptr, setup);
    Click(setup, kInstallButton);
    ASSERT_TRUE(engine_->WaitForRequest(BundleEngineDouble::RequestKind::Quit));
    EXPECT_TRUE(::IsWindow(setup));
    EXPECT_FALSE(engine_->WaitForShutdown(0));  // the engine gives up: its thread lets the application go
    EXPECT_TRUE(engine_->WaitForShutdown());
    destroy_();
    library_.reset();
    ExpectPrimwickUnloaded();
    EXPECT_EQ(0u, engine_->CallbackCount(L"OnShutdown"));
}
