// The user-interface bridge over the managed-user-interface double, which answers from a thread of its own the way
// the real user interface does. The test's thread plays the bundle engine's thread.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "IStandardSetupManager.h"
#include "ManagedUIDouble.h"
#include "LogRecorder.h"
#include "SetupErrors.h"
#include "errors/FrameworkErrors.h"
#include "errors/StandardError.h"
#include "ui/StandardUIData.h"
#include "ui/StandardUIManager.h"
#include "errors/FrameworkErrors.h"

using test_support::LogRecorder;
namespace errors = setup_errors;

namespace {

// Both columns are HRESULT, so the reason is a plain number here and converts to int where a
// script or a check takes it. Reason 9 shares the result of reason 1, so a wait's result alone
// does not tell those two apart; the end wait, which hands back the reason itself, does.
constexpr HRESULT kEndResults[][2] = {
    // end reason, what a wait that looks at the end of setup returns
    {1, errors::E_SETUP_ENDED_BY_UI},   {2, errors::E_UI_CLOSED},         {3, errors::E_USER_CANCELLED},
    {4, errors::E_UI_ONLY_ACTION_DONE}, {9, errors::E_SETUP_ENDED_BY_UI},
};

// The fields start with values that show whether a wait wrote to them. When setup ends before the
// start, for example, window goes from 1 to nullptr and action from -1 to 0, while languages still
// reads "unchanged" because that output is left alone.
struct StartResult {
    HRESULT hr = E_FAIL;
    HWND window = reinterpret_cast<HWND>(1);
    SetupAction action = static_cast<SetupAction>(-1);
    bool removeShared = false;
    bool removeUserSettings = false;
    std::wstring languages = L"unchanged";
    bool narv2018 = false;
    bool narv2019 = false;
};

// A manager connected to a managed-UI double. The logger is declared first so that it outlives both.
struct Bridge {
    LogRecorder log;
    std::unique_ptr<StandardUIManager> manager;
    raii::ComPtr<ManagedUIDouble> ui;

    // The checks are EXPECT_ and not ASSERT_ because the fatal form returns from the function,
    // which a constructor does not allow. With initialize false the manager and the double both
    // exist but have not met, which the life-cycle tests need.
    explicit Bridge(const UIScript& script = UIScript{}, bool initialize = true) {
        EXPECT_EQ(StandardUIManager::Create(&log, &manager), S_OK);
        ui = MakeComObject<ManagedUIDouble>(script);
        if (initialize) {
            EXPECT_EQ(manager->Initialize(ui->AsStandardUI()), S_OK);
        }
    }
    // The manager is taken down in the body, while the ui member still holds its reference to the
    // double; members are destroyed only after the body has run. Uninitialize is also called here
    // for a manager that was never initialized or whose Initialize failed.
    ~Bridge() {
        manager->Uninitialize();
        manager.reset();
    }

    // OnStartup with start data proposing an install in English.
    HRESULT SendStartup() {
        // The data is released when this method returns, so a receiver that wants it longer needs
        // its own reference or a copy.
        auto data = MakeComObject<StandardUIData>();
        // The forwarding test expects these two values back as "action=1" and "selected=enu", so a
        // change here must be made there too.
        data->SetSetupAction(SETUP_ACTION_INSTALL);
        data->SetSelectedLanguages(L"enu");
        return manager->OnStartup(data.get());
    }

    StartResult WaitStart() {
        // Every output of the wait lands in one value, so a test can check what was written and
        // what was left alone after the call has returned.
        StartResult r;
        r.hr = manager->WaitForSetupStart(&r.window, &r.action, &r.removeShared, &r.removeUserSettings, &r.languages,
                                          &r.narv2018, &r.narv2019);
        return r;
    }

    // Runs a wait on a second thread, as the engine's thread would block in it, so that the test can check that
    // it does not return before the user interface answers.
    class Waiting {
    public:
        // The wait function is copied into the thread, but what it captures by reference must
        // outlive the thread. Tests declare Waiting after the Bridge, so it is destroyed, and
        // joined, first. The event is manual-reset, so looking at it in StillBlocked does not use
        // it up.
        explicit Waiting(std::function<HRESULT()> wait)
            : done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, wait] {
                  // The result is stored before the event is set, and Result reads it only after
                  // joining the thread. The join orders the write before the read, so no lock is
                  // needed.
                  result_ = wait();
                  ::SetEvent(done_.get());
              }) {}
        // Joins when a test leaves before calling Result, since destroying a std::thread that is
        // still joinable ends the process. The join has no time limit: a wait that never returns
        // hangs the test here.
        ~Waiting() {
            if (thread_.joinable()) thread_.join();
        }
        // Still blocked after a while (a wait that returns early fails this; a right one never does).
        bool StillBlocked() const { return ::WaitForSingleObject(done_.get(), 200) == WAIT_TIMEOUT; }
        // Can be called once only, because a second join on the same thread throws. Like the
        // destructor, it blocks for as long as the wait does.
        HRESULT Result() {
            thread_.join();
            return result_;
        }

