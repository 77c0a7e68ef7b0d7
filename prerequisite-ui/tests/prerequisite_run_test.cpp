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
#include <sstream>
#include <string>

#include "BundleVariables.h"
#include "DialogDriver.h"
#include "SampleBundle.h"
#include "ScratchFiles.h"
#include "bundle/BootstrapperApplication.h"
#include "dialogs/DialogIds.h"

using namespace dialog_ids;
using namespace prereq_test;

namespace {

constexpr wchar_t kStoredKeyPrefix[] = L"Software\\Orinthal\\Installer\\";

using CreateFunction = HRESULT(WINAPI*)(HRESULT, IBootstrapperEngine*, const BOOTSTRAPPER_COMMAND*,
                                        IBootstrapperApplication**);
using DestroyFunction = void(WINAPI*)();

std::wstring ReadText(const std::wstring& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    return std::wstring(text.begin(), text.end());  // the data files are ASCII
}

class PrerequisiteRun : public ::testing::Test {
protected:
    // Lays out the case's folder, loads its copy of Primwick.dll, creates the application as the managed host does
    // and hands it to the engine, which starts the run.
    void Start(const wchar_t* scenario) {
        namespace fs = std::filesystem;
        const std::string caseName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const std::wstring name(caseName.begin(), caseName.end());
        folder_ = test_support::ProgramFolder() + L"\\prerequisite_run_test-runs\\" + name;
        fs::create_directories(folder_);
        const auto copy = [&](const std::wstring& from, const wchar_t* file) {
            return ::CopyFileW((from + L"\\" + file).c_str(), (folder_ + L"\\" + file).c_str(), FALSE) != FALSE;
        };
        for (const wchar_t* file : {L"Primwick.dll", L"Panelkit.dll", L"Faultkit.dll"})
            ASSERT_TRUE(copy(test_support::ProgramFolder(), file)) << ::GetLastError();
        for (const wchar_t* file : {L"Settings.ini", L"BootstrapperApplicationData.xml"})
            ASSERT_TRUE(copy(test_support::DataFolder(), file)) << ::GetLastError();

        bundleName_ = L"Prerequisite " + name;
        const std::wstring script = ReadText(test_support::DataFilePath(L"Bundle.ini")) + scenario +
                                    L"\n[strings]\nWixBundleName = " + bundleName_ + L"\n";
        ScriptFile file;
        std::wstring error;
        ASSERT_TRUE(ScriptFile::Parse(script, &file, &error)) << error;
        ASSERT_TRUE(SampleBundle::Load(file, &bundle_, &error)) << error;
        engine_ = MakeComObject<BundleEngineDouble>();
        engine_->SetString(bundle_variables::kWixBundleOriginalSource, bundleFolder_ / L"SampleBundle.exe");
        engine_->SetString(bundle_variables::kWixBundleOriginalSourceFolder, bundleFolder_.path() + L"\\");
        bundle_.ApplyTo(*engine_.get());

        library_.reset(::LoadLibraryW((folder_ + L"\\Primwick.dll").c_str()));
        ASSERT_TRUE(library_);
        const auto create = reinterpret_cast<CreateFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library_.get(), "MbaPrereqBootstrapperApplicationCreate")));
        destroy_ = reinterpret_cast<DestroyFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library_.get(), "MbaPrereqBootstrapperApplicationDestroy")));
        ASSERT_TRUE(create && destroy_);
        command_ = bundle_.command.Get();
        raii::ComPtr<IBootstrapperApplication> application;
        ASSERT_EQ(S_OK, create(S_OK, engine_.get(), &command_, application.put()));
        ASSERT_EQ(S_OK, engine_->Start(application.get()));
    }

    // Waits for the end of the run, destroys the application as the managed host does, lets the library go (no
    // thread of it may be left) and checks the run against its expectation.
    void Finish() {
        engine_->WaitForShutdown(bundle_.timeoutMs);
        destroy_();
        const std::wstring path = folder_ + L"\\Primwick.dll";
        library_.reset();
        EXPECT_EQ(nullptr, ::GetModuleHandleW(path.c_str())) << "Primwick.dll stayed loaded after Destroy";
        const auto problems = CheckRun(bundle_.expect, *engine_.get(), nullptr);
        std::wstring report;
        for (const auto& p : problems) report += p + L"\n";
        EXPECT_TRUE(problems.empty()) << std::string(report.begin(), report.end()) << "\n"
                                      << Narrow(RunSummary(*engine_.get(), nullptr) + engine_->LogText());
    }

    void TearDown() override {
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (kStoredKeyPrefix + bundleName_).c_str(), KEY_WOW64_64KEY, 0);
    }

    static std::string Narrow(const std::wstring& text) {
        std::string out;
        for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
        return out;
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
