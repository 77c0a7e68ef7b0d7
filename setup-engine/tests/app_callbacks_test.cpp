// Each engine callback of the setup application: what it forwards to the setup manager and how it answers.
#include <functional>

#include "AppFixture.h"
#include "SetupErrors.h"

namespace {

// The two container rows script this result and expect setup to go on without HandleError. Their
// absent lists spell the value by hand as 0x8A280A09, so a changed code must be changed there too,
// or the check would pass without testing anything.
constexpr HRESULT kNotAComponent = setup_errors::E_NOT_A_COMPONENT;

// One row of the table test: the manager's behaviour is scripted, one callback is made, then its
// answer and the calls recorded by the manager double are compared with the row.
struct Case {
    const char* name;
    // Runs after the double has been reset and before its call record is cleared, so a row states
    // just what differs from the defaults.
    std::function<void(SetupManagerDouble&)> script;  // scripting before the call
    // Returns the callback's answer. A callback without a result, such as OnDetectPackageComplete,
    // is wrapped in a lambda that returns 0 to fit.
    std::function<int(StandardSetupApp&)> call;
    int answer;
    // Names the calls that matter, not the whole record: "detect begin fails" lists just
    // HandleError, though HandleConfiguration must have run to give the E_FAIL. The list does not
    // own its array; the array lives as long as the table because the rows are brace-initialized
    // in place. A Case copied out of the table would be left with dangling lists.
    std::initializer_list<const wchar_t*> calls;   // expected in this order
    // Entries are spelled with their arguments, as in SetProgress(55), so they must be kept in
    // step with what the row's call passes; a stale argument would make the check pass for
    // nothing.
    std::initializer_list<const wchar_t*> absent;  // calls that must not happen
};

// For rows that need the manager exactly as Reset leaves it.
void NoScript(SetupManagerDouble&) {}

}  // namespace

// GoogleTest builds a fresh fixture for each TEST_F, so the flags and call records of one test do
// not reach the next. Inside the table test the loop has to do that separation itself.
class AppCallbacks : public AppFixture {};