    private:
        // Members are initialized in the order they are declared, whatever the initializer list
        // says. The event and the result must stay above the thread, which starts to use both as
        // soon as it is constructed.
        raii::UniqueHandle done_;
        HRESULT result_ = E_FAIL;
        std::thread thread_;
    };
};

// The forwarding test sees this error as "type=15, code=0x80004005, param1=p1", where the code is
// E_FAIL. A failed creation is only recorded as a test failure, as a function that returns a value
// cannot use ASSERT_.
raii::ComPtr<IStandardError> MakeError() {
    auto error = StandardError::Create(ERROR_TYPE_REPAIR_NOT_INSTALLED, E_FAIL, L"p1", nullptr);
    EXPECT_TRUE(error);
    return error;
}

// The engine's calls as the double recorded them, without its own answers (which come from its thread).
std::wstring EngineCalls(const ManagedUIDouble& ui) {
    std::wstring out;
    // With a start position of 0, rfind can match only at the front, so this is a starts-with
    // test: "callback.StartSetup" gives 0 and is skipped, "OnProgressChange" gives npos and is
    // kept as "OnProgressChange(42)". Leaving the callbacks out makes the text independent of when
    // the double's thread answers.
    for (const auto& call : ui.Calls())
        if (call.name.rfind(L"callback.", 0) != 0) out += call.name + L"(" + call.args + L")\n";
    return out;
}

const wchar_t kNotInitialized[] = L"Function called in UI Manager before initialization.";
// The same text is expected from each configuration call; what differs is whether it counts as an
// error. It does not for the remove-user-settings option.
const wchar_t kNoConfig[] = L"QueryInterface failed to obtain the IStandardUIConfig interface.";

}  // namespace

// --- Before the start ---------------------------------------------------------------------------------------

TEST(UIBridge, EndOfSetupBeforeTheStartEndsTheStartWaitWithItsResult) {
    // Each reason gets a new bridge, because an end of setup stays in force for the life of the
    // manager's connection and would answer the next round's waits.
    for (const auto& [reason, result] : kEndResults) {
        SCOPED_TRACE(reason);
        UIScript script;
        script.start = UIScript::StartAnswer::EndSetup;
        script.startEndReason = reason;
        Bridge b(script);
        ASSERT_EQ(b.SendStartup(), S_OK);
        const StartResult start = b.WaitStart();
        EXPECT_EQ(start.hr, result);
        // The window and the action are cleared from their starting values of 1 and -1, but the
        // language list is not touched, so a caller must look at the result before using it.
        EXPECT_EQ(start.window, nullptr);
        EXPECT_EQ(start.action, 0);
        EXPECT_EQ(start.languages, L"unchanged");
        EXPECT_EQ(b.manager->GetEndSetupResult(), result);
        EXPECT_EQ(b.manager->IsCancelledByUser(), reason == END_REASON_CANCELLED);
        int endReason = 0;
        // The start wait has already reported this end and the end wait still finds it, so
        // reporting does not use it up. The two speak differently: for reason 3 the start wait
        // returns E_USER_CANCELLED, the end wait S_OK with 3 in its output.
        EXPECT_EQ(b.manager->WaitForSetupEnd(&endReason), S_OK);
        EXPECT_EQ(endReason, reason);
    }
}

TEST(UIBridge, StartReturnsTheUsersChoices) {
    UIScript script;
    // The answers differ from what SendStartup proposes, uninstall against install and "deu,enu"
    // against "enu", so a manager that handed back its own proposal would fail.
    script.action = SETUP_ACTION_UNINSTALL;
    script.languages = L"deu,enu";
    // Only one of the two NARV flags is set, so outputs passed in the wrong order show up in the
    // checks below.
    script.removeShared = script.removeUserSettings = script.narv2019 = true;
    Bridge b(script);
    ASSERT_EQ(b.SendStartup(), S_OK);
    EXPECT_EQ(b.ui->Proposal()->selectedLanguages, L"enu");
    ASSERT_TRUE(b.ui->WaitForCall(L"callback.StartSetup"));  // the start comes before the wait begins

    const StartResult start = b.WaitStart();
    EXPECT_EQ(start.hr, S_OK);
    EXPECT_EQ(start.window, nullptr);
    EXPECT_EQ(start.action, SETUP_ACTION_UNINSTALL);
    EXPECT_TRUE(start.removeShared && start.removeUserSettings && start.narv2019);
    EXPECT_FALSE(start.narv2018);
    EXPECT_EQ(start.languages, L"deu,enu");
}

