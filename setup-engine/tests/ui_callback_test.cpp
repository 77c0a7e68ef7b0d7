// The user interface's way back into the engine (StandardUICallback) and the start data (StandardUIData), each on
// its own: the callback over events of the test's making, answers given the way a user interface gives them.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "LogRecorder.h"
#include "UIStartDataDouble.h"
#include "ui/StandardUICallback.h"
#include "ui/StandardUIData.h"

using test_support::LogRecorder;

namespace {

// Polls without waiting. On an auto-reset event a true answer also consumes the signal, so a
// second call returns false until the event is set again; the manual-reset running event is left
// as it was.
bool IsSignalled(HANDLE event) { return ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

// Gives each test a callback wired to seven real events and a recording log. The fixture owns the
// event handles and the callback works on the same ones, so a test sees exactly which event an
// answer has set.
class UICallback : public ::testing::Test {
protected:
    // Declared before the callback so that it is destroyed after it: members go in reverse order,
    // and the callback was given this log's address.
    LogRecorder log;
    // start, end, error handled, reboot handled, user interface closed, running, complete handled
    std::array<raii::UniqueHandle, 7> owned;
    StandardUIEvents events;
    raii::ComPtr<StandardUICallback> callback = MakeComObject<StandardUICallback>();

    void SetUp() override {
        for (size_t i = 0; i < owned.size(); ++i) {
            // Only the running event, at index 5, is manual-reset and starts signalled, since
            // setup runs until it is paused. The other six are auto-reset and start clear.
            const bool running = i == 5;
            owned[i].reset(::CreateEventW(nullptr, running, running, nullptr));
        }
        // The order must match both the list above the array and the field order of
        // StandardUIEvents; a swap would make tests watch the wrong event.
        events = {owned[0].get(), owned[1].get(), owned[2].get(), owned[3].get(),
                  owned[4].get(), owned[5].get(), owned[6].get()};
        ASSERT_TRUE(callback);
        callback->Initialize(events, &log);
    }

    // Starts setup the way a user interface does, with a data object built from the choices. The
    // local reference to that object ends here, so the tests read the outcome from the callback.
    HRESULT Start(const UIStartChoices& choices, HWND window = nullptr) {
        auto data = MakeComObject<UIStartDataDouble>(choices);
        return callback->StartSetup(data.get(), window);
    }
};

// A window of our own that can be destroyed again.
raii::UniqueWindow MakeWindow() {
    // A message-only window: it has a real handle for the callback to check but is never shown.
    return raii::UniqueWindow{
        ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)};
}

}  // namespace

TEST_F(UICallback, StartSetupKeepsTheChoicesAndSignalsStart) {
    UIStartChoices choices;
    choices.action = SETUP_ACTION_UNINSTALL;
    choices.removeShared = VARIANT_TRUE;
    choices.removeUserSettings = 1;  // only VARIANT_TRUE counts as true
    choices.selectedLanguages = L"deu,enu";
    choices.narv2018 = VARIANT_TRUE;
    auto window = MakeWindow();
    ASSERT_TRUE(window);

    EXPECT_EQ(Start(choices, window.get()), S_OK);
    // This check consumes the start signal, while the flag read on the next line stays set.
    EXPECT_TRUE(IsSignalled(events.start));
    EXPECT_TRUE(callback->IsStartRequested());
    const StandardUIStartChoices kept = callback->GetStartChoices();
    EXPECT_EQ(kept.window, window.get());
    EXPECT_EQ(callback->GetUIWindowHandle(), window.get());
    // The plain number pins the value of SETUP_ACTION_UNINSTALL, so renumbering the constant would
    // fail here.
    EXPECT_EQ(callback->GetSetupAction(), 3);
    EXPECT_TRUE(callback->GetRemoveShared());
    // The value given was 1, whereas VARIANT_TRUE is -1, so it reads as false.
    EXPECT_FALSE(callback->GetRemoveUserSettings());
    EXPECT_EQ(callback->GetSelectedLanguages(), L"deu,enu");
    EXPECT_TRUE(callback->GetNARV2018Selected());
    EXPECT_FALSE(callback->GetNARV2019Selected());

    // A window that has gone by the time setup starts reaches the engine as none.
    const HWND gone = window.get();
    // Destroys the window but keeps its old handle value, which the next start passes on. The
    // start still succeeds, only without a window.
    window.reset();
    EXPECT_EQ(Start(choices, gone), S_OK);
    EXPECT_EQ(callback->GetUIWindowHandle(), nullptr);

    // No languages string at all is an empty list, not an error.
    choices.nullSelectedLanguages = true;
    EXPECT_EQ(Start(choices), S_OK);
    EXPECT_EQ(callback->GetSelectedLanguages(), L"");
    choices.nullSelectedLanguages = false;
    // Languages are the one choice whose failing getter is tolerated here: the start succeeds with
    // an empty list and logs no error, unlike the getters in the next test, which refuse the
    // start.
    choices.failures[L"GetSelectedLanguages"] = E_FAIL;
    EXPECT_EQ(Start(choices), S_OK);
    EXPECT_EQ(callback->GetSelectedLanguages(), L"");
    EXPECT_EQ(log.CountErrors(), 0u);

    // Checked after the error count, so that count covers only the starts that were accepted.
    EXPECT_EQ(callback->StartSetup(nullptr, nullptr), E_INVALIDARG);
}

