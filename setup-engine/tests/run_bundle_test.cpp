// Scripted bundle runs against the real Corvane.dll: the bundle-engine double plays the bundle, the
// user-interface double answers, and each run must end as its script expects.
#include "CorvaneHost.h"
#include <gtest/gtest.h>

namespace {

using Kind = BundleEngineDouble::RequestKind;

// The chain of the sample bundle: a prerequisite already there, the product, the post-install program, and an
// older bundle that the install replaces.
const wchar_t kChain[] =
    LR"(
[strings]
WixBundleName = Orinthal NARV
[versions]
WixBundleVersion = 2020.2.7.0
[package VCRuntime]
state = present
[package NARV64]
state = absent
[package Tidewell]
state = absent
[related {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}]
relation = upgrade
operation = majorupgrade
version = 2019.1.3.0
)";

struct Case {
    const char* name;
    const wchar_t* script;  // added to the chain
};

const Case kCases[] = {
    {"PlainInstallAlreadyElevated",
     LR"(
[numbers]
WixBundleElevated = 1
[expect]
exitCode = 0
shutdown = none
executed = NARV64, Tidewell, {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}
uiStates = 2, 3, 4, 6
logContains = SetupApp: The setup was run elevated
)"},
    {"ElevatesAtStartupThenInstalls",
     LR"(
[bundle]
elevation = elevated
[expect]
exitCode = 0
executed = NARV64, Tidewell, {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}
uiStates = 2, 3, 4, 6
logLacks = The setup was run elevated
)"},
    {"ElevationDeclinedCancelsTheRun",
     LR"(
[bundle]
elevation = declined
[expect]
exitCode = 0x80070642
executed =
uiStates = 7
logContains = SetupApp: User Cancelled Setup. Exiting Setup, 0x80070642
)"},
    {"ElevationRefusedDetectsWithoutIt",
     LR"(
[bundle]
elevation = refused
elevationError = 0x80004005
[expect]
exitCode = 0
executed = NARV64, Tidewell, {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}
logContains = SetupApp: Failed to begin elevation at startup. Continuing with regular elevation., 0x80004005
)"},
    {"FailedPackageRollsBackAndEndsTheRun",
     LR"(
[numbers]
WixBundleElevated = 1
[package Extra]
state = absent
execute = 0x80070643
errorText = The product could not be installed.
[expect]
exitCode = 0x80070643
executed = NARV64, Tidewell
failed = Extra
rolledBack = Extra, Tidewell, NARV64
uiStates = 2, 3, 4, 5, 8
)"},
    {"FailedUninstallSkipsRollback",
     LR"(
[bundle]
installed = 1
[command]
action = uninstall
[numbers]
WixBundleElevated = 1
[package Extra]
state = present
execute = 0x80070643
[expect]
exitCode = 0x80070643
executed =
failed = Extra
rolledBack =
logContains = SetupApp: Skipping Rollback Actions for Uninstall
)"},
    {"ApplyRetriedOnceWhenTheElevatedProcessFailsToStart",
     LR"(
[bundle]
elevation = refused
applyLaunchFailures = 1
[expect]
exitCode = 0
executed = NARV64, Tidewell, {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}
logContains = SetupApp: Retrying the apply stage based on a known failure to launch elevated child process.
)"},
    {"SecondLaunchFailureEndsTheRun",
     LR"(
[bundle]
elevation = refused
applyLaunchFailures = 2
[expect]
exitCode = 0x800700E8
executed =
)"},
    {"CacheFailureEndsTheRun",
     LR"(
[numbers]
WixBundleElevated = 1
[package Extra]
state = absent
acquire = 0x80070002
[expect]
exitCode = 0x80070002
executed =
uiStates = 2, 3, 8
)"},
};

class BundleRun : public ::testing::TestWithParam<Case> {};

std::wstring Report(const SampleRun& run) {
    std::wstring out = L"\n" + run.error + L"\n";
    for (const auto& p : run.problems) out += L"  " + p + L"\n";
    if (run.engine)
        out += L"--- callbacks ---\n" + run.engine->CallbackText() + L"--- log ---\n" + run.engine->LogText();
    if (run.ui) out += L"--- user interface ---\n" + run.ui->CallText();
    return out;
}

}  // namespace

TEST_P(BundleRun, EndsAsScripted) {
    ScriptFile file;
    std::wstring error;
    ASSERT_TRUE(ScriptFile::Parse(std::wstring(kChain) + GetParam().script, &file, &error)) << error;
    SampleBundle bundle;
    ASSERT_TRUE(SampleBundle::Load(file, &bundle, &error)) << error;
    SampleRun run;
    const bool asExpected = RunSampleBundle(bundle, ProgramFolder(), ProgramFolder() + L"Corvane.dll", &run);
    EXPECT_TRUE(asExpected) << Report(run);
}

INSTANTIATE_TEST_SUITE_P(Corvane, BundleRun, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BundleRunRoad, ElevationAtStartupDetectsFromTheWatchingThread) {
    ScriptFile file;
    std::wstring error;
    ASSERT_TRUE(ScriptFile::Parse(std::wstring(kChain) + L"[bundle]\nelevation = elevated\n", &file, &error));
    SampleBundle bundle;
    ASSERT_TRUE(SampleBundle::Load(file, &bundle, &error)) << error;
    SampleRun run;
    ASSERT_TRUE(RunSampleBundle(bundle, ProgramFolder(), ProgramFolder() + L"Corvane.dll", &run)) << Report(run);

    // OnStartup asks for elevation on the engine's thread; the detect comes from the thread that saw it.
    const auto requests = run.engine->Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, Kind::Elevate);
    EXPECT_EQ(requests[1].kind, Kind::Detect);
    EXPECT_NE(requests[0].threadId, requests[1].threadId);
    EXPECT_EQ(run.engine->RequestCount(Kind::Elevate), 1u);

    // The start-up publishes the bundle's folder without its trailing backslash.
    std::wstring folder = ProgramFolder();
    folder.pop_back();
    EXPECT_EQ(run.engine->String(L"OriginalSourceFolderNoTrailingBackslash"), folder);
    // The plan follows the engine's action, and every callback with an answer got one the engine knows.
    EXPECT_EQ(run.engine->Result().planned.size(), 4u);
    for (const auto& c : run.engine->Callbacks())
        if (c.hasAnswer && c.name != L"OnStartup") {
            EXPECT_NE(std::wstring(AnswerName(c.answer)), L"(other)") << c.name;
        }
}