TEST(UIBridge, StartGivenWhileTheEngineWaitsEndsTheWait) {
    UIScript script;
    // The double leaves the startup unanswered, so the start can come from the test's own thread,
    // after the wait is known to be blocking.
    script.start = UIScript::StartAnswer::None;
    Bridge b(script);
    ASSERT_EQ(b.SendStartup(), S_OK);
    // The lambda uses the bridge by reference from the second thread, which works because waiting
    // is declared after b and so joins before b is destroyed.
    Bridge::Waiting waiting([&] { return b.WaitStart().hr; });
    EXPECT_TRUE(waiting.StillBlocked());
    UIStartChoices choices;
    choices.action = SETUP_ACTION_REPAIR;
    auto data = MakeComObject<UIStartDataDouble>(choices);
    EXPECT_EQ(b.ui->Callback()->StartSetup(data.get(), nullptr), S_OK);
    EXPECT_EQ(waiting.Result(), S_OK);
}

// A user interface that fails (OnUIError) or goes away without a word before the start: the start wait ends, and
// so does every later wait, at once.
TEST(UIBridge, UserInterfaceThatFailsOrVanishesBeforeTheStartEndsEveryWait) {
    for (auto answer : {UIScript::StartAnswer::UIError, UIScript::StartAnswer::Vanish}) {
        SCOPED_TRACE(static_cast<int>(answer));
        UIScript script;
        script.start = answer;
        Bridge b(script);
        ASSERT_EQ(b.SendStartup(), S_OK);
        EXPECT_EQ(b.WaitStart().hr, errors::E_UI_CLOSED);

        // The outputs start at -1 and true so that the checks below prove the failing waits
        // overwrite them, with 0 and false.
        int reason = -1;
        bool restartNow = true;
        EXPECT_EQ(b.manager->WaitForSetupEnd(&reason), errors::E_UI_CLOSED);
        EXPECT_EQ(reason, 0);
        // No error, reboot or completion was ever announced here. These waits return all the same,
        // since a user interface that is gone could not answer a prompt.
        EXPECT_EQ(b.manager->WaitForErrorHandled(), errors::E_UI_CLOSED);
        EXPECT_EQ(b.manager->WaitForRebootHandled(&restartNow), errors::E_UI_CLOSED);
        EXPECT_FALSE(restartNow);
        EXPECT_EQ(b.manager->WaitForCompleteHandled(), errors::E_UI_CLOSED);
        // The pause wait reports S_OK and not E_UI_CLOSED, and the loss of the user interface does
        // not count as a cancel. An engine that only runs its cancel test therefore learns nothing
        // of the closing; the other waits tell it.
        EXPECT_EQ(b.manager->WaitWhilePaused(), S_OK);
        EXPECT_FALSE(b.manager->IsCancelledByUser());
        if (answer == UIScript::StartAnswer::Vanish) {
            // The double goes away on its own thread, so its last record is awaited before the
            // manager is asked whether the user interface has closed.
            ASSERT_TRUE(b.ui->WaitForCall(L"Vanished"));
            EXPECT_EQ(b.manager->SetupWaitOnShutdownForUIClosed(), S_OK);  // the double's thread is gone
        }
    }
}

// --- After the start ----------------------------------------------------------------------------------------

// The user interface ends setup while the engine waits for an error to be acknowledged: the error wait returns
// the end result, the end wait the reason itself, and the reboot and complete prompts still wait for their answers.
TEST(UIBridge, EndOfSetupAfterTheStartAnswersTheErrorAndEndWaitsOnly) {
    for (const auto& [reason, result] : kEndResults) {
        SCOPED_TRACE(reason);
        UIScript script;
        // The start is answered normally and the end comes only as the reply to OnError, so the
        // start wait below succeeds for each reason.
        script.errorAnswer = UIScript::ErrorAnswer::EndSetup;
        script.errorEndReason = reason;
        script.restartNow = true;
        Bridge b(script);
        ASSERT_EQ(b.SendStartup(), S_OK);
        ASSERT_EQ(b.WaitStart().hr, S_OK);

        auto error = MakeError();
        ASSERT_EQ(b.manager->OnError(error.get()), S_OK);
        EXPECT_EQ(b.manager->WaitForErrorHandled(), result);
        // The reason is read after the error wait has already turned it into a result, so here too
        // one end of setup serves several waits.
        int endReason = 0;
        EXPECT_EQ(b.manager->WaitForSetupEnd(&endReason), S_OK);
        EXPECT_EQ(endReason, reason);
        EXPECT_EQ(b.manager->IsCancelledByUser(), reason == END_REASON_CANCELLED);

        // After an explicit end the user interface is still there to answer, so these prompts give
        // S_OK and the user's choice. After a failure or a disappearance, the same complete wait
        // gives E_UI_CLOSED, as the next test shows.
        ASSERT_EQ(b.manager->OnComplete(), S_OK);
        EXPECT_EQ(b.manager->WaitForCompleteHandled(), S_OK);
        ASSERT_EQ(b.manager->OnReboot(true), S_OK);
        // Starts as the opposite of the scripted answer, so a wait that returned S_OK without
        // filling the output would be noticed.
        bool restartNow = false;
        EXPECT_EQ(b.manager->WaitForRebootHandled(&restartNow), S_OK);
        EXPECT_TRUE(restartNow);
    }
}

