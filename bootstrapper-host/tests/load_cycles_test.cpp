// Gantrel.dll loaded, used and unloaded again and again on one long-lived thread, as the bundle engine's thread does
// on every reload: the cycles must leave nothing behind, neither handles nor memory. They take turns through the
// host's roads: the splash screen shown, handed over by a follower (the close comes through a pool thread) or closed
// by Destroy, none, and a managed host that is missing (Create fails and closes the splash), and an engine that
// throws into Create. Loads that call nothing, many more of them, show what a load alone leaves.
#include <gtest/gtest.h>

#include "BundleEngineDouble.h"
#include "HostFolder.h"
#include "LoadCycles.h"
#include "SampleBundle.h"
#include "ScratchFiles.h"
#include "SplashHandOver.h"
#include "common/ComObject.h"
#include "common/Raii.h"

using namespace host_test;

namespace {

struct Road {
    Layout layout;
    bool follower;              // a follower hands the splash over before Destroy
    bool language;              // the bundle names the user interface's language (the library's locale is set)
    bool engineThrows = false;  // the engine throws into Create, whose barrier catches it on this thread
};

const Road kRoads[] = {
    {Layout{ManagedHost::Double, true}, true, true},          // splash handed over by a follower
    {Layout{ManagedHost::Double, false}, false, true},        // no splash
    {Layout{ManagedHost::Double, true}, false, false},        // splash closed by Destroy
    {Layout{ManagedHost::Missing, true}, false, true},        // Create fails and closes the splash
    {Layout{ManagedHost::Double, false}, false, true, true},  // the engine throws into Create
};
constexpr int kRoadCount = static_cast<int>(sizeof kRoads / sizeof kRoads[0]);

// A splash that closes costs about two seconds under this display. A road that loses one handle per load grows the
// count by two from the second turn to the last; a sound library's count is the same after each turn. Ten loads
// lie between the halves of the memory's figures: a loss of 20 KB per load crosses the margin.
constexpr int kTurns = 4;
constexpr size_t kHandleMargin = 1;

void Cycle(const Road& road) {
    ResetManagedHostDouble();  // its record of the calls, which grows with every load, is not the host's
    auto engine = MakeComObject<BundleEngineDouble>();
    engine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\Bundle\\");
    if (road.language) engine->SetString(L"DefinedSetupUILanguage", L"deu");
    if (road.engineThrows) {
        BundleScript script;
        script.throws.push_back(ScriptedThrow{L"GetVariableString"});
        engine->SetScript(script);
    }
    BundleCommandRecord record;
    BOOTSTRAPPER_COMMAND command = record.Get();
    IBootstrapperApplication* application = nullptr;
    HostFolder host(road.layout);
    ASSERT_TRUE(host.loaded());
    host.Create(engine.get(), &command, &application);
    if (road.follower) HandOverSplashScreen();
    host.Destroy();
    ASSERT_TRUE(host.Unload());
}

TEST(GantrelLoadCycles, LeaveNothingBehind) {
    const raii::CoInit com;  // this thread plays the bundle engine's, which outlives every load
    LoadVerbiskDouble();
    const auto growth = test_support::MeasureLoadCycles(kTurns, kRoadCount, [](int road) { Cycle(kRoads[road]); });
    EXPECT_LE(growth.handles, kHandleMargin) << test_support::DescribeHandles(growth);
    EXPECT_LE(growth.memory, test_support::kPrivateMemoryNoise) << test_support::DescribeMemory(growth);
    ResetManagedHostDouble();
}

// Loaded and let go with nothing called: the library's own start-up and unload. A hundred loads lie between the
// halves, so a loss of 2 KB per load crosses the margin.
TEST(GantrelLoadCycles, BareLoadsLeaveNoMemoryBehind) {
    const std::wstring gantrel = test_support::ProgramFolder() + L"\\Gantrel.dll";
    ASSERT_FALSE(IsLoaded(L"Gantrel.dll"));
    const auto growth = test_support::MeasureBareLoads(gantrel, 201);
    ASSERT_TRUE(growth) << "a load failed";
    EXPECT_LE(growth->memory, test_support::kPrivateMemoryNoise) << test_support::DescribeMemory(*growth);
}

}  // namespace
