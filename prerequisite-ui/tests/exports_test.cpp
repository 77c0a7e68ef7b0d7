// Primwick.dll's two exports as the managed host calls them: undecorated, by name, from the real library.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <set>

#include "BundleEngineDouble.h"
#include "BundleVariables.h"
#include "DialogDriver.h"
#include "ProcessThreads.h"
#include "ScratchFiles.h"
#include "bundle/BootstrapperApplication.h"

namespace {

using CreateFunction = HRESULT(WINAPI*)(HRESULT, IBootstrapperEngine*, const BOOTSTRAPPER_COMMAND*,
                                        IBootstrapperApplication**);
using DestroyFunction = void(WINAPI*)();

struct Primwick {
    Primwick() : library(::LoadLibraryW((test_support::ProgramFolder() + L"\\Primwick.dll").c_str())) {
        create = reinterpret_cast<CreateFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library.get(), "MbaPrereqBootstrapperApplicationCreate")));
        destroy = reinterpret_cast<DestroyFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library.get(), "MbaPrereqBootstrapperApplicationDestroy")));
    }
    raii::Library library;
    CreateFunction create = nullptr;
    DestroyFunction destroy = nullptr;
};

}  // namespace

TEST(PrimwickExports, CreateHandsOutTheApplicationAndDestroyLetsItGo) {
    Primwick primwick;
    ASSERT_TRUE(primwick.create && primwick.destroy);
    auto engine = MakeComObject<BundleEngineDouble>();
    engine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\bundle\\");
    BOOTSTRAPPER_COMMAND command{};
    command.action = BOOTSTRAPPER_ACTION_INSTALL;
    command.display = BOOTSTRAPPER_DISPLAY_FULL;
    IBootstrapperApplication* application = nullptr;

    EXPECT_EQ(E_INVALIDARG, primwick.create(S_OK, nullptr, &command, &application));
    EXPECT_EQ(E_INVALIDARG, primwick.create(S_OK, engine.get(), nullptr, &application));
    EXPECT_EQ(E_INVALIDARG, primwick.create(S_OK, engine.get(), &command, nullptr));

    ASSERT_EQ(S_OK, primwick.create(E_FAIL, engine.get(), &command, &application));
    ASSERT_NE(nullptr, application);
    IBootstrapperApplication* again = nullptr;
    EXPECT_EQ(S_OK, application->QueryInterface(IID_IBootstrapperApplication, reinterpret_cast<void**>(&again)));
    again->Release();
    application->Release();  // the host's reference; the module keeps its own until Destroy
    primwick.destroy();
    primwick.destroy();  // nothing held any more: nothing happens
    EXPECT_TRUE(engine->Violations().empty()) << engine->ViolationText();
}

TEST(PrimwickExports, DestroyWithoutCreateDoesNothing) {
    Primwick primwick;
    ASSERT_TRUE(primwick.destroy);
    primwick.destroy();
}

// The host calls the exports out of turn, or gives up on a run: whatever it does, once it has let the library go no
// thread of Primwick's runs and the library has left the process (a thread of its own would keep it loaded).
TEST(PrimwickExports, ExportsCalledOutOfTurnLeaveNoThreadAndNoLibraryBehind) {
    using Applications = std::vector<raii::ComPtr<IBootstrapperApplication>>;
    struct Case {
        const char* name;
        // What the host does with the loaded library and the engine; the applications it got are released after.
        std::function<void(Primwick&, BundleEngineDouble&, const BOOTSTRAPPER_COMMAND&, Applications*)> host;
    };
    const auto create = [](Primwick& primwick, BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command,
                           Applications* applications) {
        applications->emplace_back();
        ASSERT_EQ(S_OK, primwick.create(S_OK, &engine, &command, applications->back().put()));
    };
    const Case cases[] = {
        {"CreateTwiceWithoutDestroy",
         [&](Primwick& primwick, BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command,
             Applications* applications) {
             create(primwick, engine, command, applications);
             create(primwick, engine, command, applications);
             primwick.destroy();
         }},
        {"DestroyTwice",
         [&](Primwick& primwick, BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command,
             Applications* applications) {
             create(primwick, engine, command, applications);
             primwick.destroy();
             primwick.destroy();
         }},
        // The engine starts the run and waits on it for good (the elevation asked for at start-up never comes);
        // the host destroys the application it still holds, and only then does the engine let it go.
        {"DestroyInTheMiddleOfARun",
         [&](Primwick& primwick, BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command,
             Applications* applications) {
             create(primwick, engine, command, applications);
             ASSERT_EQ(S_OK, engine.Start(applications->back().get()));
             // Destroy between callbacks, as a host does: the engine has asked and now only waits.
             ASSERT_TRUE(engine.WaitForCallback(L"OnElevate"));
             ASSERT_TRUE(engine.WaitForElevatedWatch());
             primwick.destroy();
             EXPECT_FALSE(engine.WaitForShutdown(0));  // the engine gives up on the run that never went on
             EXPECT_TRUE(engine.WaitForShutdown());    // its thread lets the application go and ends
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::set<DWORD> threadsBefore = prereq_test::ThreadsOfThisProcess();
        {
            Primwick primwick;
            ASSERT_TRUE(primwick.create && primwick.destroy);
            auto engine = MakeComObject<BundleEngineDouble>();
            engine->SetString(bundle_variables::kWixBundleOriginalSourceFolder, L"C:\\bundle\\");
            engine->SetNumeric(bundle_variables::kWixBundleElevated, 0);
            BundleScript script;
            script.elevation = ElevationOutcome::Pending;
            engine->SetScript(script);
            BOOTSTRAPPER_COMMAND command{};
            command.action = BOOTSTRAPPER_ACTION_INSTALL;
            command.display = BOOTSTRAPPER_DISPLAY_FULL;
            Applications applications;
            c.host(primwick, *engine.get(), command, &applications);
            applications.clear();
        }
        EXPECT_EQ(nullptr, ::GetModuleHandleW((test_support::ProgramFolder() + L"\\Primwick.dll").c_str()))
            << "Primwick.dll stayed loaded";
        EXPECT_TRUE(prereq_test::ThreadsStartedSince(threadsBefore).empty()) << "a thread of Primwick's still runs";
    }
}
