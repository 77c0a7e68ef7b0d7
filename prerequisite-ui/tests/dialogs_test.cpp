// The prerequisite user interface driven as a user would: PrereqUI over the real user-interface manager and
// dialogs from the Panelkit.dll double, error texts from the Faultkit.dll double, the engine's side recorded.
// Each dialog is found by its title, clicked by control number and saved as a screenshot under the build tree.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <memory>
#include <thread>

#include "DialogDriver.h"
#include "ScratchFiles.h"
#include "PrimwickErrors.h"
#include "Recorders.h"
#include "dialogs/Anchor.h"
#include "dialogs/DialogIds.h"
#include "dialogs/MessageDlgs.h"
#include "entry/PrereqUI.h"
#include "ui/StandardUIData.h"

using namespace dialog_ids;
using namespace primwick_errors;
using namespace prereq_test;

namespace {

// Plays both neighbours of the prerequisite user interface, the user and the engine, and checks
// what each gets to see. Every test gets a fresh PrereqUI wired to a log recorder and an engine
// recorder. Notifications such as OnStateChange or OnReboot return before their effect shows, so a
// test waits for a line in the engine's record or for a dialog to appear or go before it reads
// anything. The tests at the end leave PrereqUI out and drive the gate behind the shut-down wait,
// FinalizeAnchors, directly.
class PrereqDialogs : public ::testing::Test {
protected:
    void SetUp() override { Start(L"enu"); }

    // A failed ASSERT leaves only this helper, but as it runs inside SetUp, gtest then skips the
    // test body.
    void Start(const wchar_t* language) {
        ui = MakeComObject<PrereqUI>();
        ASSERT_EQ(S_OK, ui->Initialize(&log, test_support::ProgramFolder().c_str(), language));
        ASSERT_EQ(S_OK, ui->SetCallback(&engine));
    }

    // Gives back the setup dialog for actions below 6. Actions 6 and 7 show a help text in its
    // place, so the result is null and the caller has to look for the help title itself. Being
    // non-void, it can only use EXPECT, so callers assert on the handle.
    HWND StartupWith(int action) {
        auto data = MakeComObject<StandardUIData>();
        data->SetSetupAction(static_cast<SetupAction>(action));
        EXPECT_EQ(S_OK, ui->OnStartup(data.get()));
        return action < 6 ? WaitForDialog(kSetupTitle) : nullptr;
    }

    // Runs the engine's shut-down wait on a thread of its own, as the engine's thread does.
    std::thread WaitForClose(std::atomic<HRESULT>* result) {
        // The thread writes through the caller's pointer, so the atomic must outlive it, and the
        // caller has to join before the thread object is destroyed.
        return std::thread([this, result] { *result = ui->SetupWaitOnShutdownForUIClosed(); });
    }

    // Both recorders stand before ui because members are destroyed in reverse order: the user
    // interface is released while the objects it was given still exist.
    LogRecorder log;
    CallbackRecorder engine;
    raii::ComPtr<PrereqUI> ui;
};

}  // namespace