// Rows for one callback usually come as a set: the plain case, a manager method that fails, and a
// run already marked failed. Read a set together, since the difference between its rows is the
// rule. OnExecutePackageBegin is an example: with FALSE it sets the UI state and then the rollback
// flag on the first package, a failed state change stops it before the flag, and once the flag is
// set a later package skips both steps.
TEST_F(AppCallbacks, ForwardAndAnswer) {
    // Shared by the plan rows through a reference capture, so it must be declared before the table
    // and outlive it. The rows check just the answer and the call; the value written is checked in
    // PlanRequestIsWrittenByTheSetupManager.
    BOOTSTRAPPER_REQUEST_STATE state = BOOTSTRAPPER_REQUEST_STATE_ABSENT;
    // Two names, matching the count of 2 that the files-in-use rows pass and expect back in
    // HandleFilesInUse(P,2).
    LPCWSTR files[] = {L"a.dll", L"b.dll"};
    // A failed run is not treated alike everywhere. OnProgress answers IDERROR after a failure but
    // goes on when rollback is also set, so that the rollback can proceed. OnResolveSource does
    // the reverse: it still resolves after a failure and answers IDERROR once rollback is set.
    // Failures of the manager differ too: a failed SetProgress or ResolveSource is not passed to
    // HandleError, while a failed SetUIState at cache begin is.
    const Case cases[] = {
        {"detect begin",
         NoScript,
         [](StandardSetupApp& a) { return a.OnDetectBegin(TRUE, 2); },
         IDNOACTION,
         {L"HandleConfiguration(1)", L"IsCancelled()"},
         {}},
        {"detect begin asks to exit",
         [](SetupManagerDouble& m) { m.script.exit = true; },
         [](StandardSetupApp& a) { return a.OnDetectBegin(FALSE, 2); },
         IDCANCEL,
         {L"HandleConfiguration(0)"},
         {}},
        {"detect begin fails",
         [](SetupManagerDouble& m) { m.SetResult(L"HandleConfiguration", E_FAIL); },
         [](StandardSetupApp& a) { return a.OnDetectBegin(FALSE, 2); },
         IDERROR,
         {L"HandleError(0x80004005)"},
         {}},
        {"related bundle",
         NoScript,
         [](StandardSetupApp& a) {
             // The recorded arguments are in another order than the callback's: {B}, then 3 for
             // the major upgrade operation, 2 for the upgrade relation and 7 for the version. The
             // language and the per-machine flag are not passed on.
             return a.OnDetectRelatedBundle(L"{B}", BOOTSTRAPPER_RELATION_UPGRADE, L"", TRUE, 7,
                                            BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE);
         },
         IDNOACTION,
         {L"AddRelatedBundle({B},3,2,7)"},
         {}},
        {"related bundle after a failure",
         [](SetupManagerDouble& m) { m.failed = true; },
         [](StandardSetupApp& a) {
             // With the failed flag set the callback answers IDERROR before it forwards anything,
             // so the bundle is not tracked.
             return a.OnDetectRelatedBundle(L"{B}", BOOTSTRAPPER_RELATION_UPGRADE, L"", TRUE, 7,
                                            BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE);
         },
         IDERROR,
         {},
         {L"AddRelatedBundle({B},3,2,7)"}},
        {"related msi package fails",
         [](SetupManagerDouble& m) { m.SetResult(L"HandleRelatedMsiPackage", E_FAIL); },
         [](StandardSetupApp& a) {
             // In the expected call the first 1 is the per-machine TRUE, 5 the version and the
             // last 1 the downgrade operation. The E_FAIL then reaches HandleError as 0x80004005
             // and turns the answer into IDERROR.
             return a.OnDetectRelatedMsiPackage(L"P", L"{C}", TRUE, 5, BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE);
         },
         IDERROR,
         {L"HandleRelatedMsiPackage(P,{C},1,5,1)", L"HandleError(0x80004005)"},
         {}},
        {"detect package complete",
         NoScript,
         [](StandardSetupApp& a) {
             // PRESENT is recorded as 4. The callback has no answer of its own, so the 0 below it
             // just fills the row's answer field.
             a.OnDetectPackageComplete(L"P", S_OK, BOOTSTRAPPER_PACKAGE_STATE_PRESENT);
             return 0;
         },
         0,
         {L"SetComponentInstalled(P,4)"},
         {L"HandleError(0x80004005)"}},
        {"detect package complete with a failed status",
         NoScript,
         [](StandardSetupApp& a) {
             // A failed detection status says nothing reliable about the package, so its state is
             // not stored even though PRESENT is passed along.
             a.OnDetectPackageComplete(L"P", E_FAIL, BOOTSTRAPPER_PACKAGE_STATE_PRESENT);
             return 0;
         },
         0,
         {},
         {L"SetComponentInstalled(P,4)"}},
        {"detect package complete, update fails",
         [](SetupManagerDouble& m) { m.SetResult(L"SetComponentInstalled", E_FAIL); },
         [](StandardSetupApp& a) {
             // Since this callback cannot answer with an error, HandleError is the way the failed
             // update becomes known. ABSENT is recorded as 2.
             a.OnDetectPackageComplete(L"P", S_OK, BOOTSTRAPPER_PACKAGE_STATE_ABSENT);
             return 0;
         },
         0,
         {L"SetComponentInstalled(P,2)", L"HandleError(0x80004005)"},
         {}},
        {"plan package",
         [](SetupManagerDouble& m) { m.script.setRequestState = true; },
         [&state](StandardSetupApp& a) { return a.OnPlanPackageBegin(L"P", &state); },
         IDNOACTION,
         {L"GetComponentRequestedState(P)"},
         {}},
        {"plan related bundle",
         NoScript,
         [&state](StandardSetupApp& a) { return a.OnPlanRelatedBundle(L"{B}", &state); },
         IDNOACTION,
         {L"GetRelatedBundleRequestedState({B})"},
         {}},
        {"plan package without a state pointer",
         NoScript,
         [](StandardSetupApp& a) { return a.OnPlanPackageBegin(L"P", nullptr); },
         IDERROR,
         {L"HandleError(0x8A280057)"},
         {L"GetComponentRequestedState(P)"}},
        {"plan package fails",
         [](SetupManagerDouble& m) { m.SetResult(L"GetComponentRequestedState", E_FAIL); },
         [&state](StandardSetupApp& a) { return a.OnPlanPackageBegin(L"P", &state); },
         IDERROR,
         {L"GetComponentRequestedState(P)", L"HandleError(0x80004005)"},
         {}},
        {"progress",
         NoScript,
         [](StandardSetupApp& a) { return a.OnProgress(10, 55); },
         IDNOACTION,
         {L"SetProgress(55)"},
         {}},
        {"progress after a failure",
         [](SetupManagerDouble& m) { m.failed = true; },
         [](StandardSetupApp& a) { return a.OnProgress(10, 55); },
         IDERROR,
         {},
         {L"SetProgress(55)"}},
        {"progress after a failure during rollback",
         [](SetupManagerDouble& m) { m.failed = m.rollback = true; },
         [](StandardSetupApp& a) { return a.OnProgress(10, 55); },
         IDNOACTION,
         {L"SetProgress(55)"},
         {}},
        {"progress update fails",
         [](SetupManagerDouble& m) { m.SetResult(L"SetProgress", E_FAIL); },
         [](StandardSetupApp& a) { return a.OnProgress(10, 55); },
         IDNOACTION,
         {L"SetProgress(55)"},
         {L"HandleError(0x80004005)"}},
        {"cache begin",
         NoScript,
         [](StandardSetupApp& a) { return a.OnCacheBegin(); },
         IDNOACTION,
         {L"SetUIState(3,1)"},
         {}},
        {"cache begin, state fails",
         [](SetupManagerDouble& m) { m.SetResult(L"SetUIState", E_FAIL); },
         [](StandardSetupApp& a) { return a.OnCacheBegin(); },
         IDERROR,
         {L"HandleError(0x80004005)"},
         {}},
        {"cache package begin",
         NoScript,
         [](StandardSetupApp& a) { return a.OnCachePackageBegin(L"P", 1, 10); },
         IDNOACTION,
         {L"SetCurrentComponent(P)"},
         {}},
        {"cache acquire begin",
         NoScript,
         [](StandardSetupApp& a) {
             // The download operation is recorded as 1, extract as 2 and copy as 0 in the rows
             // below. The payload id "pay" is not forwarded.
             return a.OnCacheAcquireBegin(L"P", L"pay", BOOTSTRAPPER_CACHE_OPERATION_DOWNLOAD, L"http://x/p.msi");
         },
         IDNOACTION,
         {L"SetComponentAcquire(P,1,http://x/p.msi)"},
         {}},
        {"cache acquire begin for a container",
         [](SetupManagerDouble& m) { m.SetResult(L"SetComponentAcquire", kNotAComponent); },
         [](StandardSetupApp& a) {
             // The engine also acquires containers, whose ids are not components. The manager's
             // E_NOT_A_COMPONENT is therefore an expected result here: no error is shown and the
             // answer stays IDNOACTION.
             return a.OnCacheAcquireBegin(L"Container", L"pay", BOOTSTRAPPER_CACHE_OPERATION_EXTRACT, L"c");
         },
         IDNOACTION,
         {L"SetComponentAcquire(Container,2,c)"},
         {L"HandleError(0x8A280A09)"}},
        {"cache acquire begin without an id",
         NoScript,
         [](StandardSetupApp& a) {
             // A null id has no component to look up, so the manager is not asked and the default
             // answer is given. The absent text shows how the double would write a null string.
             return a.OnCacheAcquireBegin(nullptr, L"pay", BOOTSTRAPPER_CACHE_OPERATION_COPY, L"c");
         },
         IDNOACTION,
         {},
         {L"SetComponentAcquire((null),0,c)"}},
        {"cache acquire begin fails",
         [](SetupManagerDouble& m) { m.SetResult(L"SetComponentAcquire", E_FAIL); },
         [](StandardSetupApp& a) {
             // Counterpart of the container row: a failure other than E_NOT_A_COMPONENT is
             // reported and stops the acquisition with IDERROR.
             return a.OnCacheAcquireBegin(L"P", L"pay", BOOTSTRAPPER_CACHE_OPERATION_COPY, L"c");
         },
         IDERROR,
         {L"HandleError(0x80004005)"},
         {}},
        {"resolve source to download",
         [](SetupManagerDouble& m) { m.script.download = true; },
         [](StandardSetupApp& a) { return a.OnResolveSource(L"P", L"pay", L"local", L"http://x"); },
         IDDOWNLOAD,
         {L"ResolveSource(P,local,http://x)"},
         {}},
        {"resolve source fails",
         [](SetupManagerDouble& m) { m.SetResult(L"ResolveSource", E_FAIL); },
         [](StandardSetupApp& a) { return a.OnResolveSource(L"P", L"pay", L"local", nullptr); },
         IDERROR,
         {L"ResolveSource(P,local,(null))"},
         {L"HandleError(0x80004005)"}},
        {"resolve source after a failure goes on",
         [](SetupManagerDouble& m) { m.failed = true; },
         [](StandardSetupApp& a) { return a.OnResolveSource(L"P", L"pay", L"local", nullptr); },
         IDNOACTION,
         {L"ResolveSource(P,local,(null))"},
         {}},
        {"resolve source after a failure during rollback",
         [](SetupManagerDouble& m) { m.failed = m.rollback = true; },
         [](StandardSetupApp& a) { return a.OnResolveSource(L"P", L"pay", L"local", nullptr); },
         IDERROR,
         {},
         {L"ResolveSource(P,local,(null))"}},
        {"acquire failed",
         NoScript,
         [](StandardSetupApp& a) { return a.OnCacheAcquireComplete(L"P", L"pay", E_FAIL, IDNOACTION); },
         IDNOACTION,
         {L"CreateAcquireError(P,0x80004005)"},
         {}},
        {"acquire failed, engine retries",
         NoScript,
         [](StandardSetupApp& a) { return a.OnCacheAcquireComplete(L"P", L"pay", E_FAIL, IDRETRY); },
         IDRETRY,
         {},
         {L"CreateAcquireError(P,0x80004005)"}},
        {"acquire failed for a container",
         [](SetupManagerDouble& m) { m.SetResult(L"CreateAcquireError", kNotAComponent); },
         [](StandardSetupApp& a) { return a.OnCacheAcquireComplete(L"Container", L"pay", E_FAIL, IDNOACTION); },
         IDNOACTION,
         {L"CreateAcquireError(Container,0x80004005)"},
         {L"HandleError(0x8A280A09)"}},
        {"acquire error cannot be made",
         [](SetupManagerDouble& m) { m.SetResult(L"CreateAcquireError", E_OUTOFMEMORY); },
         [](StandardSetupApp& a) { return a.OnCacheAcquireComplete(L"P", L"pay", E_FAIL, IDNOACTION); },
         IDNOACTION,
         {L"HandleError(0x8007000E)"},
         {}},
        {"verify failed",
         NoScript,
         [](StandardSetupApp& a) { return a.OnCacheVerifyComplete(L"P", L"pay", E_FAIL, IDNOACTION); },
         IDNOACTION,
         {L"CreateVerifyError(P,0x80004005)"},
         {}},
        {"cache package complete, missing local source tolerated",
         [](SetupManagerDouble& m) { m.script.ignoreLocalNotFound = true; },
         [](StandardSetupApp& a) { return a.OnCachePackageComplete(L"P", E_FAIL, IDNOACTION); },
         IDIGNORE,
         {L"ShouldIgnoreLocalNotFound(P,0x80004005)"},
         {}},
        {"cache package complete",
         NoScript,
         [](StandardSetupApp& a) { return a.OnCachePackageComplete(L"P", E_FAIL, IDRETRY); },
         IDRETRY,
         {},
         {}},
        {"execute begin",
         NoScript,
         [](StandardSetupApp& a) { return a.OnExecuteBegin(2); },
         IDNOACTION,
         {L"SetUIState(4,1)", L"HandleVerifySetupMessage()"},
         {}},
        {"execute begin, verify message fails",
         [](SetupManagerDouble& m) { m.SetResult(L"HandleVerifySetupMessage", E_FAIL); },
         [](StandardSetupApp& a) { return a.OnExecuteBegin(2); },
         IDNOACTION,
         {L"HandleVerifySetupMessage()"},
         {L"HandleError(0x80004005)"}},
        {"execute begin after a failure",
         [](SetupManagerDouble& m) { m.failed = true; },
         [](StandardSetupApp& a) { return a.OnExecuteBegin(2); },
         IDERROR,
         {},
         {L"SetUIState(4,1)"}},
        {"execute package",
         NoScript,
         [](StandardSetupApp& a) { return a.OnExecutePackageBegin(L"P", TRUE); },
         IDNOACTION,
         {L"SetCurrentComponent(P)", L"SetExecuteStarted(1)"},
         {L"SetUIState(5,1)"}},
        {"first rollback package",
         NoScript,
         [](StandardSetupApp& a) { return a.OnExecutePackageBegin(L"P", FALSE); },
         IDNOACTION,
         {L"SetUIState(5,1)", L"SetRollback(1)", L"SetCurrentComponent(P)", L"SetExecuteStarted(1)"},
         {}},
        {"first rollback package, state fails",
         [](SetupManagerDouble& m) { m.SetResult(L"SetUIState", E_FAIL); },
         [](StandardSetupApp& a) { return a.OnExecutePackageBegin(L"P", FALSE); },
         IDERROR,
         {L"SetUIState(5,1)"},
         {L"SetRollback(1)", L"SetCurrentComponent(P)", L"HandleError(0x80004005)"}},
        {"later rollback package",
         [](SetupManagerDouble& m) { m.rollback = m.failed = true; },
         [](StandardSetupApp& a) { return a.OnExecutePackageBegin(L"P", FALSE); },
         IDNOACTION,
         {L"SetCurrentComponent(P)"},
         {L"SetUIState(5,1)"}},
        {"execute package after a failure",
         [](SetupManagerDouble& m) { m.failed = true; },
         [](StandardSetupApp& a) { return a.OnExecutePackageBegin(L"P", TRUE); },
         IDERROR,
         {},
         {L"SetCurrentComponent(P)"}},
        {"msi message",
         NoScript,
         [](StandardSetupApp& a) {
             // The engine's recommendation IDOK comes back unchanged while setup is not cancelled;
             // DefaultAnswerFollowsIsCancelled covers the case where IDCANCEL replaces it.
             return a.OnExecuteMsiMessage(L"P", INSTALLMESSAGE_WARNING, 0, L"m", 0, nullptr, IDOK);
         },
         IDOK,
         {},
         {}},
        {"files in use, retry",
         [](SetupManagerDouble& m) { m.script.retry = true; },
         [&files](StandardSetupApp& a) { return a.OnExecuteFilesInUse(L"P", 2, files); },
         IDOK,
         {L"HandleFilesInUse(P,2)"},
         {}},
        {"files in use",
         NoScript,
         [&files](StandardSetupApp& a) { return a.OnExecuteFilesInUse(L"P", 2, files); },
         IDNOACTION,
         {L"HandleFilesInUse(P,2)"},
         {}},
        {"files in use fails",
         [](SetupManagerDouble& m) { m.SetResult(L"HandleFilesInUse", E_FAIL); },
         [&files](StandardSetupApp& a) { return a.OnExecuteFilesInUse(L"P", 2, files); },
         IDNOACTION,
         {},
         {L"HandleError(0x80004005)"}},
        {"package executed",
         NoScript,
         [](StandardSetupApp& a) {
             // RESTART_REQUIRED is recorded as 1. The order matters: the related-bundle test
             // decides which reboot handler gets the result, and the pending check comes after the
             // handler has seen it.
             return a.OnExecutePackageComplete(L"P", S_OK, BOOTSTRAPPER_APPLY_RESTART_REQUIRED, IDNOACTION);
         },
         IDNOACTION,
         {L"IsRelatedBundle(P)", L"HandleComponentReboot(P,1)", L"IsImmediateRebootPending()"},
         {}},
        {"related bundle executed",
         [](SetupManagerDouble& m) { m.script.relatedBundle = true; },
         [](StandardSetupApp& a) {
             // The same path with the test answering yes: the restart goes to
             // HandleRelatedBundleReboot instead of the component handler. RESTART_NONE is
             // recorded as 0.
             return a.OnExecutePackageComplete(L"{B}", S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION);
         },
         IDNOACTION,
         {L"HandleRelatedBundleReboot({B},0)"},
         {L"HandleComponentReboot({B},0)"}},
        {"package asks for an immediate restart",
         [](SetupManagerDouble& m) { m.script.immediateReboot = true; },
         [](StandardSetupApp& a) {
             // The package itself reports no restart, so IDRESTART can come just from the
             // manager's pending flag.
             return a.OnExecutePackageComplete(L"P", S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION);
         },
         IDRESTART,
         {},
         {}},
        {"package failed",
         NoScript,
         [](StandardSetupApp& a) {
             // A failed package marks the run failed before the error is made, then asks for the
             // current action and still goes on to the restart handling. The answer is not
             // IDERROR, as the failure is already recorded with the manager.
             return a.OnExecutePackageComplete(L"P", E_FAIL, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION);
         },
         IDNOACTION,
         {L"SetFailed(1)", L"CreateExecuteError(P,0x80004005)", L"GetBurnAction()", L"IsRelatedBundle(P)"},
         {}},
        {"execute error cannot be made",
         [](SetupManagerDouble& m) { m.SetResult(L"CreateExecuteError", E_OUTOFMEMORY); },
         [](StandardSetupApp& a) {
             // When no error can be created for the package, E_OUTOFMEMORY itself is reported as
             // 0x8007000E, and the action and restart steps are skipped. SetFailed has already run
             // by then, so the run still counts as failed.
             return a.OnExecutePackageComplete(L"P", E_FAIL, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION);
         },
         IDNOACTION,
         {L"SetFailed(1)", L"CreateExecuteError(P,0x80004005)", L"HandleError(0x8007000E)"},
         {L"GetBurnAction()", L"IsRelatedBundle(P)"}},
        {"package failed during uninstall",
         [](SetupManagerDouble& m) { m.script.burnAction = BOOTSTRAPPER_ACTION_UNINSTALL; },
         [](StandardSetupApp& a) {
             // During an uninstall the same failure answers IDSUSPEND and ends before the restart
             // handling. Compare with "package failed", where the action is not uninstall.
             return a.OnExecutePackageComplete(L"P", E_FAIL, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION);
         },
         IDSUSPEND,
         {L"CreateExecuteError(P,0x80004005)"},
         {L"IsRelatedBundle(P)"}},
        {"related-bundle test fails",
         [](SetupManagerDouble& m) { m.SetResult(L"IsRelatedBundle", E_FAIL); },
         [](StandardSetupApp& a) {
             // The package succeeded but its kind cannot be determined, so no handler can be
             // chosen. The run is marked failed and an unexpected error is created, with the
             // answer left at IDNOACTION.
             return a.OnExecutePackageComplete(L"P", S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION);
         },
         IDNOACTION,
         {L"SetFailed(1)", L"CreateUnexpectedError(0x80004005)"},
         {L"HandleComponentReboot(P,0)"}},
        {"reboot handling fails",
         [](SetupManagerDouble& m) { m.SetResult(L"HandleComponentReboot", E_FAIL); },
         [](StandardSetupApp& a) {
             // A handler that fails ends the same way as a failed related-bundle test, and the
             // pending restart is then not looked up.
             return a.OnExecutePackageComplete(L"P", S_OK, BOOTSTRAPPER_APPLY_RESTART_NONE, IDNOACTION);
         },
         IDNOACTION,
         {L"HandleComponentReboot(P,0)", L"SetFailed(1)", L"CreateUnexpectedError(0x80004005)"},
         {L"IsImmediateRebootPending()"}},
        {"shutdown asks for a restart",
         [](SetupManagerDouble& m) { m.script.restart = m.script.reload = true; },
         [](StandardSetupApp& a) { return a.OnShutdown(); },
         IDRESTART,
         {L"Shutdown()"},
         {}},
        {"shutdown asks for a reload",
         [](SetupManagerDouble& m) { m.script.reload = true; },
         [](StandardSetupApp& a) { return a.OnShutdown(); },
         IDRELOAD_BOOTSTRAPPER,
         {L"Shutdown()"},
         {}},
        {"shutdown fails",
         [](SetupManagerDouble& m) { m.SetResult(L"Shutdown", E_FAIL); },
         [](StandardSetupApp& a) { return a.OnShutdown(); },
         IDNOACTION,
         {L"Shutdown()", L"HandleError(0x80004005)"},
         {}},
        {"shutdown fails after the user accepted the restart",
         [](SetupManagerDouble& m) {
             // The restart choice is set together with a failing Shutdown, to show that the
             // failure is reported but does not lose the choice: the answer is IDRESTART, not the
             // IDNOACTION of the row above.
             m.script.restart = true;
             m.SetResult(L"Shutdown", E_FAIL);
         },
         [](StandardSetupApp& a) { return a.OnShutdown(); },
         IDRESTART,
         {L"Shutdown()", L"HandleError(0x80004005)"},
         {}},
        {"system shutdown keeps the recommendation",
         NoScript,
         [](StandardSetupApp& a) { return a.OnSystemShutdown(0, IDCANCEL); },
         IDCANCEL,
         {},
         {}},
        {"an unrelated error keeps the recommendation",
         NoScript,
         [](StandardSetupApp& a) {
             // Neither the installer error type nor code 1603 gets special handling, so the
             // recommended IDRETRY is returned and the manager needs no call.
             return a.OnError(BOOTSTRAPPER_ERROR_TYPE_WINDOWS_INSTALLER, L"P", 1603, L"e", 0, 0, nullptr, IDRETRY);
         },
         IDRETRY,
         {},
         {}},
        {"a declined prompt without a running watcher keeps the recommendation",
         NoScript,
         [](StandardSetupApp& a) {
             // 1602 is the Windows Installer code for a user who cancelled, here with the
             // elevation error type. With no watcher running there is no wait to end, so the UI
             // state must stay as it is.
             return a.OnError(BOOTSTRAPPER_ERROR_TYPE_ELEVATE, nullptr, 1602, L"", 0, 0, nullptr, IDNOACTION);
         },
         IDNOACTION,
         {},
         {L"SetUIState(7,0)"}},
    };
    // The order of the rows carries no meaning, because the steps below give each row a newly
    // initialized app and a reset manager.
    for (const auto& c : cases) {
        // Names the row in a failure message; without it the shared checks below would report the
        // same source line for the whole table.
        SCOPED_TRACE(c.name);
        // Each case a run of its own: a start-up or shut-down that has run is not run again.
        app->Uninitialize();
        // S_OK proves that the Uninitialize above took effect, since a second Initialize on a
        // running app answers S_FALSE and changes nothing. ASSERT ends the whole test, as the
        // later rows would have no working app.
        ASSERT_EQ(app->Initialize(engine.get(), manager.get(), logging.get()), S_OK);
        // Drops the flags and results scripted by the row before, such as failed or a scripted
        // E_FAIL. It has to come before the script below, or it would wipe that too.
        manager->Reset();
        c.script(*manager.get());
        // Comes last of the preparations so that calls made by Initialize are not counted as the
        // callback's own.
        manager->ClearCalls();

        EXPECT_EQ(c.call(*app.get()), c.answer);
        const auto calls = manager->Calls();
        // Checked against the record taken right after the callback, so the order is that of a
        // single call.
        EXPECT_TRUE(CallsInOrder(calls, c.calls));
        for (const wchar_t* a : c.absent) EXPECT_FALSE(manager->Called(a)) << "unexpected call";
        // Applies to the failing rows as well: a callback tells the engine about trouble through
        // its answer and does not ask it to quit.
        EXPECT_EQ(Requests(BundleEngineDouble::RequestKind::Quit), 0u);
    }
}

