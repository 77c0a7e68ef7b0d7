// How the setup application moves the engine: detect, plan, apply, quit, the apply retry, the prerequisite
// second pass and the elevation at start-up.
#include <functional>

#include "AppFixture.h"
#include "SetupErrors.h"

using Kind = BundleEngineDouble::RequestKind;

namespace {
// Reaches the engine unchanged as exit code 0x80070642 when the user cancels, and takes the quiet
// path: cancel state, no error shown.
constexpr HRESULT kUserExit = setup_errors::E_INSTALL_USEREXIT;
// The one status in these tests that makes OnApplyComplete ask for a second apply. Once the retry
// is used up or ruled out, it ends the run as 0x800700E8.
constexpr HRESULT kElevatedStartFailed = setup_errors::E_ELEVATED_START_FAILED;
// Stands for an ordinary failure that has no special handling in any phase.
constexpr HRESULT kAccessDenied = E_ACCESSDENIED;  // 0x80070005

// One row of a table test: script prepares the doubles, status is handed to the phase callback,
// and the last three fields describe what the run must leave behind.
struct PhaseCase {
    const char* name;
    std::function<void(SetupManagerDouble&, BundleEngineDouble&)> script;
    HRESULT status;
    // The complete list of exit codes in order, as hexadecimal text. An empty list means that the
    // run must go on without quitting.
    std::vector<std::wstring> quits;
    // Manager calls expected in this order; other calls may lie between them. An initializer_list
    // does not own its elements, so rows have to be written directly in the RunCases call, where
    // the arrays live until it returns. Rows kept in a variable would point to dead arrays.
    std::initializer_list<const wchar_t*> calls;
    // Calls that must not occur, written with their arguments exactly as the double records them.
    // A misspelt text matches nothing and would let the check pass unnoticed.
    std::initializer_list<const wchar_t*> absent;
};

// For rows where the status alone decides the ending and the doubles keep their defaults.
void NoScript(SetupManagerDouble&, BundleEngineDouble&) {}
}  // namespace

// Tables go through RunCases, which builds its own objects. Tests that follow several callbacks or
// read the log use the fixture's app, manager and engine instead, which RunCases leaves alone.
class AppPhases : public AppFixture {
protected:
    // Runs each case on a fresh application (the flags of one run must not leak into the next case).
    void RunCases(const std::vector<PhaseCase>& cases, const std::function<void(StandardSetupApp&, HRESULT)>& call) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            auto caseEngine = MakeComObject<BundleEngineDouble>();
            auto caseLogging = MakeComObject<StandardLogging>();
            caseLogging->Initialize(caseEngine.get());
            caseEngine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\B");
            auto caseManager = MakeComObject<SetupManagerDouble>();
            // The script runs before Initialize, so the doubles already give their scripted
            // answers at the application's first call.
            c.script(*caseManager.get(), *caseEngine.get());
            auto caseApp = MakeComObject<StandardSetupApp>();
            // A failure here returns from RunCases, so the remaining rows are skipped, while the
            // calling test carries on after it.
            ASSERT_EQ(caseApp->Initialize(caseEngine.get(), caseManager.get(), caseLogging.get()), S_OK);

            call(*caseApp.get(), c.status);

            std::vector<std::wstring> quits;
            // Picks the quit requests out of everything the engine was asked for. S_OK becomes 0x0
            // and E_ACCESSDENIED becomes 0x80070005, the form used in the rows.
            for (const auto& r : caseEngine->Requests())
                if (r.kind == Kind::Quit) quits.push_back(fmt::Format(L"0x%lX", r.value));
            // Comparing whole lists also catches a second quit, which a search for one code would
            // miss.
            EXPECT_EQ(quits, c.quits);
            EXPECT_TRUE(CallsInOrder(caseManager->Calls(), c.calls));
            for (const wchar_t* a : c.absent) EXPECT_FALSE(caseManager->Called(a)) << "unexpected call";
            caseApp->OnShutdown();
        }
    }
};