TEST_F(PrereqDialogs, InstallStartsSetupThenShowsProgressUntilTheFinalState) {
    const HWND setup = StartupWith(1);
    ASSERT_NE(nullptr, setup);
    EXPECT_EQ(
        L"NARV Setup needs Microsoft .NET Framework before it can continue.\n\nSelect Install to install it "
        L"now, or Cancel to quit Setup.",
        ItemText(setup, kSetupText));
    EXPECT_FALSE(ItemVisible(setup, kProgressBar));
    EXPECT_TRUE(SaveScreenshot(setup, L"setup-before-install"));

    Click(setup, kInstallButton);
    ASSERT_TRUE(engine.record.WaitFor(L"StartSetup(1,window)"));
    // The window passed along with StartSetup has to be the setup dialog itself.
    EXPECT_EQ(setup, engine.startWindow);
    ui->OnStateChange(1, VARIANT_TRUE);
    ui->OnStateChange(4, VARIANT_TRUE);
    ui->OnCurrentComponentChange(L"NetFx48");
    ui->OnProgressChange(60);
    ASSERT_EQ(S_OK, ui->OnComplete());  // a job behind the others: once answered, the dialog shows them all
    // Without this wait the checks below would race with the queued state, component and progress
    // changes.
    ASSERT_TRUE(engine.record.WaitFor(L"CompleteHandled"));
    EXPECT_EQ(L"Performing Microsoft .NET Framework Install.", ItemText(setup, kSetupText));
    EXPECT_EQ(L"Status: Processing...", ItemText(setup, kStatusLine));
    EXPECT_TRUE(ItemVisible(setup, kProgressBar));
    // The 60 given to OnProgressChange arrives as the bar's position unscaled.
    EXPECT_EQ(60, ::SendMessageW(::GetDlgItem(setup, kProgressBar), PBM_GETPOS, 0, 0));
    EXPECT_FALSE(ItemEnabled(setup, kInstallButton));
    EXPECT_FALSE(ItemEnabled(setup, kCancelButton));
    EXPECT_TRUE(SaveScreenshot(setup, L"setup-after-install"));

    // After Install the close box asks nothing.
    CloseBox(setup);
    ui->OnStateChange(6, VARIANT_FALSE);
    ASSERT_TRUE(engine.record.WaitFor(L"EndSetup(1)"));
    EXPECT_TRUE(WaitUntilGone(setup));
    // Every cancel prompt pauses setup first, so a count of zero shows that the close box opened
    // none.
    EXPECT_EQ(0u, engine.record.Count(L"SetPauseSetup(1)"));

    // E_PENDING stands for "not returned yet"; the wait itself has to replace it with S_OK.
    std::atomic<HRESULT> closed{E_PENDING};
    std::thread engineThread = WaitForClose(&closed);
    // Nothing orders this call against the start of the other thread, so the wait must end whether
    // it begins before or after OnShutdown.
    ui->OnShutdown();
    engineThread.join();
    EXPECT_EQ(S_OK, closed);
}

