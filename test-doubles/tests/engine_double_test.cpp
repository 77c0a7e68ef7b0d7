/*
 * Checks the engine double at two levels. Some tests call it directly, without Start, to pin down
 * variables, formatting, conditions, logging and recorded requests; the others play a run through
 * a ScriptedApplication and compare the result, the callbacks and the log. Runs go through Played,
 * which also demands that no violation was recorded; the two watchdog tests start the engine by
 * hand because they provoke one. Within a run the order is fixed: script and answers are set,
 * Start is called, the test gives up its own reference to the application, and results are read
 * after the wait for shutdown.
 */
#include "BundleEngineDouble.h"
#include "ScriptedApplication.h"
#include <gtest/gtest.h>
#include <algorithm>

using Kind = BundleEngineDouble::RequestKind;

namespace {

// Win32 codes wrapped as HRESULTs: 0x8007 in the upper half, the code in the lower, so 0xEA is
// 234, 0x490 is 1168 and 0x642 is 1602.
constexpr HRESULT kMoreData = static_cast<HRESULT>(0x800700EA);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);
constexpr HRESULT kUserExit = static_cast<HRESULT>(0x80070642);

// The caller's side of the two-call protocol: ask for the size, then read.
HRESULT ReadString(IBootstrapperEngine* engine, const wchar_t* name, std::wstring* value, bool format = false) {
    // A count of 0 and no buffer ask for the size, and kMoreData is the expected answer. Anything
    // else, such as kNotFound, goes back to the caller and *value stays untouched.
    DWORD count = 0;
    HRESULT hr =
        format ? engine->FormatString(name, nullptr, &count) : engine->GetVariableString(name, nullptr, &count);
    if (hr != kMoreData) return hr;
    // The count includes the terminator: for "Bundle" it is 7. Assigning from c_str() stops at the
    // first null, so the result has 6 characters and no trailing null.
    std::wstring buffer(count, L'\0');
    hr = format ? engine->FormatString(name, buffer.data(), &count)
                : engine->GetVariableString(name, buffer.data(), &count);
    if (SUCCEEDED(hr)) *value = buffer.c_str();
    return hr;
}

BundleScript TwoPackages() {
    BundleScript script;
    script.packages.push_back(ScriptedPackage{});
    script.packages.back().id = L"First";
    script.packages.push_back(ScriptedPackage{});
    script.packages.back().id = L"Second";
    return script;
}

// Runs the scripted application to the end and checks the double saw no broken promise.
struct Played {
    // Declared before app, whose initializer uses engine.get(); it is also destroyed after app,
    // which holds a bare pointer to it.
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    raii::ComPtr<ScriptedApplication> app = MakeComObject<ScriptedApplication>(engine.get());

    // Good for one run per object, since app is empty afterwards; anything set on the application
    // has to be set before this call. The EXPECT checks do not stop the test, so the result is
    // returned even when the run hung or left violations.
    BundleEngineDouble::RunResult Play(const BundleScript& script) {
        engine->SetScript(script);
        EXPECT_EQ(engine->Start(app.get()), S_OK);
        app.reset();
        EXPECT_TRUE(engine->WaitForShutdown()) << engine->ViolationText();
        EXPECT_EQ(engine->ViolationText(), L"");
        return engine->Result();
    }
};

}  // namespace

TEST(BundleEngineDouble, StringVariablesFollowTheTwoCallProtocol) {
    auto engine = MakeComObject<BundleEngineDouble>();
    engine->SetString(L"Name", L"Bundle");

    DWORD count = 0;
    EXPECT_EQ(engine->GetVariableString(L"Name", nullptr, &count), kMoreData);
    EXPECT_EQ(count, 7u);  // terminator included
    // Three characters are too few for seven. The call reports this as it does for a missing
    // buffer and writes the needed size over the 3 passed in.
    wchar_t small[3] = {};
    count = 3;
    EXPECT_EQ(engine->GetVariableString(L"Name", small, &count), kMoreData);
    EXPECT_EQ(count, 7u);
    std::wstring value;
    EXPECT_EQ(ReadString(engine.get(), L"Name", &value), S_OK);
    EXPECT_EQ(value, L"Bundle");

    count = 0;
    EXPECT_EQ(engine->GetVariableString(L"Unset", nullptr, &count), kNotFound);
    LONGLONG number = 0;
    EXPECT_EQ(engine->GetVariableNumeric(L"Unset", &number), kNotFound);
    DWORD64 version = 0;
    EXPECT_EQ(engine->GetVariableVersion(L"Unset", &version), kNotFound);
}