// The TRUE given at detect begin comes back as the 1 in HandleConfiguration(1) and in
// StartSetup(1), so the application has to keep it between the two callbacks. The tables below
// that skip OnDetectBegin see StartSetup(0).
TEST_F(AppPhases, DetectCompleteMovesToPlanning) {
    EXPECT_EQ(app->OnDetectBegin(TRUE, 1), IDNOACTION);
    app->OnDetectComplete(S_OK);
    EXPECT_TRUE(
        CallsInOrder(manager->Calls(), {L"HandleConfiguration(1)", L"StartSetup(1)", L"HandleSetupLanguages()",
                                        L"HandleInstallerUILanguage()", L"SetUIState(2,1)", L"GetBurnAction()"}));
    EXPECT_EQ(Plans(), std::vector<std::wstring>{L"0x5"});
    // After a plan request the engine reports back through OnPlanComplete, so quitting here would
    // cut the run short.
    EXPECT_TRUE(Quits().empty());
}

// The rows follow the order of the steps. A bad status or a failed run stops before StartSetup, a
// finished or cancelled run stops right after it, and language, action and plan failures come
// later. Failures share one tail: HandleError unless an error was already shown, then
// SetUIState(8,1), then quit with the code. If setting the cancel state itself fails, that E_FAIL
// replaces the user exit code, so the run quits with 0x80004005 and takes the error tail.
TEST_F(AppPhases, DetectCompleteEndings) {
    RunCases(
        {
            {"nothing to do",
             [](auto& m, auto&) { m.script.complete = true; },
             S_OK,
             {L"0x0"},
             {L"StartSetup(0)"},
             {L"SetUIState(2,1)"}},
            {"cancelled before the start",
             [](auto& m, auto&) { m.script.complete = m.script.cancelled = true; },
             S_OK,
             {L"0x80070642"},
             {L"StartSetup(0)", L"IsCancelled()"},
             {L"SetUIState(2,1)"}},
            {"user exit", NoScript, kUserExit, {L"0x80070642"}, {L"SetUIState(7,0)"}, {L"HandleError(0x80070642)"}},
            {"user exit, cancel state fails",
             [](auto& m, auto&) { m.SetResult(L"SetUIState", E_FAIL); },
             kUserExit,
             {L"0x80004005"},
             {L"SetUIState(7,0)", L"HandleError(0x80004005)", L"SetUIState(8,1)"},
             {}},
            {"detect failed",
             NoScript,
             kAccessDenied,
             {L"0x80070005"},
             {L"HandleError(0x80070005)", L"SetUIState(8,1)"},
             {L"StartSetup(0)"}},
            {"detect failed, error already shown",
             [](auto& m, auto&) { m.errorShown = true; },
             kAccessDenied,
             {L"0x80070005"},
             {L"SetUIState(8,1)"},
             {L"HandleError(0x80070005)"}},
            {"run failed during detect",
             [](auto& m, auto&) { m.failed = true; },
             S_OK,
             {L"0x8A280186"},
             {L"HandleError(0x8A280186)", L"SetUIState(8,1)"},
             {L"StartSetup(0)"}},
            {"start fails",
             [](auto& m, auto&) { m.SetResult(L"StartSetup", E_FAIL); },
             S_OK,
             {L"0x80004005"},
             {L"HandleError(0x80004005)", L"SetUIState(8,1)"},
             {L"HandleSetupLanguages()"}},
            {"languages fail",
             [](auto& m, auto&) { m.SetResult(L"HandleSetupLanguages", E_FAIL); },
             S_OK,
             {L"0x80004005"},
             {L"HandleError(0x80004005)"},
             {L"HandleInstallerUILanguage()"}},
            {"no engine action",
             [](auto& m, auto&) { m.script.burnAction = BOOTSTRAPPER_ACTION_UNKNOWN; },
             S_OK,
             {L"0x8A280007"},
             {L"GetBurnAction()", L"HandleError(0x8A280007)", L"SetUIState(8,1)"},
             {}},
            {"plan request fails",
             [](auto&, auto& e) {
                 // SetScript takes a whole script, so the engine's other answers are the defaults
                 // of a new BundleScript. The failure arrives after SetUIState(2,1), which is why
                 // that call is still expected.
                 BundleScript s;
                 s.planRequestResult = E_FAIL;
                 e.SetScript(s);
             },
             S_OK,
             {L"0x80004005"},
             {L"SetUIState(2,1)", L"HandleError(0x80004005)"},
             {}},
        },
        [](StandardSetupApp& a, HRESULT status) { a.OnDetectComplete(status); });
}