// The table shows that the manager is asked; this test shows that its decision travels back
// through the engine's state pointer.
TEST_F(AppCallbacks, PlanRequestIsWrittenByTheSetupManager) {
    manager->script.setRequestState = true;
    manager->script.requestState = BOOTSTRAPPER_REQUEST_STATE_REPAIR;
    // Starts at a value other than REPAIR, so a callback that left the state alone would be
    // noticed.
    BOOTSTRAPPER_REQUEST_STATE state = BOOTSTRAPPER_REQUEST_STATE_ABSENT;
    EXPECT_EQ(app->OnPlanPackageBegin(L"P", &state), IDNOACTION);
    EXPECT_EQ(state, BOOTSTRAPPER_REQUEST_STATE_REPAIR);
}

// The bundle variables are updated at the first package of a detection and not again at the
// second, so two callbacks give a count of one.
TEST_F(AppCallbacks, FirstDetectedPackageUpdatesTheBundleVariablesOnce) {
    EXPECT_EQ(app->OnDetectPackageBegin(L"A"), IDNOACTION);
    EXPECT_EQ(app->OnDetectPackageBegin(L"B"), IDNOACTION);
    EXPECT_EQ(manager->Count(L"UpdateBurnVariables"), 1u);

    // The failure check applies to later packages too: C is past the one-time update and still
    // gets IDERROR.
    manager->failed = true;
    EXPECT_EQ(app->OnDetectPackageBegin(L"C"), IDERROR);
}