TEST(BundleEngineDouble, VariablesKeepTheirTypeAndConvert) {
    auto engine = MakeComObject<BundleEngineDouble>();
    EXPECT_EQ(engine->SetVariableNumeric(L"RemoveUserSettings", 1), S_OK);
    EXPECT_EQ(engine->SetVariableString(L"Text", L"42"), S_OK);
    // A version packs four 16-bit parts, highest first: 0x0001, 0x0002, 0x0003 and 0x0004 read as
    // a string give 1.2.3.4.
    engine->SetVersion(L"WixBundleVersion", 0x0001000200030004ull);

    EXPECT_EQ(engine->Numeric(L"RemoveUserSettings"), 1);
    EXPECT_EQ(engine->Numeric(L"Text"), 42);
    EXPECT_EQ(engine->String(L"WixBundleVersion"), L"1.2.3.4");
    DWORD64 version = 0;
    EXPECT_EQ(engine->GetVariableVersion(L"WixBundleVersion", &version), S_OK);
    EXPECT_EQ(version, 0x0001000200030004ull);
    EXPECT_EQ(engine->Numeric(L"WixBundleElevated"), 0);  // defined by the engine from the start

    EXPECT_EQ(engine->SetVariableString(L"Text", nullptr), S_OK);  // no value unsets
    EXPECT_FALSE(engine->HasVariable(L"Text"));

    engine->SetVariableFailure(L"WixBundleElevated", E_ACCESSDENIED);
    LONGLONG n = 0;
    EXPECT_EQ(engine->GetVariableNumeric(L"WixBundleElevated", &n), E_ACCESSDENIED);
}

TEST(BundleEngineDouble, FormatsVariableReferencesAndEvaluatesScriptedConditions) {
    auto engine = MakeComObject<BundleEngineDouble>();
    engine->SetString(L"Folder", L"C:\\Bundle");
    engine->SetNumeric(L"Count", 3);
    std::wstring out;
    // Behind the C++ escapes, the last reference is a backslash and a bracket inside brackets,
    // which yields a plain bracket. [Folder] and [Count] are replaced by their values and the
    // unset [Missing] by nothing, which leaves the exclamation mark alone. The last argument
    // selects FormatString.
    EXPECT_EQ(ReadString(engine.get(), L"[Folder]\\Settings.ini x[Count] [Missing]! [\\[]", &out, true), S_OK);
    EXPECT_EQ(out, L"C:\\Bundle\\Settings.ini x3 ! [");

    engine->SetCondition(L"VersionNT64", true);
    engine->SetConditionFailure(L"Broken", E_FAIL);
    BOOL truth = FALSE;
    EXPECT_EQ(engine->EvaluateCondition(L"VersionNT64", &truth), S_OK);
    EXPECT_TRUE(truth);
    EXPECT_EQ(engine->EvaluateCondition(L"Count", &truth), S_OK);  // a set, non-zero variable
    EXPECT_TRUE(truth);
    EXPECT_EQ(engine->EvaluateCondition(L"RunCondition", &truth), S_OK);
    EXPECT_FALSE(truth);
    EXPECT_EQ(engine->EvaluateCondition(L"Broken", &truth), E_FAIL);
}

TEST(BundleEngineDouble, CapturesTheLogAndRecordsRequestsWithoutRunning) {
    auto engine = MakeComObject<BundleEngineDouble>();
    engine->Log(BOOTSTRAPPER_LOG_LEVEL_STANDARD, L"SetupApp: hello");
    engine->Log(BOOTSTRAPPER_LOG_LEVEL_ERROR, L"SetupApp: bad, 0x80004005");
    EXPECT_EQ(engine->LogText(), L"[standard] SetupApp: hello\n[error] SetupApp: bad, 0x80004005\n");
    EXPECT_TRUE(engine->LogContains(L"bad"));

    // Start was never called, so the requests succeed and are recorded in call order with no
    // application to call back.
    EXPECT_EQ(engine->Detect(nullptr), S_OK);
    EXPECT_EQ(engine->Plan(BOOTSTRAPPER_ACTION_REPAIR), S_OK);
    EXPECT_EQ(engine->Quit(0x80070642), S_OK);
    const auto requests = engine->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].kind, Kind::Plan);
    EXPECT_EQ(requests[1].value, static_cast<DWORD>(BOOTSTRAPPER_ACTION_REPAIR));
    EXPECT_EQ(requests[2].value, 0x80070642u);
    EXPECT_TRUE(engine->WaitForRequest(Kind::Quit, 1, 0));
    EXPECT_FALSE(engine->WaitForRequest(Kind::Apply, 1, 0));
    EXPECT_EQ(engine->LogLines().size(), 2u);  // an engine that does not run writes no lines of its own
}