// A silent install of the installed version has nothing to do, and another setup running leaves the run to it:
// both end quietly with exit code 0.
TEST_F(AppPhases, ExitAskedAtDetectBeginQuitsQuietly) {
    // The engine answers IDCANCEL with the user exit status, the same one that gives 0x80070642 in
    // the table above. Here it must become 0x0 and must not show the cancel state, because the
    // application itself asked for the exit.
    RunCases(
        {
            {"silent install of the installed version",
             [](auto& m, auto&) {
                 m.script.exit = true;
                 // The top bit of 0x0A280002 is clear, so this is a success code and takes no
                 // error path.
                 m.SetResult(L"HandleConfiguration", static_cast<HRESULT>(0x0A280002));
             },
             kUserExit,
             {L"0x0"},
             {L"HandleConfiguration(0)"},
             {L"SetUIState(7,0)", L"StartSetup(0)"}},
            {"another setup running",
             [](auto& m, auto&) {
                 m.script.exit = true;
                 // S_FALSE is a success code too, so the exit flag has to be honoured for more
                 // than one result.
                 m.SetResult(L"HandleConfiguration", S_FALSE);
             },
             kUserExit,
             {L"0x0"},
             {L"HandleConfiguration(0)"},
             {L"SetUIState(7,0)", L"StartSetup(0)"}},
        },
        [](StandardSetupApp& a, HRESULT status) {
            // Has to come before OnDetectComplete on the same application, which remembers that
            // the exit was its own wish.
            EXPECT_EQ(a.OnDetectBegin(FALSE, 1), IDCANCEL);
            a.OnDetectComplete(status);
        });
    // Repeated on the fixture's application because the engines made by RunCases, and their logs,
    // are out of reach here. The log keeps the incoming status 0x80070642 although the exit code
    // is 0.
    manager->script.exit = true;
    EXPECT_EQ(app->OnDetectBegin(FALSE, 1), IDCANCEL);
    app->OnDetectComplete(kUserExit);
    EXPECT_TRUE(engine->LogContains(L"Detect cancelled on setup complete. This error is expected., 0x80070642"));
}

// A good plan leads to apply, so its row expects no quit. A run marked as failed turns even S_OK
// into an error with a code of its own for each phase: 0x8A280186 for detect, 0x8A280187 for plan
// and 0x8A280185 for apply.
TEST_F(AppPhases, PlanCompleteEndings) {
    RunCases(
        {
            {"planned",
             [](auto& m, auto&) { m.script.window = reinterpret_cast<HWND>(0x1234); },
             S_OK,
             {},
             {L"GetWindowHandle()"},
             {L"SetUIState(8,1)"}},
            {"user exit", NoScript, kUserExit, {L"0x80070642"}, {L"SetUIState(7,0)"}, {}},
            {"plan failed", NoScript, kAccessDenied, {L"0x80070005"}, {L"HandleError(0x80070005)"}, {}},
            {"run failed during plan",
             [](auto& m, auto&) { m.failed = m.errorShown = true; },
             S_OK,
             {L"0x8A280187"},
             {L"SetUIState(8,1)"},
             {L"HandleError(0x8A280187)"}},
        },
        [](StandardSetupApp& a, HRESULT status) { a.OnPlanComplete(status); });
}

// The handle is a made-up number that is only compared: 0x1234 from the manager must arrive
// unchanged in the single apply request.
TEST_F(AppPhases, PlanCompleteAppliesWithTheUserInterfaceWindow) {
    manager->script.window = reinterpret_cast<HWND>(0x1234);
    app->OnPlanComplete(S_OK);
    ASSERT_EQ(Requests(Kind::Apply), 1u);
    EXPECT_EQ(Values(Kind::Apply), std::vector<std::wstring>{L"0x1234"});
}

