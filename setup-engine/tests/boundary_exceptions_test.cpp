// Exceptions at the boundaries: a peer that throws a C++ exception into the real Corvane.dll (the bundle engine's
// double, the managed user interface's double or the start data it hands back) at each kind of boundary, and each
// run must still end cleanly, with the thrown HRESULT logged (E_OUTOFMEMORY for an allocation failure) and, where
// the run cannot go on, as its exit code. The chain and configuration are this test's data folder's.
//
// Corvane takes the machine-wide single-instance mutex: this test is one of the build's single-instance tests.
#include <gtest/gtest.h>

#include "BundleEngineDouble.h"
#include "BundleScenario.h"
#include "CorvaneHost.h"
#include "ManagedUIDouble.h"
#include "ScratchFiles.h"

using setup_test::Scenario;

namespace {

const Scenario kScenarios[] = {
    // The engine's callbacks: one at the start, one that ends a phase, one within a phase, and the shut-down.
    {"OnStartupEndsTheRunWithWhatItThrew",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
throw = Elevate
[expect]
exitCode = 0x8007000E
uiStates = 8
executed =
uiCalls = OnStartup:0, OnError(type=0, code=0x8007000E, param1=):1
logContains = SetupApp: Failed to complete OnStartup: it threw an exception (std::bad_alloc), 0x8007000E
)"},
    {"APhaseEndThatThrowsEndsTheRunThere",
     LR"(
[bundle]
throw = Plan
[expect]
exitCode = 0x8007000E
uiStates = 1, 2, 8
planned =
executed =
uiCalls = OnError:1
logContains = SetupApp: Failed to complete OnDetectComplete: it threw an exception (std::bad_alloc), 0x8007000E
)"},
    {"ACallbackWithinAPhaseThatThrowsFailsThePhase",
     LR"(
[ui]
throw = OnCurrentComponentChange
[expect]
exitCode = 0x8007000E
uiStates = 1, 2, 3, 8
executed =
uiCalls = OnError(type=0, code=0x8007000E, param1=):1
logContains = SetupApp: Failed to complete OnCachePackageBegin: it threw an exception (std::bad_alloc), 0x8007000E
logContains = Engine: OnCachePackageBegin(NARV64) answered IDERROR
)"},
    {"AShutdownThatThrowsStillEndsTheRun",
     LR"(
[ui]
throw = OnShutdown
[expect]
exitCode = 0
shutdown = none
executed = NARV64, Tidewell
uiCalls = SetupWaitOnShutdownForUIClosed:0
logContains = SetupApp: Failed to complete OnShutdown: it threw an exception (std::bad_alloc), 0x8007000E
)"},
    // A way of ending the run that throws in turn still leaves the engine asked to quit; a standard exception that
    // is no allocation failure is E_UNEXPECTED.
    {"EndingTheRunThrowsAsWellAndTheEngineStillQuits",
     LR"(
[ui]
throw = OnStateChange:error
[expect]
exitCode = 0x8000FFFF
uiStates = 1, 8
executed =
logContains = SetupApp: Failed to complete OnDetectComplete: it threw an exception (a peer's own error), 0x8000FFFF
logContains = SetupApp: Failed to complete ending the run after an exception: it threw an exception (a peer's own error), 0x8000FFFF
)"},

    // The elevation watcher's thread.
    {"TheElevationWatcherReportsWhatItThrew",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
elevation = pending
throwOffEngineThread = GetVariableNumeric
[expect]
exitCode = 0x8007000E
uiStates = 8
executed =
logContains = SetupApp: Failed to complete the elevation watcher: it threw an exception (std::bad_alloc), 0x8007000E
)"},

    // The user interface's callback: the start data that the user interface hands back throws while it is read.
    {"AStartWhoseDataThrowsIsRefusedWithTheHresult",
     LR"(
[ui]
throw = GetSetupAction
[expect]
exitCode = 0x8A280A03
executed =
uiCalls = callback.StartSetup:1, callback.OnUIError:1
logContains = SetupApp: Failed to complete StartSetup: it threw an exception (std::bad_alloc), 0x8007000E
)"},

    // The log: a line whose engine call throws is lost, never the run.
    {"ALogThatThrowsLosesItsLinesNotTheRun",
     LR"(
[bundle]
throw = Log
[expect]
exitCode = 0
uiStates = 1, 2, 3, 4, 6
executed = NARV64, Tidewell
logContains = Engine: Log threw std::bad_alloc into its caller
logLacks = SetupApp:
)"},
};

class BoundaryExceptions : public ::testing::TestWithParam<Scenario> {};

template <typename T>
ULONG RefsOf(T* object) {
    const ULONG refs = object->AddRef() - 1;
    object->Release();
    return refs;
}

}  // namespace

TEST_P(BoundaryExceptions, EndTheRunCleanly) { setup_test::PlayScenario(GetParam(), test_support::DataFolder()); }

INSTANTIATE_TEST_SUITE_P(Corvane, BoundaryExceptions, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// The export: what the creation throws comes back as its HRESULT, logged, and nothing it made survives.
TEST(BoundaryExceptionsAtTheExport, CreateSetupAppImplReturnsWhatWasThrownAndLeavesNothingBehind) {
    std::wstring corvane;
    std::wstring error;
    ASSERT_TRUE(setup_test::PrepareRunFolder(L"Export", test_support::DataFolder(), &corvane, &error)) << error;
    CorvaneHost host;
    ASSERT_EQ(S_OK, host.Load(corvane, &error)) << error;
    auto engine = MakeComObject<BundleEngineDouble>();
    auto ui = MakeComObject<ManagedUIDouble>();
    engine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\Bundle\\");
    BundleScript script;
    script.throws.push_back(ScriptedThrow{L"SetVariableString"});
    engine->SetScript(script);
    raii::ComPtr<IStandardLogging> logging;
    ASSERT_EQ(S_OK, host.createLogging(engine.get(), logging.put()));
    const ULONG engineRefs = RefsOf(engine.get());
    const ULONG loggingRefs = RefsOf(logging.get());
    const ULONG uiRefs = RefsOf(ui.get());
    BOOTSTRAPPER_COMMAND command{};
    command.action = BOOTSTRAPPER_ACTION_INSTALL;
    command.display = BOOTSTRAPPER_DISPLAY_FULL;

    IBootstrapperApplication* app = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY, host.createSetupApp(engine.get(), &command, logging.get(), ui.get(), &app));
    EXPECT_EQ(nullptr, app);
    EXPECT_TRUE(engine->LogContains(
        L"SetupApp: Failed to complete CreateSetupAppImpl: it threw an exception (std::bad_alloc), 0x8007000E"))
        << engine->LogText();
    EXPECT_EQ(RefsOf(engine.get()), engineRefs);
    EXPECT_EQ(RefsOf(logging.get()), loggingRefs);
    EXPECT_EQ(RefsOf(ui.get()), uiRefs);
}