// A start whose data cannot be read is refused as a whole: the engine keeps waiting and keeps the choices of the
// last good start, never half of a new one.
TEST_F(UICallback, StartSetupWithUnreadableDataChangesNothing) {
    // Each row makes one getter fail and names the line that must be logged with its code.
    const struct {
        const wchar_t* getter;
        const wchar_t* line;
    } cases[] = {
        {L"GetSetupAction", L"Failed to get setup action from start data"},
        {L"GetRemoveShared", L"Failed to get removed shared value from start data"},
        {L"GetRemoveUserSettings", L"Failed to get removed user settings value from start data"},
        {L"GetNARV2018Selected", L"Failed to get whether NARV 2018 was selected from start data"},
        {L"GetNARV2019Selected", L"Failed to get whether NARV 2019 was selected from start data"},
    };
    UIStartChoices first;
    first.action = SETUP_ACTION_REPAIR;
    first.selectedLanguages = L"enu";
    ASSERT_EQ(Start(first), S_OK);
    ASSERT_TRUE(IsSignalled(events.start));  // consumed

    for (const auto& c : cases) {
        SCOPED_TRACE(c.getter);
        UIStartChoices bad;
        bad.action = SETUP_ACTION_UNINSTALL;
        // These values differ from those of the first start, so any that slipped through before
        // the failing getter was reached would show up in the kept choices.
        bad.removeShared = bad.removeUserSettings = bad.narv2018 = VARIANT_TRUE;
        bad.selectedLanguages = L"fra";
        bad.failures[c.getter] = E_ACCESSDENIED;
        EXPECT_EQ(Start(bad), E_ACCESSDENIED);
        EXPECT_TRUE(log.HasWithCode(c.line, E_ACCESSDENIED));
        // The first start's signal was consumed above, so a signal here could only come from the
        // refused start.
        EXPECT_FALSE(IsSignalled(events.start));
        const StandardUIStartChoices kept = callback->GetStartChoices();
        // 2 is SETUP_ACTION_REPAIR, the action of the first start.
        EXPECT_EQ(kept.setupAction, 2);
        EXPECT_FALSE(kept.removeShared || kept.removeUserSettings || kept.narv2018Selected);
        EXPECT_EQ(kept.selectedLanguages, L"enu");
    }
}