// The retry is ruled out once a package has started or an error was shown, so those two rows quit
// with 0x800700E8 at the first failure. In the last row everything was applied, yet a failing
// complete state still turns the exit code into 0x80004005.
TEST_F(AppPhases, ApplyCompleteEndings) {
    RunCases(
        {
            {"applied", NoScript, S_OK, {L"0x0"}, {L"SetApplyCompleted(1)", L"SetUIState(6,1)"}, {}},
            {"user exit", NoScript, kUserExit, {L"0x80070642"}, {L"SetUIState(7,0)"}, {L"SetApplyCompleted(1)"}},
            {"apply failed",
             NoScript,
             kAccessDenied,
             {L"0x80070005"},
             {L"HandleError(0x80070005)", L"SetUIState(8,1)"},
             {L"SetUIState(6,1)"}},
            {"run failed during apply",
             [](auto& m, auto&) { m.failed = true; },
             S_OK,
             {L"0x8A280185"},
             {L"HandleError(0x8A280185)"},
             {L"SetUIState(6,1)"}},
            {"elevated process failed after a package ran",
             [](auto& m, auto&) { m.executeStarted = true; },
             kElevatedStartFailed,
             {L"0x800700E8"},
             {L"HandleError(0x800700E8)"},
             {}},
            {"elevated process failed after an error was shown",
             [](auto& m, auto&) { m.errorShown = true; },
             kElevatedStartFailed,
             {L"0x800700E8"},
             {L"SetUIState(8,1)"},
             {L"HandleError(0x800700E8)"}},
            {"complete state fails",
             [](auto& m, auto&) { m.SetResult(L"SetUIState", E_FAIL); },
             S_OK,
             {L"0x80004005"},
             {L"SetUIState(6,1)", L"HandleError(0x80004005)"},
             {}},
        },
        [](StandardSetupApp& a, HRESULT status) {
            // The return value is the same for every ending; the outcome travels through the quit
            // request.
            EXPECT_EQ(a.OnApplyComplete(status, BOOTSTRAPPER_APPLY_RESTART_NONE), IDNOACTION);
        });
}

// With a restart already initiated, the complete state and exit code 0 stay as in a normal
// success; the apply-completed mark alone is left out.
TEST_F(AppPhases, RestartUnderWaySkipsApplyCompleted) {
    EXPECT_EQ(app->OnApplyComplete(S_OK, BOOTSTRAPPER_APPLY_RESTART_INITIATED), IDNOACTION);
    EXPECT_FALSE(manager->Called(L"SetApplyCompleted(1)"));
    EXPECT_TRUE(manager->Called(L"SetUIState(6,1)"));
    EXPECT_EQ(Quits(), std::vector<std::wstring>{L"0x0"});
}

TEST_F(AppPhases, ElevatedProcessFailureIsRetriedOnce) {
    EXPECT_EQ(app->OnApplyComplete(kElevatedStartFailed, BOOTSTRAPPER_APPLY_RESTART_NONE), IDNOACTION);
    EXPECT_EQ(Values(Kind::Apply), std::vector<std::wstring>{L"0x0"});  // no parent window
    EXPECT_TRUE(Quits().empty());
    EXPECT_TRUE(engine->LogContains(
        L"SetupApp: Retrying the apply stage based on a known failure to launch elevated child process."));

    // Same status on the same application: only the remembered first retry makes this call end the
    // run. The apply count stays at 1, which rules out an endless loop.
    EXPECT_EQ(app->OnApplyComplete(kElevatedStartFailed, BOOTSTRAPPER_APPLY_RESTART_NONE), IDNOACTION);
    EXPECT_EQ(Requests(Kind::Apply), 1u);
    EXPECT_EQ(Quits(), std::vector<std::wstring>{L"0x800700E8"});
    EXPECT_TRUE(manager->Called(L"HandleError(0x800700E8)"));
}

TEST_F(AppPhases, FailedRetryRequestEndsTheRun) {
    BundleScript script;
    script.applyRequestResult = E_FAIL;
    engine->SetScript(script);
    // A refused apply request brings no further OnApplyComplete, so the application has to quit at
    // once. The exit code is the E_FAIL of the request, not the status that led to the retry.
    app->OnApplyComplete(kElevatedStartFailed, BOOTSTRAPPER_APPLY_RESTART_NONE);
    EXPECT_EQ(Quits(), std::vector<std::wstring>{L"0x80004005"});
}