// No dialog is opened here: a final state ends setup even without one. The reasons don't follow
// the order of the states: 6 gives 1, 7 gives 3 and 8 gives 2. Each expected line differs, so one
// left from an earlier case can't satisfy a later one.
TEST_F(PrereqDialogs, FinalStatesEndSetupWithTheirReasons) {
    const struct {
        int state;
        const wchar_t* endSetup;
    } cases[] = {{6, L"EndSetup(1)"}, {7, L"EndSetup(3)"}, {8, L"EndSetup(2)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        ui->OnStateChange(c.state, VARIANT_TRUE);
        EXPECT_TRUE(engine.record.WaitFor(c.endSetup));
    }
}

TEST_F(PrereqDialogs, TheCloseBoxBeforeInstallAsksAndYesCancels) {
    const HWND setup = StartupWith(1);
    ASSERT_NE(nullptr, setup);
    CloseBox(setup);
    const HWND prompt = WaitForDialog(kCancelTitle);
    ASSERT_NE(nullptr, prompt);
    ASSERT_TRUE(engine.record.WaitFor(L"SetPauseSetup(1)"));  // setup waits while the user decides
    EXPECT_TRUE(SaveScreenshot(prompt, L"cancel-prompt"));
    EXPECT_EQ(L"Yes", ItemText(prompt, kYesButton));
    Click(prompt, kYesButton);
    ASSERT_TRUE(engine.record.WaitFor(L"EndSetup(3)"));
    // The whole record is compared, which fixes the order (the pause is lifted before setup is
    // ended) and also shows that nothing else, such as a StartSetup, reached the engine.
    EXPECT_EQ((std::vector<std::wstring>{L"SetPauseSetup(1)", L"SetPauseSetup(0)", L"EndSetup(3)"}),
              engine.record.Lines());
    EXPECT_TRUE(WaitUntilGone(prompt));
    EXPECT_EQ(L"Status: Cancelling...", ItemText(setup, kStatusLine));

    // Cancelling has begun: neither the close box nor Cancel asks again.
    CloseBox(setup);
    Click(setup, kCancelButton);
    // Used as a marker: once its answer is recorded, the close and the click before it have had
    // their chance to open a prompt.
    ui->OnComplete();
    ASSERT_TRUE(engine.record.WaitFor(L"CompleteHandled"));
    // A second prompt would have paused setup again and made this two.
    EXPECT_EQ(1u, engine.record.Count(L"SetPauseSetup(1)"));
}

TEST_F(PrereqDialogs, CancelThenNoLeavesEverythingAsItWas) {
    const HWND setup = StartupWith(1);
    ASSERT_NE(nullptr, setup);
    Click(setup, kCancelButton);
    const HWND prompt = WaitForDialog(kCancelTitle);
    ASSERT_NE(nullptr, prompt);
    Click(prompt, kNoButton);
    ASSERT_TRUE(engine.record.WaitFor(L"SetPauseSetup(0)"));
    EXPECT_TRUE(WaitUntilGone(prompt));
    // Checked once the prompt has gone, when its answer has already been handled.
    EXPECT_FALSE(engine.record.Has(L"EndSetup(3)"));
    EXPECT_TRUE(ItemEnabled(setup, kCancelButton));
    EXPECT_TRUE(ItemEnabled(setup, kInstallButton));
}

// The answer is a VARIANT_BOOL, so -1 means restart and 0 means none. With a Yes/No prompt the
// close box counts as No. The information dialog offers no choice, so closing it agrees to the
// restart just as OK does.
TEST_F(PrereqDialogs, RestartPromptAnswersWhatTheUserChose) {
    const struct {
        VARIANT_BOOL prompt;
        int button;  // 0: the close box
        const wchar_t* answer;
        const wchar_t* screenshot;
    } cases[] = {
        {VARIANT_TRUE, kYesButton, L"RebootHandled(-1)", L"restart-prompt"},
        {VARIANT_TRUE, kNoButton, L"RebootHandled(0)", nullptr},
        {VARIANT_TRUE, 0, L"RebootHandled(0)", nullptr},
        {VARIANT_FALSE, IDOK, L"RebootHandled(-1)", L"restart-information"},
        {VARIANT_FALSE, 0, L"RebootHandled(-1)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_EQ(S_OK, ui->OnReboot(c.prompt));
        const HWND dialog = WaitForDialog(kInformationTitle);
        ASSERT_NE(nullptr, dialog);
        if (c.screenshot) {
            EXPECT_TRUE(SaveScreenshot(dialog, c.screenshot));
        }
        // The same answer occurs in several cases, so it is counted before the click. In the third
        // case RebootHandled(0) is already there once from the second, and the wait below asks for
        // two.
        const size_t seen = engine.record.Count(c.answer);
        if (c.button) {
            Click(dialog, c.button);
        } else {
            CloseBox(dialog);
        }
        // The next case looks for the same title and could otherwise pick up the dialog that is
        // just closing.
        ASSERT_TRUE(WaitUntilGone(dialog));
        ASSERT_TRUE(engine.record.WaitFor(c.answer, seen + 1));
    }
}

TEST_F(PrereqDialogs, AnErrorBeforeAnyStateShowsItsTextAndLaterOnesAreOnlyAcknowledged) {
    // The parameter "64" ends up in the text as "64-bit".
    auto error = MakeComObject<ErrorDouble>(4, static_cast<HRESULT>(0x8A280A13), L"64");
    ASSERT_EQ(S_OK, ui->OnError(error.get()));
    const HWND dialog = WaitForDialog(kErrorTitle);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(L"This product requires the 64-bit version of Windows.", ItemText(dialog, kErrorText));
    EXPECT_TRUE(SaveScreenshot(dialog, L"error"));
    EXPECT_FALSE(engine.record.Has(L"ErrorHandled"));  // the engine waits until the user has read it
    Click(dialog, IDOK);
    ASSERT_TRUE(engine.record.WaitFor(L"ErrorHandled"));

    ui->OnStateChange(4, VARIANT_TRUE);
    ASSERT_EQ(S_OK, ui->OnError(error.get()));
    // The same error object is reported again, so the second acknowledgement is awaited; nobody
    // clicks this time, and it must come all the same.
    ASSERT_TRUE(engine.record.WaitFor(L"ErrorHandled", 2));
    EXPECT_EQ(nullptr, FindOwnDialog(kErrorTitle));
}

TEST_F(PrereqDialogs, HelpActionsShowTheirTextThenEndSetupWithoutASetupDialog) {
    const struct {
        int action;
        const wchar_t* title;
        const wchar_t* excerpt;
        // Holds the screenshot's name; the number of EndSetup lines is kept in ended.
        const wchar_t* endSetupCount;
    } cases[] = {
        {6, L"NARV Setup Help", L"/Layout [Path-to-folder] \r\n", L"help"},
        {7, L"NARV Setup More Help", L"SilentSharedUninstall \r\n", L"more-help"},
    };
    // Both actions end setup with the same line, so the first case waits for one occurrence and
    // the second for two.
    size_t ended = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        StartupWith(c.action);
        const HWND dialog = WaitForDialog(c.title);
        ASSERT_NE(nullptr, dialog);
        EXPECT_NE(std::wstring::npos, ItemText(dialog, kHelpText).find(c.excerpt));
        EXPECT_TRUE(SaveScreenshot(dialog, c.endSetupCount));
        Click(dialog, IDOK);
        ASSERT_TRUE(engine.record.WaitFor(L"EndSetup(4)", ++ended));
    }
    EXPECT_EQ(nullptr, FindOwnDialog(kSetupTitle));
}

TEST_F(PrereqDialogs, ARightToLeftLanguageMirrorsTheDialogsButNotTheLibrary) {
    // The fixture has already initialised the interface with "enu"; a language set afterwards, but
    // before OnStartup, must still decide the layout.
    ASSERT_EQ(S_OK, static_cast<IStandardUIConfig*>(ui.get())->SetUILanguage(L"heb"));
    const HWND setup = StartupWith(1);
    ASSERT_NE(nullptr, setup);
    EXPECT_TRUE(::GetWindowLongW(setup, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    EXPECT_TRUE(::GetWindowLongW(setup, GWL_EXSTYLE) & WS_EX_RTLREADING);
    EXPECT_TRUE(SaveScreenshot(setup, L"setup-right-to-left"));

    CloseBox(setup);
    const HWND prompt = WaitForDialog(kCancelTitle);
    ASSERT_NE(nullptr, prompt);
    EXPECT_TRUE(::GetWindowLongW(prompt, GWL_EXSTYLE) & WS_EX_LAYOUTRTL);
    Click(prompt, kNoButton);

    // The template in the dialog library keeps its own extended style for the next dialog.
    const HMODULE library = ::GetModuleHandleW(L"Panelkit.dll");
    // Resource type 5 is RT_DIALOG.
    const HRSRC resource = ::FindResourceW(library, MAKEINTRESOURCEW(kSetupDialog), MAKEINTRESOURCEW(5));
    const auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(library, resource)));
    DWORD exStyle = 0;
    // In an extended dialog template the version and signature words and the help ID take the
    // first 8 bytes, and the extended style follows. It is copied out because the bytes carry no
    // promise of alignment for a DWORD.
    memcpy(&exStyle, bytes + 8, sizeof(exStyle));
    // Were the mirroring written into the loaded template, every later dialog made from it would
    // come out mirrored, whatever its language.
    EXPECT_EQ(0u, exStyle & WS_EX_LAYOUTRTL);
}

TEST_F(PrereqDialogs, TheShutdownWaitEndsOnlyAfterOnShutdownAndEveryDialog) {
    const HWND setup = StartupWith(1);
    ASSERT_NE(nullptr, setup);
    ui->OnReboot(VARIANT_TRUE);
    const HWND prompt = WaitForDialog(kInformationTitle);
    ASSERT_NE(nullptr, prompt);

    std::atomic<HRESULT> closed{E_PENDING};
    std::thread engineThread = WaitForClose(&closed);
    ui->OnShutdown();  // queued behind the open prompt
    ::Sleep(100);
    // A slow machine can't make this fail wrongly: a thread that hasn't started yet leaves
    // E_PENDING as well.
    EXPECT_EQ(E_PENDING, closed);
    Click(prompt, kNoButton);
    engineThread.join();
    EXPECT_EQ(S_OK, closed);
    // The setup dialog was never closed by the user, so the shut-down has to take it down before
    // the wait returns.
    EXPECT_FALSE(::IsWindow(setup));

    // The gate is closed for good: a later prompt is not shown, and the answer is no restart.
    EXPECT_EQ(S_OK, ui->OnReboot(VARIANT_TRUE));
    // The first RebootHandled(0) came from the click on No, the second answers the prompt that was
    // refused.
    ASSERT_TRUE(engine.record.WaitFor(L"RebootHandled(0)", 2));
    ASSERT_TRUE(log.record.WaitFor(L"E:Component Reboot Prompt not shown because anchors are finalized"));
}

TEST_F(PrereqDialogs, OnlyTheSetupDialogTakesTheActivationBackFromTheEngineWindow) {
    const HWND setup = StartupWith(1);
    ASSERT_NE(nullptr, setup);
    // The bundle engine's hidden message window; its class name is compared without case.
    WNDCLASSW engineClass{};
    engineClass.lpfnWndProc = ::DefWindowProcW;
    engineClass.hInstance = ::GetModuleHandleW(nullptr);
    // Written in capitals on purpose: the log line names WixBurnMessageWindow, and the match must
    // still succeed.
    engineClass.lpszClassName = L"WIXBURNMESSAGEWINDOW";
    ASSERT_NE(0, ::RegisterClassW(&engineClass));
    const HWND engineWindow =
        ::CreateWindowExW(0, engineClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    const HWND otherWindow =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(engineWindow && otherWindow);

    const std::wstring reactivating = L"I:Window Deactivated by WixBurnMessageWindow. Attempting to reactivate.";
    // The counts are running totals over one log, which is why the only case that logs comes last.
    // A case added after it would have to expect at least 1.
    const struct {
        WPARAM activation;
        HWND gaining;
        size_t lines;
    } cases[] = {
        {WA_INACTIVE, otherWindow, 0},
        {WA_INACTIVE, nullptr, 0},
        {MAKEWPARAM(WA_INACTIVE, 1), engineWindow, 0},  // any non-zero first parameter is an activation
        {WA_INACTIVE, engineWindow, 1},
    };
    size_t answered = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.activation);
        ::SendMessageW(setup, WM_ACTIVATE, c.activation, reinterpret_cast<LPARAM>(c.gaining));
        ui->OnComplete();  // its answer is queued behind the log lines of the message
        ASSERT_TRUE(engine.record.WaitFor(L"CompleteHandled", ++answered));
        EXPECT_EQ(c.lines, log.record.Count(reactivating));
    }
    EXPECT_TRUE(log.record.Has(L"I:Successfully Reactivated Window!"));

    // The error dialog has no logger of its own for these lines.
    auto error = MakeComObject<ErrorDouble>(4, static_cast<HRESULT>(0x8A280A13), L"64");
    ASSERT_EQ(S_OK, ui->OnError(error.get()));
    const HWND dialog = WaitForDialog(L"NARV Setup Error");
    ASSERT_NE(nullptr, dialog);
    ::SendMessageW(dialog, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(engineWindow));
    Click(dialog, IDOK);
    ASSERT_TRUE(engine.record.WaitFor(L"ErrorHandled"));
    // Still the single line from the setup dialog, although the error dialog received the same
    // message.
    EXPECT_EQ(1u, log.record.Count(reactivating));
    ::DestroyWindow(engineWindow);
    ::DestroyWindow(otherWindow);
}