// The one-time step counts as used even when the update fails: A gets IDERROR and a shown error,
// and B goes on without a second attempt.
TEST_F(AppCallbacks, FailedVariableUpdateAtTheFirstPackageIsShownAndNotRetried) {
    manager->SetResult(L"UpdateBurnVariables", E_FAIL);
    EXPECT_EQ(app->OnDetectPackageBegin(L"A"), IDERROR);
    EXPECT_TRUE(manager->Called(L"HandleError(0x80004005)"));

    // Removes the scripted E_FAIL, so B runs against a manager that would accept an update.
    manager->Reset();
    EXPECT_EQ(app->OnDetectPackageBegin(L"B"), IDNOACTION);
    // One in total, the failed attempt at A.
    EXPECT_EQ(manager->Count(L"UpdateBurnVariables"), 1u);
}

TEST_F(AppCallbacks, RelatedBundleFailureNamesTheBundleAndItsWholeVersion) {
    manager->SetResult(L"AddRelatedBundle", E_FAIL);
    // In decimal this is 2 * 2^48 + 1 * 2^32 + 5 = 562954248388613, the number expected in the log
    // line. Formatting just the low 32 bits would print 5.
    const DWORD64 version = 0x0002000100000005ull;  // 2.1.0.5: the high fields must survive in the line
    EXPECT_EQ(app->OnDetectRelatedBundle(L"{B}", BOOTSTRAPPER_RELATION_UPGRADE, L"", TRUE, version,
                                         BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE),
              IDERROR);
    EXPECT_TRUE(engine->LogContains(
        L"SetupApp: Failed to track related bundle. BundleId: {B}, Version: 562954248388613, 0x80004005"))
        << engine->LogText();
}

