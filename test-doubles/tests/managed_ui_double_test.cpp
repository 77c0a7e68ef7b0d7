/*
 * Exercises the user interface double against a callback that writes down what it is told. A test
 * hands over a script, sets the callback, and then plays the setup side by calling OnStartup,
 * OnError and so on; the answers come back on the double's own thread. For that reason each test
 * that reads the notes first waits for callback.EndSetup and then holds the recorder's mutex. The
 * remaining test calls the double directly and needs no callback.
 */
#include "ManagedUIDouble.h"
#include "common/ComObject.h"
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

// Records what the user interface answers, and on which thread.
class RecordingCallback final : public ComObject<RecordingCallback, IStandardUICallback, IID_IStandardUICallback> {
public:
    HRESULT STDMETHODCALLTYPE StartSetup(IStandardUIData* data, HWND) override {
        const UIStartChoices c = UIStartDataDouble::Read(data);
        Note(L"StartSetup " + std::to_wstring(c.action) + L" " + c.selectedLanguages);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EndSetup(int reason) override { return Note(L"EndSetup " + std::to_wstring(reason)); }
    HRESULT STDMETHODCALLTYPE RebootHandled(VARIANT_BOOL now) override {
        return Note(L"RebootHandled " + std::to_wstring(now));
    }
    HRESULT STDMETHODCALLTYPE ErrorHandled() override { return Note(L"ErrorHandled"); }
    HRESULT STDMETHODCALLTYPE CompleteHandled() override { return Note(L"CompleteHandled"); }
    HRESULT STDMETHODCALLTYPE OnUIError() override { return Note(L"OnUIError"); }
    HRESULT STDMETHODCALLTYPE SetPauseSetup(VARIANT_BOOL) override { return Note(L"SetPauseSetup"); }

    // Grows together with threads under the mutex, so the same index means the same call. A reader
    // has to hold the mutex too.
    std::vector<std::wstring> notes;
    std::vector<DWORD> threads;
    std::mutex mutex;

private:
    // Returns S_OK so that a callback can hand the result straight on.
    HRESULT Note(const std::wstring& text) {
        std::lock_guard<std::mutex> guard(mutex);
        notes.push_back(text);
        threads.push_back(::GetCurrentThreadId());
        return S_OK;
    }
};

}  // namespace

TEST(ManagedUIDouble, AnswersFromItsOwnThreadByScript) {
    UIScript script;
    script.action = SETUP_ACTION_UNINSTALL;
    script.languages = L"deu,enu";
    script.restartNow = true;
    auto ui = MakeComObject<ManagedUIDouble>(script);
    auto callback = MakeComObject<RecordingCallback>();
    ASSERT_EQ(ui->SetCallback(callback.get()), S_OK);

    // The proposal says install in enu, the script uninstall in deu,enu; the note "StartSetup 3
    // deu,enu" below shows that the script wins, while Proposal() still gives the install, 1.
    UIStartChoices proposal;
    proposal.action = SETUP_ACTION_INSTALL;
    proposal.selectedLanguages = L"enu";
    // The temporary start data lives until the end of this statement, so the raw pointer is valid
    // for the whole call.
    EXPECT_EQ(ui->OnStartup(MakeComObject<UIStartDataDouble>(proposal).get()), S_OK);
    EXPECT_EQ(ui->OnError(nullptr), S_OK);
    EXPECT_EQ(ui->OnReboot(VARIANT_TRUE), S_OK);
    EXPECT_EQ(ui->OnComplete(), S_OK);
    EXPECT_EQ(ui->OnStateChange(UI_STATE_COMPLETE, VARIANT_TRUE), S_OK);
    EXPECT_EQ(ui->OnShutdown(), S_OK);
    EXPECT_EQ(ui->SetupWaitOnShutdownForUIClosed(), S_OK);  // returns once the thread has closed
    ASSERT_TRUE(ui->WaitForCall(L"callback.EndSetup"));

    EXPECT_EQ(ui->Proposal()->action, 1);
    {
        // In the expected notes, -1 is VARIANT_TRUE written as a number, and the order follows the
        // calls above.
        std::lock_guard<std::mutex> guard(callback->mutex);
        EXPECT_EQ(callback->notes, (std::vector<std::wstring>{L"StartSetup 3 deu,enu", L"ErrorHandled",
                                                              L"RebootHandled -1", L"CompleteHandled", L"EndSetup 1"}));
        for (DWORD t : callback->threads) EXPECT_NE(t, ::GetCurrentThreadId());
    }
    EXPECT_EQ(ui->States(), std::vector<int>{UI_STATE_COMPLETE});
    ui.reset();  // stops the thread and lets go of the callback
}

TEST(ManagedUIDouble, ConfigInterfaceCanBeLeftOutAndMethodsCanFail) {
    UIScript script;
    script.implementConfig = false;
    script.failures[L"OnStartup"] = E_FAIL;
    auto ui = MakeComObject<ManagedUIDouble>(script);
    raii::ComPtr<IStandardUIConfig> config;
    EXPECT_EQ(ui->QueryInterface(IID_IStandardUIConfig, config.put_void()), E_NOINTERFACE);
    // The scripted failure is returned even though no start data is passed, and the call is still
    // counted.
    EXPECT_EQ(ui->OnStartup(nullptr), E_FAIL);
    EXPECT_EQ(ui->CallCount(L"OnStartup"), 1u);

    auto full = MakeComObject<ManagedUIDouble>();
    EXPECT_EQ(full->QueryInterface(IID_IStandardUIConfig, config.put_void()), S_OK);
    EXPECT_EQ(config->SetUILanguage(L"enu"), S_OK);
    EXPECT_EQ(full->CallText(), L"SetUILanguage(enu)\n");
}

// Help and more help are shown by the user interface itself, which then ends setup as a user-interface-only action
// instead of starting it.
TEST(ManagedUIDouble, HelpActionsEndSetupWithoutStarting) {
    for (SetupAction action : {SETUP_ACTION_HELP, SETUP_ACTION_MORE_HELP}) {
        SCOPED_TRACE(action);
        auto ui = MakeComObject<ManagedUIDouble>();
        auto callback = MakeComObject<RecordingCallback>();
        ASSERT_EQ(ui->SetCallback(callback.get()), S_OK);
        UIStartChoices proposal;
        proposal.action = action;
        EXPECT_EQ(ui->OnStartup(MakeComObject<UIStartDataDouble>(proposal).get()), S_OK);
        ASSERT_TRUE(ui->WaitForCall(L"callback.EndSetup"));
        {
            std::lock_guard<std::mutex> guard(callback->mutex);
            // The list holds this one entry, so StartSetup had not been called up to that point.
            EXPECT_EQ(callback->notes, std::vector<std::wstring>{L"EndSetup 4"});
        }
        ui.reset();
    }
}