TEST(BundleEngineDouble, ForbiddenSlotsRecordViolations) {
    auto engine = MakeComObject<BundleEngineDouble>();
    IBootstrapperEngine* e = engine.get();
    DWORD count = 0;
    EXPECT_EQ(e->GetPackageCount(&count), E_NOTIMPL);
    EXPECT_EQ(e->EscapeString(L"x", nullptr, &count), E_NOTIMPL);
    EXPECT_EQ(e->SetVariableVersion(L"x", 1), E_NOTIMPL);
    EXPECT_EQ(e->CloseSplashScreen(), E_NOTIMPL);
    EXPECT_EQ(e->LaunchApprovedExe(nullptr, L"x", L"", 0), E_NOTIMPL);
    const auto violations = engine->Violations();
    ASSERT_EQ(violations.size(), 5u);
    // Slots count from 0 and the first three belong to IUnknown, so the first method of the engine
    // interface is slot 3.
    EXPECT_NE(violations[0].find(L"slot 3 (GetPackageCount)"), std::wstring::npos);
}

TEST(BundleEngineDouble, PlaysAPlainInstallInTheEngineOrder) {
    Played played;
    const auto result = played.Play(TwoPackages());
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.executed, (std::vector<std::wstring>{L"First", L"Second"}));
    EXPECT_EQ(result.cached, (std::vector<std::wstring>{L"First", L"Second"}));
    EXPECT_EQ(played.engine->Numeric(L"WixBundleElevated"), 1);  // apply elevated first

    const auto names = played.engine->CallbackNames();
    // Just the opening 20 names are compared, up to the first package being cached; of the rest,
    // the last two are checked below.
    const std::vector<std::wstring> head{L"OnStartup",
                                         L"OnDetectBegin",
                                         L"OnDetectPackageBegin",
                                         L"OnDetectPackageComplete",
                                         L"OnDetectPackageBegin",
                                         L"OnDetectPackageComplete",
                                         L"OnDetectComplete",
                                         L"OnPlanBegin",
                                         L"OnPlanPackageBegin",
                                         L"OnPlanPackageComplete",
                                         L"OnPlanPackageBegin",
                                         L"OnPlanPackageComplete",
                                         L"OnPlanComplete",
                                         L"OnApplyBegin",
                                         L"OnApplyPhaseCount",
                                         L"OnElevate",
                                         L"OnRegisterBegin",
                                         L"OnRegisterComplete",
                                         L"OnCacheBegin",
                                         L"OnCachePackageBegin"};
    // Must stop the test when it fails: begin() + head.size() would otherwise run past the end of
    // names.
    ASSERT_GE(names.size(), head.size());
    EXPECT_EQ(std::vector<std::wstring>(names.begin(), names.begin() + head.size()), head)
        << played.engine->CallbackText();
    EXPECT_EQ(names.back(), L"OnShutdown");
    EXPECT_EQ(names[names.size() - 2], L"OnApplyComplete");
}

TEST(BundleEngineDouble, HonoursCancelAndFailureAnswers) {
    struct Case {
        const wchar_t* callback;
        int answer;
        HRESULT exitCode;
    };
    // Each answer ends the run before a package has executed: a cancel gives the user-exit status,
    // the error answer gives 0x80070643.
    const Case cases[] = {
        {L"OnDetectBegin", IDCANCEL, kUserExit},
        {L"OnDetectPackageBegin", IDERROR, static_cast<HRESULT>(0x80070643)},
        {L"OnPlanBegin", IDCANCEL, kUserExit},
        {L"OnApplyBegin", IDCANCEL, kUserExit},
        {L"OnCachePackageBegin", IDCANCEL, kUserExit},
        {L"OnExecutePackageBegin", IDCANCEL, kUserExit},
        {L"OnProgress", IDCANCEL, kUserExit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback);
        Played played;
        played.app->answers[c.callback] = c.answer;
        const auto result = played.Play(TwoPackages());
        EXPECT_EQ(result.exitCode, static_cast<DWORD>(c.exitCode)) << played.engine->CallbackText();
        EXPECT_TRUE(result.executed.empty());
    }
}