// The exit code of a failing run is named once where the run ends, and a quit that the engine refuses is logged
// (nothing else is left to do: only the engine can end the run).
TEST_F(AppPhases, QuitNamesAFailingExitCodeAndLogsARefusal) {
    // The successful ending comes first, as the zero count would mean nothing after the failing
    // one has written its line.
    app->OnApplyComplete(S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE);
    EXPECT_EQ(engine->LogCount(L"Quitting with exit code"), 0u);

    BundleScript script;
    script.quitRequestResult = E_FAIL;
    engine->SetScript(script);
    app->OnPlanComplete(kAccessDenied);
    // The double records a quit request even when it refuses it, so both codes appear.
    EXPECT_EQ(Quits(), (std::vector<std::wstring>{L"0x0", L"0x80070005"}));
    EXPECT_EQ(engine->LogCount(L"SetupApp: Failed to complete setup. Quitting with exit code, 0x80070005"), 1u);
    EXPECT_TRUE(
        engine->LogContains(L"SetupApp: Failed to quit the bundle engine with exit code 0x80070005, 0x80004005"));
}

// Uses one application for both passes, since the second depends on what it remembers from the
// first. The first success plans again instead of quitting, and the apply-completed mark waits
// until the second pass is over.
TEST_F(AppPhases, PrerequisiteFirstInstallPlansAnUninstallPass) {
    manager->script.prereq = true;
    manager->script.bundleInstalled = false;

    EXPECT_EQ(app->OnApplyComplete(S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE), IDNOACTION);
    EXPECT_EQ(Plans(), std::vector<std::wstring>{L"0x3"});
    EXPECT_TRUE(Quits().empty());
    EXPECT_FALSE(manager->Called(L"SetApplyCompleted(1)"));

    // The second pass: every request NONE without asking the setup manager, no Applying state.
    manager->ClearCalls();
    // Preset to PRESENT so that NONE afterwards proves that the callback wrote the value; it is
    // set again before the next call for the same reason.
    BOOTSTRAPPER_REQUEST_STATE state = BOOTSTRAPPER_REQUEST_STATE_PRESENT;
    EXPECT_EQ(app->OnPlanPackageBegin(L"P", &state), IDNOACTION);
    EXPECT_EQ(state, BOOTSTRAPPER_REQUEST_STATE_NONE);
    state = BOOTSTRAPPER_REQUEST_STATE_PRESENT;
    EXPECT_EQ(app->OnPlanRelatedBundle(L"{B}", &state), IDNOACTION);
    EXPECT_EQ(state, BOOTSTRAPPER_REQUEST_STATE_NONE);
    app->OnPlanComplete(S_OK);
    EXPECT_EQ(app->OnExecuteBegin(0), IDNOACTION);
    EXPECT_EQ(manager->Count(L"GetComponentRequestedState"), 0u);
    EXPECT_FALSE(manager->Called(L"SetUIState(4,1)"));

    // The same successful call as in the first pass now ends the run. The plan count of 1 shows
    // that no third pass follows.
    EXPECT_EQ(app->OnApplyComplete(S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE), IDNOACTION);
    EXPECT_EQ(Plans().size(), 1u);
    EXPECT_TRUE(CallsInOrder(manager->Calls(), {L"SetApplyCompleted(1)", L"SetUIState(6,1)"}));
    EXPECT_EQ(Quits(), std::vector<std::wstring>{L"0x0"});
}

// Two ways to end after the first pass: an installed bundle asks for no plan at all, and a refused
// plan request is dropped. The second differs from the apply retry, where a refused request sets
// the exit code: here the packages are already applied, so the run still counts as a success with
// 0x0.
TEST_F(AppPhases, PrerequisiteUninstallPassIsSkippedForAnInstalledBundleOrAFailedPlanRequest) {
    manager->script.prereq = true;
    manager->script.bundleInstalled = true;
    app->OnApplyComplete(S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE);
    EXPECT_TRUE(Plans().empty());
    EXPECT_EQ(Quits(), std::vector<std::wstring>{L"0x0"});

    RunCases({{"plan request fails",
               [](auto& m, auto& e) {
                   m.script.prereq = true;
                   BundleScript s;
                   s.planRequestResult = E_FAIL;
                   e.SetScript(s);
               },
               S_OK,
               {L"0x0"},
               {L"SetApplyCompleted(1)", L"SetUIState(6,1)"},
               {}}},
             [](StandardSetupApp& a, HRESULT status) { a.OnApplyComplete(status, BOOTSTRAPPER_APPLY_RESTART_NONE); });
}
