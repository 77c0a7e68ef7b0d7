// Start-up: the guard of an application that is not (fully) initialized, and the elevation at start-up.
#include <functional>

#include "AppFixture.h"
#include "SetupErrors.h"

using Kind = BundleEngineDouble::RequestKind;

namespace {

// Every overridden callback on the application, with the answer it must give when its guard fails.
struct GuardCase {
    const char* name;
    std::function<int(StandardSetupApp&)> call;
    int answer;
};

std::vector<GuardCase> GuardCases() {
    static BOOTSTRAPPER_REQUEST_STATE state = BOOTSTRAPPER_REQUEST_STATE_PRESENT;
    return {
        {"OnStartup", [](StandardSetupApp& a) { return static_cast<int>(a.OnStartup()); }, S_OK},
        {"OnShutdown", [](StandardSetupApp& a) { return a.OnShutdown(); }, IDNOACTION},
        {"OnDetectBegin", [](StandardSetupApp& a) { return a.OnDetectBegin(TRUE, 1); }, IDERROR},
        {"OnDetectRelatedBundle",
         [](StandardSetupApp& a) {
             return a.OnDetectRelatedBundle(L"B", BOOTSTRAPPER_RELATION_UPGRADE, L"", TRUE, 1,
                                            BOOTSTRAPPER_RELATED_OPERATION_NONE);
         },
         IDERROR},
        {"OnDetectPackageBegin", [](StandardSetupApp& a) { return a.OnDetectPackageBegin(L"P"); }, IDERROR},
        {"OnDetectRelatedMsiPackage",
         [](StandardSetupApp& a) {
             return a.OnDetectRelatedMsiPackage(L"P", L"C", TRUE, 1, BOOTSTRAPPER_RELATED_OPERATION_NONE);
         },
         IDERROR},
        {"OnDetectPackageComplete",
         [](StandardSetupApp& a) {
             a.OnDetectPackageComplete(L"P", S_OK, BOOTSTRAPPER_PACKAGE_STATE_PRESENT);
             return 0;
         },
         0},
        {"OnDetectComplete",
         [](StandardSetupApp& a) {
             a.OnDetectComplete(S_OK);
             return 0;
         },
         0},
        {"OnPlanRelatedBundle", [](StandardSetupApp& a) { return a.OnPlanRelatedBundle(L"B", &state); }, IDERROR},
        {"OnPlanPackageBegin", [](StandardSetupApp& a) { return a.OnPlanPackageBegin(L"P", &state); }, IDERROR},
        {"OnPlanComplete",
         [](StandardSetupApp& a) {
             a.OnPlanComplete(S_OK);
             return 0;
         },
         0},
        {"OnProgress", [](StandardSetupApp& a) { return a.OnProgress(1, 2); }, IDERROR},
        {"OnError",
         [](StandardSetupApp& a) {
             return a.OnError(BOOTSTRAPPER_ERROR_TYPE_ELEVATE, nullptr, 1602, L"", 0, 0, nullptr, IDNOACTION);
         },
         IDNOACTION},
        {"OnCacheBegin", [](StandardSetupApp& a) { return a.OnCacheBegin(); }, IDERROR},
        {"OnCachePackageBegin", [](StandardSetupApp& a) { return a.OnCachePackageBegin(L"P", 1, 1); }, IDERROR},
        {"OnCacheAcquireBegin",
         [](StandardSetupApp& a) { return a.OnCacheAcquireBegin(L"P", L"p", BOOTSTRAPPER_CACHE_OPERATION_COPY, L"s"); },
         IDERROR},
        {"OnResolveSource", [](StandardSetupApp& a) { return a.OnResolveSource(L"P", L"p", L"l", L"d"); }, IDERROR},
        {"OnCacheAcquireComplete",
         [](StandardSetupApp& a) { return a.OnCacheAcquireComplete(L"P", L"p", E_FAIL, IDNOACTION); }, IDNOACTION},
        {"OnCacheVerifyComplete",
         [](StandardSetupApp& a) { return a.OnCacheVerifyComplete(L"P", L"p", E_FAIL, IDNOACTION); }, IDNOACTION},
        {"OnCachePackageComplete",
         [](StandardSetupApp& a) { return a.OnCachePackageComplete(L"P", E_FAIL, IDNOACTION); }, IDNOACTION},
        {"OnExecuteBegin", [](StandardSetupApp& a) { return a.OnExecuteBegin(1); }, IDERROR},
        {"OnExecutePackageBegin", [](StandardSetupApp& a) { return a.OnExecutePackageBegin(L"P", TRUE); }, IDERROR},
        {"OnExecuteFilesInUse", [](StandardSetupApp& a) { return a.OnExecuteFilesInUse(L"P", 0, nullptr); },
         IDNOACTION},
        {"OnExecutePackageComplete",
         [](StandardSetupApp& a) {
             return a.OnExecutePackageComplete(L"P", E_FAIL, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION);
         },
         IDNOACTION},
        {"OnApplyComplete",
         [](StandardSetupApp& a) { return a.OnApplyComplete(S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE); }, IDNOACTION},
        {"ActionComplete success", [](StandardSetupApp& a) { return static_cast<int>(a.ActionComplete(1, S_OK)); },
         S_OK},
        {"ActionComplete failure", [](StandardSetupApp& a) { return static_cast<int>(a.ActionComplete(1, E_FAIL)); },
         S_OK},
    };
}

}  // namespace