TEST(BundleEngineDouble, AFailedPackageRollsBackAndRetriesWhenAsked) {
    BundleScript script = TwoPackages();
    script.packages[1].executeResult = static_cast<HRESULT>(0x80070643);
    script.packages[1].errorText = L"The package failed.";
    {
        Played played;
        const auto result = played.Play(script);
        EXPECT_EQ(result.exitCode, 0x80070643u);
        EXPECT_EQ(result.failed, std::vector<std::wstring>{L"Second"});
        // Rollback runs backwards and includes the failed package, so Second comes before First.
        EXPECT_EQ(result.rolledBack, (std::vector<std::wstring>{L"Second", L"First"}));
        EXPECT_EQ(played.engine->CallbackCount(L"OnError"), 1u);
    }
    script.packages[1].executeFailures = 1;  // a second attempt succeeds
    {
        Played played;
        // The first attempt at Second fails and is answered with IDRETRY; the second attempt
        // succeeds and the package is listed once. The application returns the table's answer just
        // for failures, so the success is not retried.
        played.app->answers[L"OnExecutePackageComplete"] = IDRETRY;
        const auto result = played.Play(script);
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(result.executed, (std::vector<std::wstring>{L"First", L"Second"}));
        EXPECT_TRUE(result.rolledBack.empty());
    }
    {
        Played played;
        // The script still carries executeFailures = 1 from above, and one failure is enough: the
        // suspend answer stops the run there and leaves out the rollback.
        played.app->answers[L"OnExecutePackageComplete"] = IDSUSPEND;
        played.app->action = BOOTSTRAPPER_ACTION_UNINSTALL;
        script.packages[0].state = script.packages[1].state = BOOTSTRAPPER_PACKAGE_STATE_PRESENT;
        const auto result = played.Play(script);
        EXPECT_TRUE(result.suspended);
        EXPECT_TRUE(result.rolledBack.empty());
        EXPECT_TRUE(result.executed.empty());  // the chain runs backwards: Second fails first
    }
}

// A cancel at the begin of a later package still undoes what this apply executed before it.
TEST(BundleEngineDouble, ACancelBeforeAPackageBeginsRollsBackWhatRan) {
    Played played;
    // First has run by the time Second begins. The cancelled package did not start, so it appears
    // neither as failed nor in the rollback, unlike a package that fails while executing.
    played.app->cancelPackage = L"Second";
    const auto result = played.Play(TwoPackages());
    EXPECT_EQ(result.exitCode, static_cast<DWORD>(kUserExit));
    EXPECT_EQ(result.executed, std::vector<std::wstring>{L"First"});
    EXPECT_EQ(result.rolledBack, std::vector<std::wstring>{L"First"});
    EXPECT_TRUE(result.failed.empty());
}

// The engine's own lines go into the log that the application writes to, at the standard level, in run order.
TEST(BundleEngineDouble, WritesItsOwnLinesIntoTheSharedLog) {
    Played played;
    BundleScript script = TwoPackages();
    script.packages[0].state = BOOTSTRAPPER_PACKAGE_STATE_PRESENT;
    script.packages[1].executeResult = static_cast<HRESULT>(0x80070643);
    // Written before Start to show that the run adds to the log rather than clearing it; the last
    // check looks for it in front.
    played.engine->Log(BOOTSTRAPPER_LOG_LEVEL_STANDARD, L"SetupApp: before the run");
    played.Play(script);

    std::vector<std::wstring> engineLines;
    for (const auto& line : played.engine->LogLines()) {
        // Searching backwards from position 0 can match at the start alone, so this keeps the
        // lines that begin with the prefix.
        if (line.text.rfind(L"Engine: ", 0) != 0) continue;
        EXPECT_EQ(line.level, BOOTSTRAPPER_LOG_LEVEL_STANDARD) << line.text;
        engineLines.push_back(line.text);
    }
    const std::vector<std::wstring> expected{
        L"Engine: Detect begin: bundle installed: no, 2 packages",
        L"Engine: Detected package: First, state: present, result: 0x00000000",
        L"Engine: Detected package: Second, state: absent, result: 0x00000000",
        L"Engine: Plan requested: install",
        L"Engine: Planned package: First, state: present, requested: present (proposed present), execute: none, "
        L"rollback: none",
        L"Engine: Planned package: Second, state: absent, requested: present (proposed present), execute: install, "
        L"rollback: uninstall",
        L"Engine: Executed package: Second, action: install, result: 0x80070643, restart: none",
        L"Engine: Rolling back package: Second",
        L"Engine: Apply complete, result: 0x80070643, restart: none",
        L"Engine: Quit requested: exit code 0x80070643",
        L"Engine: Shutdown complete: OnShutdown answered IDNOACTION; the run ends with exit code 0x80070643",
    };
    // Walks both lists forward: each search starts where the last one matched, so extra lines in
    // between are allowed but a wrong order is not. Starting at the match itself works because no
    // two expected lines are equal. After a miss, the iterator stays at the end and the remaining
    // lines fail too.
    auto at = engineLines.begin();
    for (const auto& line : expected) {
        at = std::find(at, engineLines.end(), line);
        EXPECT_NE(at, engineLines.end()) << "missing or out of order: " << line << "\n" << played.engine->LogText();
    }
    EXPECT_EQ(played.engine->LogLines().front().text, L"SetupApp: before the run");
}