// Callbacks with no decision of their own ask the manager whether setup is cancelled and answer
// IDCANCEL if so, whatever the engine recommended. OnSystemShutdown is the exception in the list
// and returns its recommendation.
TEST_F(AppCallbacks, DefaultAnswerFollowsIsCancelled) {
    manager->script.cancelled = true;
    BOOTSTRAPPER_FEATURE_STATE feature = BOOTSTRAPPER_FEATURE_STATE_LOCAL;
    // The calls need no app argument because the lambdas capture the fixture, and unlike the big
    // table this one has no script per row: the cancelled flag holds for the whole list.
    const struct {
        const char* name;
        std::function<int()> call;
        int answer;
    } cases[] = {
        {"forward compatible bundle",
         [&] {
             // IDNOACTION is passed as the recommendation, so IDCANCEL in the result can come just
             // from the cancelled flag.
             return app->OnDetectForwardCompatibleBundle(L"B", BOOTSTRAPPER_RELATION_UPGRADE, L"", TRUE, 1, IDNOACTION);
         },
         IDCANCEL},
        {"detect begin", [&] { return app->OnDetectBegin(FALSE, 1); }, IDCANCEL},
        {"plan begin", [&] { return app->OnPlanBegin(1); }, IDCANCEL},
        {"plan msi feature", [&] { return app->OnPlanMsiFeature(L"P", L"F", &feature); }, IDCANCEL},
        {"apply begin", [&] { return app->OnApplyBegin(); }, IDCANCEL},
        {"elevate", [&] { return app->OnElevate(); }, IDCANCEL},
        {"register begin", [&] { return app->OnRegisterBegin(); }, IDCANCEL},
        {"execute progress", [&] { return app->OnExecuteProgress(L"P", 1, 2); }, IDCANCEL},
        {"msi message overrides the recommendation",
         [&] { return app->OnExecuteMsiMessage(L"P", INSTALLMESSAGE_INFO, 0, L"", 0, nullptr, IDOK); }, IDCANCEL},
        {"error",
         [&] { return app->OnError(BOOTSTRAPPER_ERROR_TYPE_ELEVATE, nullptr, 1602, L"", 0, 0, nullptr, IDNOACTION); },
         IDCANCEL},
        {"files in use", [&] { return app->OnExecuteFilesInUse(L"P", 0, nullptr); }, IDCANCEL},
        {"system shutdown is not a default", [&] { return app->OnSystemShutdown(0, IDOK); }, IDOK},
    };
    // The rows share one initialized app with no reset between them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.answer);
    }
    // Once cancelled, the files-in-use callback answers without bringing the manager's handling
    // into play.
    EXPECT_FALSE(manager->Called(L"HandleFilesInUse(P,0)"));

    // The flag is asked for at each callback and not remembered: the same OnPlanBegin(1) that gave
    // IDCANCEL above now gives IDNOACTION.
    manager->script.cancelled = false;
    EXPECT_EQ(app->OnPlanBegin(1), IDNOACTION);
}