// Nothing held at all: no logging, no engine, no setup manager. Every callback answers and nothing is called
// through a missing object.
TEST(AppGuard, UninitializedApplicationNeverCallsThroughMissingObjects) {
    auto app = MakeComObject<StandardSetupApp>();
    for (const auto& c : GuardCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(*app.get()), c.answer);
    }
    EXPECT_FALSE(app->IsCancelled());
}

// Initialize failed after storing the engine and the setup manager: the guard's error path reaches them, and
// the run ends through the engine.
TEST(AppGuard, FailedInitializeReportsGuardsThroughWhatIsHeld) {
    auto engine = MakeComObject<BundleEngineDouble>();
    auto logging = MakeComObject<StandardLogging>();
    logging->Initialize(engine.get());
    auto manager = MakeComObject<SetupManagerDouble>();
    const ULONG managerRefs = manager->AddRef() - 1;
    manager->Release();
    {
        auto app = MakeComObject<StandardSetupApp>();
        // WixBundleOriginalSourceFolder is not set.
        EXPECT_EQ(app->Initialize(engine.get(), manager.get(), logging.get()), setup_errors::E_NOTFOUND_HR);

        app->OnDetectComplete(S_OK);
        EXPECT_TRUE(CallsInOrder(manager->Calls(), {L"HandleError(0x8A280050)", L"SetUIState(8,1)"}));
        EXPECT_TRUE(
            engine->LogContains(L"SetupApp: A function was called before the Setup App was initialized., 0x8A280050"));
        ASSERT_EQ(engine->RequestCount(Kind::Quit), 1u);
        EXPECT_EQ(engine->Requests().back().value, 0x8A280050u);

        manager->ClearCalls();
        EXPECT_EQ(app->OnExecutePackageComplete(L"P", S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION), IDNOACTION);
        EXPECT_TRUE(CallsInOrder(manager->Calls(), {L"SetFailed(1)", L"CreateUnexpectedError(0x8A280056)"}));

        manager->ClearCalls();
        BOOTSTRAPPER_REQUEST_STATE state = BOOTSTRAPPER_REQUEST_STATE_PRESENT;
        manager->SetResult(L"HandleError", E_FAIL);
        EXPECT_EQ(app->OnPlanPackageBegin(L"P", &state), IDERROR);
        EXPECT_TRUE(engine->LogContains(L"SetupApp: HRESULT, 0x80004005"));
    }
    // The failed Initialize left no reference cycle: the application went and released the setup manager.
    EXPECT_EQ(manager->AddRef() - 1, managerRefs);
    manager->Release();
}

// Nothing but the watcher of a pending elevation holds the application: one created and released without a run
// goes at once, and an explicit Uninitialize stops the watcher.
TEST(AppLifetime, OnlyARunningWatcherHoldsTheApplication) {
    auto engine = MakeComObject<BundleEngineDouble>();
    auto logging = MakeComObject<StandardLogging>();
    logging->Initialize(engine.get());
    engine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\B\\");
    auto manager = MakeComObject<SetupManagerDouble>();
    const ULONG managerRefs = manager->AddRef() - 1;
    manager->Release();
    const auto references = [](StandardSetupApp* app) {
        const ULONG n = app->AddRef() - 1;
        app->Release();
        return n;
    };
    {
        auto app = MakeComObject<StandardSetupApp>();
        ASSERT_EQ(app->Initialize(engine.get(), manager.get(), logging.get()), S_OK);
        EXPECT_EQ(references(app.get()), 1u);
        EXPECT_EQ(app->OnStartup(), S_OK);  // not elevated: the watcher starts
        EXPECT_EQ(references(app.get()), 2u);
        app->Uninitialize();
        EXPECT_EQ(references(app.get()), 1u);
    }
    {
        auto app = MakeComObject<StandardSetupApp>();
        ASSERT_EQ(app->Initialize(engine.get(), manager.get(), logging.get()), S_OK);
    }
    EXPECT_EQ(manager->AddRef() - 1, managerRefs);  // both applications went, and released the setup manager
    manager->Release();
}