TEST(BundleEngineDouble, ElevationOutcomesAndTheLaunchFailureOfApply) {
    {
        Played played;
        // OnStartup asks for elevation, the script declines it, and the application receives one
        // OnError of type 0 with code 1602, on which it requests the quit.
        played.app->elevateAtStartup = true;
        BundleScript script = TwoPackages();
        script.elevation = ElevationOutcome::Declined;
        const auto result = played.Play(script);
        EXPECT_EQ(played.engine->AnswersOf(L"OnError").size(), 1u);
        EXPECT_NE(played.engine->CallbackText().find(L"OnError(type=0, (none), code=1602"), std::wstring::npos);
    }
    {
        Played played;
        // The first apply fails to launch with the status the application retries on, and the
        // second one succeeds: hence two applies, two OnApplyComplete callbacks and exit code 0.
        played.app->retryApplyOnce = true;
        BundleScript script = TwoPackages();
        script.applyLaunchFailures = 1;
        const auto result = played.Play(script);
        EXPECT_EQ(result.applyCount, 2);
        EXPECT_EQ(result.exitCode, 0u);
        EXPECT_EQ(played.engine->AnswersOf(L"OnApplyComplete").size(), 2u);
    }
    {
        auto engine = MakeComObject<BundleEngineDouble>();
        BundleScript script;
        script.elevation = ElevationOutcome::Refused;
        script.elevationError = E_ACCESSDENIED;
        engine->SetScript(script);
        EXPECT_EQ(engine->Elevate(nullptr), E_ACCESSDENIED);
    }
}

TEST(BundleEngineDouble, ShutdownAnswersAreRecordedOutcomes) {
    Played played;
    played.app->answers[L"OnShutdown"] = IDRELOAD_BOOTSTRAPPER;
    const auto result = played.Play(TwoPackages());
    EXPECT_TRUE(result.reloadRequested);
    EXPECT_FALSE(result.restartRequested);
    EXPECT_TRUE(result.ended);
}

TEST(BundleEngineDouble, TheWatchdogNamesWhereTheRunHung) {
    auto engine = MakeComObject<BundleEngineDouble>();
    // Manual reset and not set at first, so the callback blocks until SetEvent and would pass
    // freely afterwards.
    raii::UniqueHandle release(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto app = MakeComObject<ScriptedApplication>(engine.get());
    app->blockIn = L"OnApplyBegin";
    app->blockEvent = release.get();
    engine->SetScript(TwoPackages());
    ASSERT_EQ(engine->Start(app.get()), S_OK);
    app.reset();
    // Waiting for the request first makes sure the run has got as far as asking for apply, so the
    // 200 ms are not spent on detect and plan.
    ASSERT_TRUE(engine->WaitForRequest(Kind::Apply));

    // The application is stuck in a callback: the watchdog names it.
    EXPECT_FALSE(engine->WaitForShutdown(200));
    // Here the expired wait returned false and recorded a violation but did not end the run, which
    // is why the second wait below can succeed.
    auto violations = engine->Violations();
    ASSERT_EQ(violations.size(), 1u);
    EXPECT_NE(violations[0].find(L"did not end within 200 ms; callback in progress: OnApplyBegin()"),
              std::wstring::npos)
        << violations[0];

    // Once it goes on, the run still ends.
    ::SetEvent(release.get());
    EXPECT_TRUE(engine->WaitForShutdown());
    EXPECT_EQ(engine->Result().exitCode, 0u);
}

TEST(BundleEngineDouble, TheWatchdogEndsAnIdleEngine) {
    auto engine = MakeComObject<BundleEngineDouble>();
    auto app = MakeComObject<ScriptedApplication>(engine.get());
    // Holds back the quit after a successful apply, so the engine is left with no further request
    // to act on.
    app->neverQuit = true;
    engine->SetScript(TwoPackages());
    ASSERT_EQ(engine->Start(app.get()), S_OK);
    app.reset();
    ASSERT_TRUE(engine->WaitForRequest(Kind::Apply));
    // The application never quits: the engine waits for a request that never comes.
    EXPECT_FALSE(engine->WaitForShutdown(200));
    EXPECT_NE(engine->ViolationText().find(L"did not end within 200 ms"), std::wstring::npos);
}