// A repeated Initialize reports S_FALSE and keeps the first engine and manager; a caller that
// wants others has to call Uninitialize first, as the table loop does.
TEST_F(AppCallbacks, SecondInitializeChangesNothing) {
    auto otherEngine = MakeComObject<BundleEngineDouble>();
    auto otherManager = MakeComObject<SetupManagerDouble>();
    EXPECT_EQ(app->Initialize(otherEngine.get(), otherManager.get(), logging.get()), S_FALSE);
    // Used as a probe because it forwards SetUIState(3,1), which shows which of the two managers
    // the app holds.
    app->OnCacheBegin();
    EXPECT_EQ(otherManager->Calls().size(), 0u);
    EXPECT_TRUE(manager->Called(L"SetUIState(3,1)"));
    // The arguments are checked before the already-initialized test, so a null engine gives
    // E_INVALIDARG here and not S_FALSE.
    EXPECT_EQ(app->Initialize(nullptr, manager.get(), logging.get()), E_INVALIDARG);
}

// The fixture has already initialized the app, so the test just reads what that left behind in the
// engine double.
TEST_F(AppCallbacks, InitializeSetsTheSourceFolderWithoutTrailingBackslash) {
    // The fallback "?" turns a variable that was never set into an ordinary mismatch instead of an
    // access to an empty optional.
    EXPECT_EQ(engine->String(L"OriginalSourceFolderNoTrailingBackslash").value_or(L"?"), L"C:\\Bundle");
    EXPECT_TRUE(engine->LogContains(L"SetupApp: The setup app is initialized!"));
}