TEST(Anchors, FinalizeWaitsForTheLastDialogAndAllowsOneWaiter) {
    // The object counts as a dialog from its construction, without being shown. It is held by
    // pointer so that the test can end it at a chosen moment.
    auto dialog = std::make_unique<OkDlg>(L"alive");
    // Two engine threads ask at once: one waits, the other is refused at once.
    std::atomic<HRESULT> results[2] = {E_PENDING, E_PENDING};
    std::thread first([&] { results[0] = FinalizeAnchors(); });
    std::thread second([&] { results[1] = FinalizeAnchors(); });
    while (results[0] != E_FAIL && results[1] != E_FAIL) ::Sleep(5);
    // One caller has been refused by now, yet the gate stays open while the dialog lives.
    EXPECT_FALSE(AnchorsFinalized());
    dialog.reset();  // the last dialog goes: the waiter returns and the gate is closed
    first.join();
    second.join();
    // Which thread wins is left to chance. S_OK is 0, so the sum is E_FAIL whichever of the two
    // was refused.
    EXPECT_EQ(S_OK + E_FAIL, results[0] + results[1]);
    EXPECT_TRUE(AnchorsFinalized());
    // Once the gate is closed a further call succeeds at once; only a call made during another's
    // wait is refused.
    EXPECT_EQ(S_OK, FinalizeAnchors());
}

// With no dialog alive there is nobody to end a wait, so a call that blocked here would hang the
// test.
TEST(Anchors, FinalizeWithoutDialogsReturnsAtOnce) {
    EXPECT_EQ(S_OK, FinalizeAnchors());
    EXPECT_TRUE(AnchorsFinalized());
}