class AppElevation : public AppFixture {};

TEST_F(AppElevation, AlreadyElevatedDetectsAtOnce) {
    engine->SetNumeric(L"WixBundleElevated", 1);
    EXPECT_EQ(app->OnStartup(), S_OK);
    EXPECT_TRUE(engine->LogContains(L"SetupApp: The setup was run elevated"));
    EXPECT_EQ(Requests(Kind::Detect), 1u);
    EXPECT_EQ(Requests(Kind::Elevate), 0u);
}

TEST_F(AppElevation, NotElevatedDetectsOnlyAfterTheWatcherReports) {
    EXPECT_EQ(app->OnStartup(), S_OK);
    EXPECT_EQ(Requests(Kind::Elevate), 1u);
    EXPECT_EQ(Requests(Kind::Detect), 0u);

    engine->SetNumeric(L"WixBundleElevated", 1);
    ASSERT_TRUE(engine->WaitForRequest(Kind::Detect));
    const auto detect = engine->Requests().back();
    EXPECT_EQ(detect.kind, Kind::Detect);
    EXPECT_NE(detect.threadId, ::GetCurrentThreadId());  // from the watcher's thread, through ActionComplete
    EXPECT_EQ(Requests(Kind::Quit), 0u);
}

TEST_F(AppElevation, UnreadableElevationOrRefusedRequestDetectsWithoutElevating) {
    engine->SetVariableFailure(L"WixBundleElevated", E_FAIL);
    EXPECT_EQ(app->OnStartup(), S_OK);
    EXPECT_TRUE(engine->LogContains(
        L"SetupApp: Failed to determine if setup is elevated. Continuing with regular elevation., 0x80004005"));
    EXPECT_EQ(Requests(Kind::Detect), 1u);

    // A run of its own: a start-up that has begun is not begun again.
    app->Uninitialize();
    ASSERT_EQ(app->Initialize(engine.get(), manager.get(), logging.get()), S_OK);
    engine->SetVariableFailure(L"WixBundleElevated", S_OK);
    BundleScript script;
    script.elevation = ElevationOutcome::Refused;
    engine->SetScript(script);
    EXPECT_EQ(app->OnStartup(), S_OK);
    EXPECT_TRUE(
        engine->LogContains(L"SetupApp: Failed to begin elevation at startup. Continuing with regular elevation."));
    EXPECT_EQ(Requests(Kind::Detect), 2u);
}

TEST_F(AppElevation, WatcherFailureEndsTheRun) {
    EXPECT_EQ(app->OnStartup(), S_OK);
    engine->SetVariableFailure(L"WixBundleElevated", E_ACCESSDENIED);
    ASSERT_TRUE(engine->WaitForRequest(Kind::Quit));
    EXPECT_EQ(engine->Requests().back().value, 0x80070005u);
    EXPECT_TRUE(CallsInOrder(manager->Calls(), {L"HandleError(0x80070005)", L"SetUIState(8,1)"}));
    EXPECT_EQ(Requests(Kind::Detect), 0u);
}

// The user declined the prompt while the watcher runs, and the cancelled state cannot be shown: the run ends as
// failed with that result, and the engine's recommendation stands.
TEST_F(AppElevation, DeclinedPromptWhoseCancelCannotBeShownEndsTheRun) {
    EXPECT_EQ(app->OnStartup(), S_OK);
    manager->SetResult(L"SetUIState", E_FAIL);
    EXPECT_EQ(app->OnError(BOOTSTRAPPER_ERROR_TYPE_ELEVATE, nullptr, 1602, L"", 0, 0, nullptr, IDNOACTION), IDNOACTION);
    EXPECT_TRUE(CallsInOrder(manager->Calls(), {L"SetUIState(7,0)", L"HandleError(0x80004005)", L"SetUIState(8,1)"}));
    EXPECT_TRUE(engine->LogContains(L"SetupApp: Failed to handle user canceled while manually elevating, 0x80004005"));
    EXPECT_EQ(Quits(), std::vector<std::wstring>{L"0x80004005"});
}