// An id the app does not know must be refused with its number and status in the log, and must not
// start the next engine step.
TEST_F(AppCallbacks, UnknownActionIdIsRejected) {
    EXPECT_EQ(app->ActionComplete(2, S_OK), E_INVALIDARG);
    EXPECT_TRUE(engine->LogContains(L"SetupApp: Invalid action Id sent to Setup App. Id: 2, Status: 0x0"));
    // The status passed was S_OK, so a missing Detect request is due to the id and not to a failed
    // action.
    EXPECT_EQ(Requests(BundleEngineDouble::RequestKind::Detect), 0u);
}

// The app is one COM object with two interfaces, and COM requires that each can be reached from
// the other; the second query therefore starts from the callback pointer.
TEST_F(AppCallbacks, QueryInterfaceAnswersTheApplicationAndTheActionCallback) {
    raii::ComPtr<IActionCallback> callback;
    EXPECT_EQ(app->QueryInterface(IID_IActionCallback, callback.put_void()), S_OK);
    raii::ComPtr<IBootstrapperApplication> application;
    EXPECT_EQ(callback->QueryInterface(IID_IBootstrapperApplication, application.put_void()), S_OK);
    // The setup manager is a separate object that the app calls, so asking the app for that
    // interface must give E_NOINTERFACE.
    raii::ComPtr<IUnknown> none;
    EXPECT_EQ(app->QueryInterface(IID_IStandardSetupManager, none.put_void()), E_NOINTERFACE);
}