TEST(UIBridge, UserInterfaceThatFailsOrVanishesMidRunEndsTheErrorWait) {
    for (auto answer : {UIScript::ErrorAnswer::UIError, UIScript::ErrorAnswer::Vanish}) {
        SCOPED_TRACE(static_cast<int>(answer));
        UIScript script;
        script.errorAnswer = answer;
        Bridge b(script);
        ASSERT_EQ(b.SendStartup(), S_OK);
        ASSERT_EQ(b.WaitStart().hr, S_OK);
        auto error = MakeError();
        ASSERT_EQ(b.manager->OnError(error.get()), S_OK);
        EXPECT_EQ(b.manager->WaitForErrorHandled(), errors::E_UI_CLOSED);
        int reason = -1;
        EXPECT_EQ(b.manager->WaitForSetupEnd(&reason), errors::E_UI_CLOSED);
        // OnComplete was never sent; the wait returns because the user interface is gone, not
        // because of an answer.
        EXPECT_EQ(b.manager->WaitForCompleteHandled(), errors::E_UI_CLOSED);
    }
}

// Answers to an earlier prompt do not answer a new one.
TEST(UIBridge, NewErrorWaitsForItsOwnAnswer) {
    UIScript script;
    // The double stays silent, so the only answers are those the test gives through the callback.
    // No startup is sent either: error prompts need only an initialized manager.
    script.errorAnswer = UIScript::ErrorAnswer::None;
    Bridge b(script);
    auto error = MakeError();
    ASSERT_EQ(b.manager->OnError(error.get()), S_OK);
    auto callback = b.ui->Callback();
    // Two answers to one prompt count as one. If they were counted, or if the next OnError did not
    // clear the leftover, the second wait would return at once and the engine would go on without
    // the user having seen the new error.
    callback->ErrorHandled();
    callback->ErrorHandled();
    EXPECT_EQ(b.manager->WaitForErrorHandled(), S_OK);

    ASSERT_EQ(b.manager->OnError(error.get()), S_OK);
    Bridge::Waiting waiting([&] { return b.manager->WaitForErrorHandled(); });
    EXPECT_TRUE(waiting.StillBlocked());
    // This answer comes after the second OnError and so belongs to it; only now may the wait
    // return.
    callback->ErrorHandled();
    EXPECT_EQ(waiting.Result(), S_OK);
}

// --- Pause --------------------------------------------------------------------------------------------------

TEST(UIBridge, PausedSetupWaitsUntilResumed) {
    Bridge b;
    // With no pause in force the wait returns at once, which lets the engine call it before each
    // step.
    EXPECT_EQ(b.manager->WaitWhilePaused(), S_OK);
    b.ui->PauseSetup(true);
    // The pause has to have reached the manager first. Otherwise the wait could run ahead of it,
    // find nothing paused and return, and the check for blocking would fail by chance.
    ASSERT_TRUE(b.ui->WaitForCall(L"callback.SetPauseSetup"));
    Bridge::Waiting waiting([&] { return b.manager->WaitWhilePaused(); });
    EXPECT_TRUE(waiting.StillBlocked());
    b.ui->PauseSetup(false);
    EXPECT_EQ(waiting.Result(), S_OK);
    EXPECT_FALSE(b.manager->IsCancelledByUser());
}