// The prompt fails for another reason than the user's no: the watcher would never see elevation, so the run goes
// on without it, as when the request cannot begin.
TEST_F(AppElevation, PromptFailingOtherwiseDetectsWithoutElevating) {
    EXPECT_EQ(app->OnStartup(), S_OK);
    EXPECT_EQ(
        app->OnError(BOOTSTRAPPER_ERROR_TYPE_ELEVATE, nullptr, ERROR_ACCESS_DENIED, L"", 0, 0, nullptr, IDNOACTION),
        IDNOACTION);
    EXPECT_TRUE(
        engine->LogContains(L"SetupApp: Failed to elevate at startup. Continuing with regular elevation., 0x80070005"));
    EXPECT_EQ(Requests(Kind::Detect), 1u);
    EXPECT_EQ(Requests(Kind::Quit), 0u);
    EXPECT_FALSE(manager->Called(L"SetUIState(7,0)"));

    // The stopped watcher reports nothing later.
    engine->SetNumeric(L"WixBundleElevated", 1);
    app->OnShutdown();  // joins it
    EXPECT_EQ(Requests(Kind::Detect), 1u);
}

// An elevation error of the apply (no watcher runs) is the engine's to handle.
TEST_F(AppElevation, ElevationErrorWithoutWatcherAnswersTheRecommendation) {
    engine->SetNumeric(L"WixBundleElevated", 1);
    EXPECT_EQ(app->OnStartup(), S_OK);
    for (const DWORD code : {1602ul, 5ul})
        EXPECT_EQ(app->OnError(BOOTSTRAPPER_ERROR_TYPE_ELEVATE, nullptr, code, L"", 0, 0, nullptr, IDNOACTION),
                  IDNOACTION);
    EXPECT_EQ(Requests(Kind::Detect), 1u);
    EXPECT_EQ(Requests(Kind::Quit), 0u);
}

TEST_F(AppElevation, FailedStartupDetectEndsTheRun) {
    engine->SetNumeric(L"WixBundleElevated", 1);
    BundleScript script;
    script.detectRequestResult = E_FAIL;
    engine->SetScript(script);
    EXPECT_EQ(app->OnStartup(), S_OK);
    EXPECT_EQ(Quits(), std::vector<std::wstring>{L"0x80004005"});
}

// The engine plays a whole run against a fresh application, which only the engine holds once started.
class AppElevationRun : public ::testing::Test {
protected:
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    raii::ComPtr<SetupManagerDouble> manager = MakeComObject<SetupManagerDouble>();

    void Run(const BundleScript& script) {
        auto logging = MakeComObject<StandardLogging>();
        logging->Initialize(engine.get());
        engine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\B");
        engine->SetScript(script);
        {
            auto app = MakeComObject<StandardSetupApp>();
            ASSERT_EQ(app->Initialize(engine.get(), manager.get(), logging.get()), S_OK);
            ASSERT_EQ(engine->Start(app.get()), S_OK);
        }
        ASSERT_TRUE(engine->WaitForShutdown()) << engine->ViolationText();
        EXPECT_EQ(engine->ViolationText(), L"");
    }
};

// The user declines the elevation prompt.
TEST_F(AppElevationRun, UserDecliningElevationCancelsTheRun) {
    BundleScript script;
    script.elevation = ElevationOutcome::Declined;
    ASSERT_NO_FATAL_FAILURE(Run(script));
    EXPECT_EQ(engine->Result().exitCode.value_or(0), 0x80070642u);
    EXPECT_TRUE(manager->Called(L"SetUIState(7,0)"));
    EXPECT_EQ(engine->RequestCount(Kind::Detect), 0u);
    EXPECT_TRUE(engine->LogContains(L"SetupApp: User Cancelled Setup. Exiting Setup, 0x80070642"));
}

// Elevation succeeds, the watcher reports, and the bundle runs to the end.
TEST_F(AppElevationRun, ElevatedRunGoesFromDetectToQuit) {
    BundleScript script;
    script.packages.push_back(ScriptedPackage{});
    script.packages.back().id = L"Main";
    manager->script.setRequestState = true;
    ASSERT_NO_FATAL_FAILURE(Run(script));
    const auto result = engine->Result();
    EXPECT_EQ(result.exitCode.value_or(1), 0u);
    EXPECT_EQ(result.executed, std::vector<std::wstring>{L"Main"});
    EXPECT_TRUE(CallsInOrder(manager->Calls(), {L"HandleConfiguration(0)", L"StartSetup(0)", L"SetUIState(2,1)",
                                                L"SetUIState(3,1)", L"SetUIState(4,1)", L"SetCurrentComponent(Main)",
                                                L"SetApplyCompleted(1)", L"SetUIState(6,1)", L"Shutdown()"}));
}