// Each row pairs an answer with the one event it may set and the state it must leave behind.
// OnUIError belongs here too: it counts as the user interface having closed.
TEST_F(UICallback, AnswersRecordTheirStateAndSignalOnlyTheirEvent) {
    const struct {
        const char* name;
        std::function<HRESULT(IStandardUICallback*)> answer;
        // A pointer to member lets a row name its event without holding a handle; the handle is
        // looked up in the fixture's events when the row is played.
        HANDLE StandardUIEvents::*event;
        std::function<bool(const StandardUICallback&)> recorded;
    } cases[] = {
        {"EndSetup", [](IStandardUICallback* c) { return c->EndSetup(3); }, &StandardUIEvents::end,
         [](const StandardUICallback& c) { return c.IsSetupEnded() && c.GetEndReason() == 3; }},
        {"RebootHandled", [](IStandardUICallback* c) { return c->RebootHandled(VARIANT_TRUE); },
         &StandardUIEvents::rebootHandled,
         [](const StandardUICallback& c) { return c.IsRebootHandled() && c.GetRebootAnswer(); }},
        {"ErrorHandled", [](IStandardUICallback* c) { return c->ErrorHandled(); }, &StandardUIEvents::errorHandled,
         [](const StandardUICallback& c) { return c.IsErrorHandled(); }},
        {"CompleteHandled", [](IStandardUICallback* c) { return c->CompleteHandled(); },
         &StandardUIEvents::completeHandled, [](const StandardUICallback& c) { return c.IsCompleteHandled(); }},
        {"OnUIError", [](IStandardUICallback* c) { return c->OnUIError(); }, &StandardUIEvents::uiClosed,
         [](const StandardUICallback& c) { return c.IsUIClosed(); }},
    };
    // The running event is left out because it is signalled from the start and no answer here may
    // change it; it is checked on its own for each row.
    const HANDLE StandardUIEvents::*autoReset[] = {&StandardUIEvents::start,        &StandardUIEvents::end,
                                                   &StandardUIEvents::errorHandled, &StandardUIEvents::rebootHandled,
                                                   &StandardUIEvents::uiClosed,     &StandardUIEvents::completeHandled};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.answer(callback.get()), S_OK);
        EXPECT_TRUE(c.recorded(*callback.get()));
        // Expects true for the row's event and false for the other five. Reading also consumes the
        // signal, so the next row begins with all six clear.
        for (auto event : autoReset) EXPECT_EQ(IsSignalled(events.*event), event == c.event);
        EXPECT_TRUE(IsSignalled(events.running));
    }
}