// A user interface that ends setup or goes while it has setup paused can never resume it: the pause ends with
// it, and the engine's cancel test (wait while paused, then ask whether cancelled) sees a cancel.
TEST(UIBridge, PauseEndsWhenTheUserInterfaceEndsSetupOrGoes) {
    // Each case is a way for the pause to lose the one party that could lift it. All three free
    // the wait, but only the explicit end with END_REASON_CANCELLED makes IsCancelledByUser true.
    const struct {
        const char* name;
        std::function<void(Bridge&)> go;
        bool cancelled;
    } cases[] = {
        {"cancel", [](Bridge& b) { b.ui->Callback()->EndSetup(END_REASON_CANCELLED); }, true},
        {"ui error", [](Bridge& b) { b.ui->Callback()->OnUIError(); }, false},
        {"vanish", [](Bridge& b) { b.ui->Vanish(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bridge b;
        b.ui->PauseSetup(true);
        ASSERT_TRUE(b.ui->WaitForCall(L"callback.SetPauseSetup"));
        Bridge::Waiting waiting([&] { return b.manager->WaitWhilePaused(); });
        // There is no check for blocking before this, so the user interface may go before or after
        // the second thread enters the wait. The result must be S_OK in either order.
        c.go(b);
        EXPECT_EQ(waiting.Result(), S_OK);
        EXPECT_EQ(b.manager->IsCancelledByUser(), c.cancelled);
        EXPECT_EQ(b.manager->WaitWhilePaused(), S_OK);  // and every later cancel test goes on at once
    }
}

// --- Silent run ---------------------------------------------------------------------------------------------

TEST(UIBridge, SilentRunKeepsTheUserInterfaceOutOfEverythingButItsConfiguration) {
    Bridge b;
    // The bridge was initialized before the suppression, which is why SetCallback is the one call
    // the double has recorded further down.
    b.manager->SetUISuppressed(true);
    EXPECT_TRUE(b.manager->IsUISuppressed());
    auto error = MakeError();
    // The position in this table is what a failure prints; 4, for instance, is OnError. The waits
    // are listed without any prompt having been answered, so they must return on account of the
    // suppression alone.
    const std::function<HRESULT(StandardUIManager&)> calls[] = {
        [](StandardUIManager& m) {
            auto data = MakeComObject<StandardUIData>();
            return m.OnStartup(data.get());
        },
        [](StandardUIManager& m) { return m.OnProgressChange(50); },
        [](StandardUIManager& m) { return m.OnStateChange(UI_STATE_APPLYING, true); },
        [](StandardUIManager& m) { return m.OnCurrentComponentChange(L"pkg"); },
        [&](StandardUIManager& m) { return m.OnError(error.get()); },
        [](StandardUIManager& m) { return m.OnReboot(true); },
        [](StandardUIManager& m) { return m.OnComplete(); },
        [](StandardUIManager& m) { return m.OnShutdown(); },
        [](StandardUIManager& m) { return m.SetupWaitOnShutdownForUIClosed(); },
        [&](StandardUIManager& m) { return m.OnVerifySetupMessage(error.get()); },
        [](StandardUIManager& m) {
            int reason = 0;
            return m.WaitForSetupEnd(&reason);
        },
        [](StandardUIManager& m) { return m.WaitForErrorHandled(); },
        [](StandardUIManager& m) {
            bool restart = false;
            return m.WaitForRebootHandled(&restart);
        },
        [](StandardUIManager& m) { return m.WaitForCompleteHandled(); },
        [](StandardUIManager& m) { return m.WaitWhilePaused(); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i](*b.manager), errors::S_UI_SUPPRESSED);
    }
    // The start wait stands apart from the table because its outputs matter too: they are treated
    // as for a setup that ended before the start, with window and action cleared and the languages
    // left alone.
    const StartResult start = b.WaitStart();
    EXPECT_EQ(start.hr, errors::S_UI_SUPPRESSED);
    EXPECT_EQ(start.window, nullptr);
    EXPECT_EQ(start.action, 0);
    EXPECT_EQ(start.languages, L"unchanged");
    EXPECT_EQ(b.ui->CallNames(), std::vector<std::wstring>{L"SetCallback"});

    // Configuration calls go through with S_OK despite the suppression. Comparing the whole text
    // below also proves their order and that nothing else reached the double.
    EXPECT_EQ(b.manager->DisplayRemoveUserSettingsOption(true), S_OK);
    EXPECT_EQ(b.manager->SetUILanguage(L"deu"), S_OK);
    EXPECT_EQ(b.manager->EnableSetupLanguageSelection(true, false), S_OK);
    EXPECT_EQ(b.manager->EnableNARV2018Selection(false), S_OK);
    EXPECT_EQ(b.manager->EnableNARV2019Selection(true), S_OK);
    EXPECT_EQ(b.manager->DisplayPrimaryLanguageInfo(false), S_OK);
    EXPECT_EQ(b.ui->CallText(),
              L"SetCallback(callback)\n"
              L"DisplayRemoveUserSettingsOption(true)\n"
              L"SetUILanguage(deu)\n"
              L"EnableSetupLanguageSelection(true, several=false)\n"
              L"EnableNARV2018Selection(false)\n"
              L"EnableNARV2019Selection(true)\n"
              L"DisplayPrimaryLanguageInfo(false)\n");
}

// --- Forwarding ---------------------------------------------------------------------------------------------

// Each forwarder reaches its slot with its arguments, answers S_OK for any success, and logs a failure with its
// own text and hands it back.
TEST(UIBridge, ForwardersCallTheirSlotAndReportItsFailure) {
    auto error = MakeError();
    const struct {
        // This is the key under which the script makes the double fail, so it must be spelled as
        // the double spells it; with a wrong name the call would succeed and the failure round
        // would not pass.
        const wchar_t* slot;
        std::function<HRESULT(Bridge&)> call;
        // Expected in the success and the failure rounds alike, since the double records a call
        // even when it refuses it.
        const wchar_t* recorded;
        const wchar_t* failureLine;
    } cases[] = {
        {L"OnStartup", [](Bridge& b) { return b.SendStartup(); },
         L"OnStartup(action=1, upgrade=0, supported=, selected=enu)\n", L"UI OnStartup call failed"},
        {L"OnProgressChange", [](Bridge& b) { return b.manager->OnProgressChange(42); }, L"OnProgressChange(42)\n",
         L"UI OnProgressChange call failed"},
        {L"OnStateChange", [](Bridge& b) { return b.manager->OnStateChange(UI_STATE_CANCELLED, true); },
         L"OnStateChange(7, clear=true)\n", L"UI OnStateChange call failed"},
        {L"OnCurrentComponentChange", [](Bridge& b) { return b.manager->OnCurrentComponentChange(L"NARV64"); },
         L"OnCurrentComponentChange(NARV64)\n", L"UI OnCurrentComponentChange call failed"},
        {L"OnError", [&](Bridge& b) { return b.manager->OnError(error.get()); },
         L"OnError(type=15, code=0x80004005, param1=p1)\n", L"UI OnError call failed"},
        {L"OnReboot", [](Bridge& b) { return b.manager->OnReboot(false); }, L"OnReboot(false)\n",
         L"UI OnReboot call failed"},
        {L"OnComplete", [](Bridge& b) { return b.manager->OnComplete(); }, L"OnComplete()\n",
         L"UI OnComplete call failed"},
        {L"OnShutdown", [](Bridge& b) { return b.manager->OnShutdown(); }, L"OnShutdown()\n",
         L"UI OnShutdown call failed"},
        {L"OnVerifySetupMessage", [&](Bridge& b) { return b.manager->OnVerifySetupMessage(error.get()); },
         L"OnVerifySetupMessage(type=15, code=0x80004005, param1=p1)\n", L"UI OnVerifySetupMessage call failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // S_FALSE is the telling case: the forwarder must turn it into S_OK and log nothing, while
        // E_ACCESSDENIED must come back unchanged and be logged.
        for (HRESULT answer : {S_OK, S_FALSE, E_ACCESSDENIED}) {
            UIScript script;
            // The double is kept from reacting to errors, completion and shut-down, so that each
            // round is about the one forwarded call.
            script.errorAnswer = UIScript::ErrorAnswer::None;
            script.answerComplete = false;
            script.closeOnShutdown = false;
            if (answer != S_OK) script.failures[c.slot] = answer;
            Bridge b(script);
            EXPECT_EQ(c.call(b), SUCCEEDED(answer) ? S_OK : answer);
            // The first line comes from Initialize in the bridge's constructor, the rest from the
            // call under test. Comparing all of it also rules out a second or an additional call.
            EXPECT_EQ(EngineCalls(*b.ui.get()), std::wstring(L"SetCallback(callback)\n") + c.recorded);
            EXPECT_EQ(b.log.HasWithCode(c.failureLine, answer), FAILED(answer));
        }
    }
}

TEST(UIBridge, StartupThatFailsOrHasNoDataLeavesNothingToWaitFor) {
    UIScript script;
    script.failures[L"OnStartup"] = E_FAIL;
    Bridge b(script);
    // An initialized manager rejects missing data with E_INVALIDARG. Before initialization the
    // same call gives its not-initialized code instead, so that check comes first.
    EXPECT_EQ(b.manager->OnStartup(nullptr), E_INVALIDARG);
    EXPECT_EQ(b.SendStartup(), E_FAIL);
    int reason = -1;
    // With no startup that succeeded there is no user interface session to end, so the wait
    // returns S_FALSE at once instead of blocking, and it resets the reason from -1 to 0.
    EXPECT_EQ(b.manager->WaitForSetupEnd(&reason), S_FALSE);
    EXPECT_EQ(reason, 0);
}

// Its result, successes included, is the shut-down's result: handed back unchanged and not logged.
TEST(UIBridge, WaitForTheUserInterfaceToCloseHandsBackItsResult) {
    for (HRESULT closed : {S_OK, S_FALSE, E_ABORT}) {
        SCOPED_TRACE(closed);
        UIScript script;
        script.closedResult = closed;
        Bridge b(script);
        // The shut-down is announced before the wait for closing, the order in which the engine's
        // thread would go through them.
        ASSERT_EQ(b.manager->OnShutdown(), S_OK);
        // Unlike the forwarders, which turn S_FALSE into S_OK, this call keeps it. E_ABORT also
        // comes back without an error in the log.
        EXPECT_EQ(b.manager->SetupWaitOnShutdownForUIClosed(), closed);
        EXPECT_EQ(b.log.CountErrors(), 0u);
    }
}

TEST(UIBridge, ConfigurationCallsReportFailuresAndAMissingInterface) {
    // DisplayRemoveUserSettingsOption is absent because it does not pass failures on; the next
    // test covers it.
    const struct {
        const wchar_t* slot;
        std::function<HRESULT(StandardUIManager&)> call;
        const wchar_t* failureLine;
    } cases[] = {
        {L"SetUILanguage", [](StandardUIManager& m) { return m.SetUILanguage(L"enu"); },
         L"IStandardUIConfig::SetUILanguage failed."},
        {L"EnableSetupLanguageSelection",
         [](StandardUIManager& m) { return m.EnableSetupLanguageSelection(true, true); },
         L"IStandardUIConfig::EnableSetupLanguageSelection failed."},
        {L"EnableNARV2018Selection", [](StandardUIManager& m) { return m.EnableNARV2018Selection(false); },
         L"IStandardUIConfig::EnableNARV2018Selection failed."},
        {L"EnableNARV2019Selection", [](StandardUIManager& m) { return m.EnableNARV2019Selection(false); },
         L"IStandardUIConfig::EnableNARV2019Selection failed."},
        {L"DisplayPrimaryLanguageInfo", [](StandardUIManager& m) { return m.DisplayPrimaryLanguageInfo(true); },
         L"IStandardUIConfig::DisplayPrimaryLanguageInfo failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        UIScript failing;
        failing.failures[c.slot] = E_ACCESSDENIED;
        Bridge withFailure(failing);
        EXPECT_EQ(c.call(*withFailure.manager), E_ACCESSDENIED);
        EXPECT_TRUE(withFailure.log.HasWithCode(c.failureLine, E_ACCESSDENIED));

        UIScript withoutConfig;
        // The bridge's constructor still expects Initialize to succeed, so a user interface
        // without the configuration interface is accepted and the lack shows only when a
        // configuration call is made.
        withoutConfig.implementConfig = false;
        Bridge missing(withoutConfig);
        EXPECT_EQ(c.call(*missing.manager), E_NOINTERFACE);
        EXPECT_TRUE(missing.log.HasWithCode(kNoConfig, E_NOINTERFACE));
    }
}

// The remove-user-settings option is the one configuration call a user interface may do without.
TEST(UIBridge, RemoveUserSettingsOptionToleratesAMissingOrFailingInterface) {
    UIScript withoutConfig;
    withoutConfig.implementConfig = false;
    Bridge missing(withoutConfig);
    // Both a missing interface and a failing call come back as S_FALSE, a success code, so a
    // caller that tests with FAILED carries on. The log has the text, but not as an error.
    EXPECT_EQ(missing.manager->DisplayRemoveUserSettingsOption(true), S_FALSE);
    EXPECT_TRUE(missing.log.Has(kNoConfig));
    EXPECT_EQ(missing.log.CountErrors(), 0u);

    UIScript failing;
    failing.failures[L"DisplayRemoveUserSettingsOption"] = E_FAIL;
    Bridge withFailure(failing);
    EXPECT_EQ(withFailure.manager->DisplayRemoveUserSettingsOption(false), S_FALSE);
    EXPECT_TRUE(withFailure.log.Has(L"IStandardUIConfig::DisplayRemoveUserSettingsOption failed."));
    EXPECT_EQ(withFailure.log.CountErrors(), 0u);
}

// --- Life cycle ---------------------------------------------------------------------------------------------

TEST(UIBridge, EveryCallBeforeInitializeFailsWithItsOwnCode) {
    Bridge b(UIScript{}, /*initialize=*/false);
    StandardUIManager& m = *b.manager;
    // These only give the waits valid places to write to. One flag can stand in for several
    // outputs, as the return code is all that is checked.
    HWND window = nullptr;
    int number = 0;
    SetupAction action = SETUP_ACTION_NONE;
    bool flag = false;
    std::wstring text;
    // Each method has a code of its own, so the code alone names the call that came too early.
    // OnStartup and OnError are given null on purpose: the code for the missing initialization
    // must win over any complaint about the argument.
    const struct {
        HRESULT code;
        std::function<HRESULT()> call;
    } cases[] = {
        {framework_errors::E_ON_STARTUP_NOT_INITIALIZED, [&] { return m.OnStartup(nullptr); }},
        {framework_errors::E_ON_PROGRESS_CHANGE_NOT_INITIALIZED, [&] { return m.OnProgressChange(1); }},
        {framework_errors::E_ON_STATE_CHANGE_NOT_INITIALIZED, [&] { return m.OnStateChange(1, false); }},
        {framework_errors::E_ON_CURRENT_COMPONENT_CHANGE_NOT_INITIALIZED,
         [&] { return m.OnCurrentComponentChange(L"x"); }},
        {framework_errors::E_ON_ERROR_NOT_INITIALIZED, [&] { return m.OnError(nullptr); }},
        {framework_errors::E_ON_REBOOT_NOT_INITIALIZED, [&] { return m.OnReboot(true); }},
        {framework_errors::E_ON_COMPLETE_NOT_INITIALIZED, [&] { return m.OnComplete(); }},
        {framework_errors::E_ON_SHUTDOWN_NOT_INITIALIZED, [&] { return m.OnShutdown(); }},
        {framework_errors::E_WAIT_FOR_UI_CLOSED_NOT_INITIALIZED, [&] { return m.SetupWaitOnShutdownForUIClosed(); }},
        {framework_errors::E_ON_VERIFY_SETUP_MESSAGE_NOT_INITIALIZED, [&] { return m.OnVerifySetupMessage(nullptr); }},
        {framework_errors::E_DISPLAY_REMOVE_USER_SETTINGS_NOT_INITIALIZED,
         [&] { return m.DisplayRemoveUserSettingsOption(true); }},
        {framework_errors::E_SET_UI_LANGUAGE_NOT_INITIALIZED, [&] { return m.SetUILanguage(L"enu"); }},
        {framework_errors::E_ENABLE_LANGUAGE_SELECTION_NOT_INITIALIZED,
         [&] { return m.EnableSetupLanguageSelection(true, true); }},
        {framework_errors::E_ENABLE_NARV2018_NOT_INITIALIZED, [&] { return m.EnableNARV2018Selection(true); }},
        {framework_errors::E_ENABLE_NARV2019_NOT_INITIALIZED, [&] { return m.EnableNARV2019Selection(true); }},
        {framework_errors::E_DISPLAY_PRIMARY_LANGUAGE_NOT_INITIALIZED,
         [&] { return m.DisplayPrimaryLanguageInfo(true); }},
        {framework_errors::E_WAIT_START_NOT_INITIALIZED,
         [&] { return m.WaitForSetupStart(&window, &action, &flag, &flag, &text, &flag, &flag); }},
        {framework_errors::E_WAIT_END_NOT_INITIALIZED, [&] { return m.WaitForSetupEnd(&number); }},
        {framework_errors::E_WAIT_ERROR_NOT_INITIALIZED, [&] { return m.WaitForErrorHandled(); }},
        {framework_errors::E_WAIT_REBOOT_NOT_INITIALIZED, [&] { return m.WaitForRebootHandled(&flag); }},
        {framework_errors::E_WAIT_COMPLETE_NOT_INITIALIZED, [&] { return m.WaitForCompleteHandled(); }},
        {framework_errors::E_WAIT_PAUSED_NOT_INITIALIZED, [&] { return m.WaitWhilePaused(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.call(), c.code);
        EXPECT_TRUE(b.log.HasWithCode(kNotInitialized, c.code));
    }
    // These three queries have no way to report an error and answer with defaults instead. With no
    // end recorded, GetEndSetupResult already gives E_SETUP_ENDED_BY_UI, so that value does not
    // prove that setup was ended.
    EXPECT_FALSE(m.IsCancelledByUser());
    EXPECT_EQ(m.GetEndSetupResult(), errors::E_SETUP_ENDED_BY_UI);
    EXPECT_FALSE(m.IsUISuppressed());
    EXPECT_TRUE(b.ui->CallNames().empty());
}

TEST(UIBridge, InitializeHandsOverTheCallbackOnce) {
    Bridge b(UIScript{}, /*initialize=*/false);
    // A refused null leaves the manager as it was, so the proper call that follows returns S_OK
    // and not the S_FALSE of a repeated one.
    EXPECT_EQ(b.manager->Initialize(nullptr), E_INVALIDARG);
    EXPECT_EQ(b.manager->Initialize(b.ui->AsStandardUI()), S_OK);
    EXPECT_TRUE(b.ui->HasCallback());
    EXPECT_EQ(b.manager->Initialize(b.ui->AsStandardUI()), S_FALSE);
    EXPECT_TRUE(b.log.Has(L"UI Manager initialized when already initialized. Skipping second initialization."));
    EXPECT_EQ(b.ui->CallCount(L"SetCallback"), 1u);

    UIScript refusing;
    refusing.failures[L"SetCallback"] = E_ACCESSDENIED;
    Bridge refused(refusing, /*initialize=*/false);
    EXPECT_EQ(refused.manager->Initialize(refused.ui->AsStandardUI()), E_ACCESSDENIED);
    EXPECT_TRUE(refused.log.HasWithCode(L"UI SetCallback call failed", E_ACCESSDENIED));
    // A user interface that refuses the callback leaves the manager uninitialized, so later calls
    // fail with their own codes and are not forwarded.
    EXPECT_EQ(refused.manager->OnProgressChange(1), framework_errors::E_ON_PROGRESS_CHANGE_NOT_INITIALIZED);
}

// The user interface may go on answering while the engine's thread takes the manager down and closes its events,
// and after: no answer may reach an event that has been closed (Windows hands the handle values out again).
TEST(UIBridge, AnswersWhileTheManagerGoesTouchNoClosedEvent) {
    // Whether an answer meets the closing of the events is a matter of timing, so the race is run
    // 20 times with up to 1000 answers each.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        auto b = std::make_unique<Bridge>();
        // This reference keeps the callback object alive after the bridge, and the manager in it,
        // are gone.
        raii::ComPtr<IStandardUICallback> callback = b->ui->Callback();
        std::thread answering([&] {
            for (int i = 0; i < 500; ++i) {
                callback->EndSetup(END_REASON_CANCELLED);
                callback->OnUIError();
            }
        });
        b.reset();
        // New events are likely to be given the handle values just closed. An answer that still
        // used an old value would then set one of these, which makes the mistake visible.
        raii::UniqueHandle fresh[8];
        for (auto& event : fresh) event.reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        // The join has to come before the check, so that the last answer has been given when the
        // events are looked at.
        answering.join();
        // A timeout of 0 reads the state without waiting; WAIT_TIMEOUT means that nobody has set
        // the event.
        for (auto& event : fresh) EXPECT_EQ(::WaitForSingleObject(event.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
        // With the manager gone for certain, an answer is still accepted with S_OK, so a late user
        // interface sees no failure.
        EXPECT_EQ(callback->EndSetup(END_REASON_COMPLETED), S_OK);
    }
}