// VARIANT_TRUE is -1, so the value 1 separates the two readings: it is no consent to a restart,
// yet it pauses setup. The last row then shows that VARIANT_FALSE resumes a setup paused by the
// rows before it.
TEST_F(UICallback, OnlyVariantTrueRestartsWhileAnyNonZeroPauses) {
    const struct {
        VARIANT_BOOL value;
        bool restartNow;
        bool paused;
    } cases[] = {{VARIANT_TRUE, true, true}, {1, false, true}, {VARIANT_FALSE, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(callback->RebootHandled(c.value), S_OK);
        EXPECT_EQ(callback->GetRebootAnswer(), c.restartNow);
        EXPECT_EQ(callback->SetPauseSetup(c.value), S_OK);
        EXPECT_EQ(IsSignalled(events.running), !c.paused);  // manual-reset: reading leaves it as it is
    }
}

TEST_F(UICallback, SecondEndSetupReplacesTheReasonAndSignalsAgain) {
    EXPECT_EQ(callback->EndSetup(1), S_OK);
    // Consumes the first signal, so the same check after the second call proves that the event was
    // set anew.
    EXPECT_TRUE(IsSignalled(events.end));
    EXPECT_EQ(callback->EndSetup(3), S_OK);
    EXPECT_TRUE(IsSignalled(events.end));
    EXPECT_EQ(callback->GetEndReason(), 3);
}

// A reset before a new prompt discards both the flag and a signal left over from answers to the last one.
TEST_F(UICallback, ResetsDiscardStaleAnswers) {
    // Each row answers twice before its reset. An auto-reset event holds at most one signal, so
    // the two answers leave a single one behind, and one reset has to clear it.
    const struct {
        const char* name;
        std::function<void(StandardUICallback*)> answerTwice;
        std::function<void(StandardUICallback*)> reset;
        HANDLE StandardUIEvents::*event;
        std::function<bool(const StandardUICallback&)> anyLeft;
    } cases[] = {
        {"error", [](StandardUICallback* c) { c->ErrorHandled(), c->ErrorHandled(); },
         [](StandardUICallback* c) { c->ResetErrorHandled(); }, &StandardUIEvents::errorHandled,
         [](const StandardUICallback& c) { return c.IsErrorHandled(); }},
        {"reboot", [](StandardUICallback* c) { c->RebootHandled(VARIANT_TRUE), c->RebootHandled(VARIANT_TRUE); },
         [](StandardUICallback* c) { c->ResetRebootHandled(); }, &StandardUIEvents::rebootHandled,
         [](const StandardUICallback& c) { return c.IsRebootHandled() || c.GetRebootAnswer(); }},
        {"complete", [](StandardUICallback* c) { c->CompleteHandled(), c->CompleteHandled(); },
         [](StandardUICallback* c) { c->ResetCompleteHandled(); }, &StandardUIEvents::completeHandled,
         [](const StandardUICallback& c) { return c.IsCompleteHandled(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.answerTwice(callback.get());
        c.reset(callback.get());
        EXPECT_FALSE(c.anyLeft(*callback.get()));
        EXPECT_FALSE(IsSignalled(events.*c.event));
    }
}

// After the manager lets go, the user interface's calls still succeed and are kept, but touch no event: the
// manager may already have closed them.
TEST_F(UICallback, AfterUninitializeAnswersAreKeptButSignalNothing) {
    // Comes before any answer, so every signal seen below would have been set without the manager.
    callback->Uninitialize();
    EXPECT_EQ(Start(UIStartChoices{}), S_OK);
    EXPECT_EQ(callback->EndSetup(2), S_OK);
    EXPECT_EQ(callback->ErrorHandled(), S_OK);
    EXPECT_EQ(callback->OnUIError(), S_OK);
    EXPECT_EQ(callback->SetPauseSetup(VARIANT_TRUE), S_OK);
    EXPECT_TRUE(callback->IsStartRequested() && callback->IsSetupEnded() && callback->IsErrorHandled());
    // The fixture still holds the handles open, which lets it look at them after the callback has
    // let go. Only the running event may be signalled: the pause request above did not reset it.
    for (const auto& event : owned) EXPECT_EQ(IsSignalled(event.get()), event.get() == events.running);

    // Clearing keeps only the closed flag: a user interface that has gone stays gone.
    callback->ClearState();
    // The end reason returns from 2 to 0 along with the flags, so nothing of the old answers can
    // pass for a new one.
    EXPECT_FALSE(callback->IsStartRequested() || callback->IsSetupEnded() || callback->IsErrorHandled());
    EXPECT_EQ(callback->GetEndReason(), 0);
    EXPECT_EQ(callback->GetSetupAction(), 0);
    EXPECT_TRUE(callback->IsUIClosed());
}

// Once watched, the last reference held outside the manager going away closes the user interface.
TEST_F(UICallback, ReleaseByTheUserInterfaceCountsAsClosingOnceWatched) {
    // Before watching starts, taking and dropping a reference means nothing, so a short-lived one
    // cannot close the user interface.
    callback->AddRef();  // the user interface's reference
    callback->Release();
    EXPECT_FALSE(callback->IsUIClosed());

    // Outside references run from one to two, back to one, then to none; only the last step, with
    // the fixture still holding its own reference, counts as closing.
    callback->AddRef();
    callback->WatchForRelease();
    callback->AddRef();  // a second, passing reference changes nothing
    callback->Release();
    EXPECT_FALSE(callback->IsUIClosed());
    callback->Release();
    EXPECT_TRUE(callback->IsUIClosed());
    EXPECT_TRUE(IsSignalled(events.uiClosed));
    EXPECT_TRUE(
        log.Has(L"The user interface released its callback without closing. Treating the user interface as closed."));
}

// A successful query hands out a reference, which the smart pointers release at the end of the
// test. The start data's interface belongs to another object and is refused.
TEST_F(UICallback, AnswersOnlyItsOwnInterface) {
    raii::ComPtr<IStandardUICallback> asCallback;
    raii::ComPtr<IUnknown> asUnknown;
    raii::ComPtr<IStandardUIData> asData;
    EXPECT_EQ(callback->QueryInterface(IID_IStandardUICallback, asCallback.put_void()), S_OK);
    EXPECT_EQ(callback->QueryInterface(IID_IUnknown, asUnknown.put_void()), S_OK);
    EXPECT_EQ(callback->QueryInterface(IID_IStandardUIData, asData.put_void()), E_NOINTERFACE);
}

TEST(UIData, ProposesWhatTheSettersGave) {
    auto data = MakeComObject<StandardUIData>();
    ASSERT_TRUE(data);
    // The first read shows the defaults of a fresh object, so the values read after the setters
    // can only come from them.
    UIStartChoices read = UIStartDataDouble::Read(data.get());
    EXPECT_EQ(read.action, 0);
    EXPECT_EQ(read.isUpgrade, 0);
    EXPECT_EQ(read.removeShared, VARIANT_FALSE);
    EXPECT_EQ(read.selectedLanguages, L"");

    data->SetSetupAction(SETUP_ACTION_REPAIR);
    data->SetIsUpgrade(true);
    data->SetRemoveShared(true);
    data->SetRemoveUserSettings(true);
    data->SetSupportedLanguages(L"deu,enu,fra");
    data->SetSelectedLanguages(L"enu");
    // Only the 2019 flag is set, so the reads below show that the two version flags are kept
    // apart.
    data->SetNARV2019Selected(true);
    read = UIStartDataDouble::Read(data.get());
    EXPECT_EQ(read.action, 2);
    EXPECT_EQ(read.isUpgrade, 1);  // a number, not VARIANT_TRUE
    // The setter took a bool, but the getter must give VARIANT_TRUE, since code that compares with
    // it would read a plain 1 as false.
    EXPECT_EQ(read.removeShared, VARIANT_TRUE);
    EXPECT_EQ(read.removeUserSettings, VARIANT_TRUE);
    EXPECT_EQ(read.supportedLanguages, L"deu,enu,fra");
    EXPECT_EQ(read.selectedLanguages, L"enu");
    EXPECT_EQ(read.narv2018, VARIANT_FALSE);
    EXPECT_EQ(read.narv2019, VARIANT_TRUE);

    // Null replaces the earlier "enu" with an empty list instead of leaving it in place.
    data->SetSelectedLanguages(nullptr);
    EXPECT_EQ(UIStartDataDouble::Read(data.get()).selectedLanguages, L"");
}

TEST(UIData, NullOutPointersAndForeignInterfacesAreRefused) {
    auto data = MakeComObject<StandardUIData>();
    // Calls go through the interface pointer, as a user interface would make them. Each getter
    // must refuse a null target with E_INVALIDARG instead of writing through it.
    IStandardUIData* d = data.get();
    EXPECT_EQ(d->GetSetupAction(nullptr), E_INVALIDARG);
    EXPECT_EQ(d->GetIsUpgrade(nullptr), E_INVALIDARG);
    EXPECT_EQ(d->GetRemoveShared(nullptr), E_INVALIDARG);
    EXPECT_EQ(d->GetRemoveUserSettings(nullptr), E_INVALIDARG);
    EXPECT_EQ(d->GetSupportedLanguages(nullptr), E_INVALIDARG);
    EXPECT_EQ(d->GetSelectedLanguages(nullptr), E_INVALIDARG);
    EXPECT_EQ(d->GetNARV2018Selected(nullptr), E_INVALIDARG);
    EXPECT_EQ(d->GetNARV2019Selected(nullptr), E_INVALIDARG);

    raii::ComPtr<IStandardUIData> asData;
    raii::ComPtr<IStandardUICallback> asCallback;
    EXPECT_EQ(d->QueryInterface(IID_IStandardUIData, asData.put_void()), S_OK);
    // The start data and the callback are separate objects, so neither answers for the other's
    // interface.
    EXPECT_EQ(d->QueryInterface(IID_IStandardUICallback, asCallback.put_void()), E_NOINTERFACE);
}
