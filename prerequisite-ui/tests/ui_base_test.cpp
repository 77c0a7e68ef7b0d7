// PrereqUI's engine side (UIBase): each notification becomes one job on the user-interface thread with the
// arguments it was given, the wait for the user interface runs on the caller's thread, the guards before
// Initialize, the configuration interface, and both threads gone after the last release.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "DialogDriver.h"
#include "ScratchFiles.h"
#include "LibraryLocale.h"
#include "PrimwickErrors.h"
#include "Recorders.h"
#include "common/Format.h"
#include "entry/UIBase.h"
#include "process/VerbiskLoader.h"
#include "ui/StandardUIData.h"

using namespace primwick_errors;
using namespace prereq_test;

namespace {

// A distinctive value that is neither S_OK nor one of the not-initialized codes, so finding it in
// the test proves that the manager's own answer came back unchanged. The top bit is clear, which
// makes it a success code.
constexpr HRESULT kWaitResult = static_cast<HRESULT>(0x0A28BEEF);

// Records every IUIManager call with its arguments and the calling thread.
class RecordingManager final : public ComObject<RecordingManager, IUIManager, IID_IUIManager> {
public:
    // The record is borrowed, not owned: TestUI passes its own calls member, so a test reads the
    // lines from the ui object.
    explicit RecordingManager(Record& record) : record_(record) {}
    HWND GetSetupDlgHwnd() override { return nullptr; }
    HRESULT SetCallback(IUIMTACallback* callback) override {
        // Kept as a bare pointer with no reference taken, so a test may use it only while the ui
        // object is alive.
        callback_ = callback;
        return Add(L"SetCallback");
    }
    // Reads the action back out of the data, so the line shows which object arrived: StartData(1)
    // becomes "OnStartup(1)". The pointer is used unchecked; the null case has its own test, where
    // no job may reach this point.
    HRESULT OnStartup(IStandardUIData* data) override {
        int action = 0;
        data->GetSetupAction(&action);
        return Add(fmt::Format(L"OnStartup(%d)", action));
    }
    HRESULT OnProgressChange(int percent) override { return Add(fmt::Format(L"OnProgressChange(%d)", percent)); }
    HRESULT OnStateChange(int state, bool clear) override {
        return Add(fmt::Format(L"OnStateChange(%d,%d)", state, clear ? 1 : 0));
    }
    // The name is read when the job runs, not when the engine made the call, so the recorded text
    // shows whether the job kept its own copy. A null name is not allowed here.
    HRESULT OnCurrentComponentChange(LPCWSTR name) override {
        return Add(L"OnCurrentComponentChange(" + std::wstring(name) + L")");
    }
    HRESULT OnError(IStandardError* error) override {
        int type = 0;
        error->GetType(&type);
        return Add(fmt::Format(L"OnError(%d)", type));
    }
    HRESULT OnVerifySetupMessage(IStandardError*) override { return Add(L"OnVerifySetupMessage"); }
    HRESULT OnReboot(bool prompt) override { return Add(fmt::Format(L"OnReboot(%d)", prompt ? 1 : 0)); }
    HRESULT OnComplete() override { return Add(L"OnComplete"); }
    HRESULT OnShutdown() override { return Add(L"OnShutdown"); }
    // Adds no line to the record, so the list of queued calls is unaffected. It notes the thread
    // instead, because this call has to arrive directly and not as a job.
    HRESULT SetupWaitOnShutdownForUIClosed() override {
        waitThread = ::GetCurrentThreadId();
        return kWaitResult;
    }

    IUIMTACallback* callback_ = nullptr;
    DWORD waitThread = 0;

private:
    // The destructor is private, so the object cannot live on the stack or be deleted by a test;
    // only the befriended base can end it.
    friend ComObject;
    ~RecordingManager() = default;
    HRESULT Add(const std::wstring& line) {
        record_.Add(line);
        return S_OK;
    }
    Record& record_;
};

// UIBase with only the creation of the manager replaced: the queues, threads and guards under test
// are the real ones, and what reaches the manager lands in calls.
class TestUI final : public UIBase {
public:
    HRESULT CreateUIManager(const wchar_t* productName, IUIMTALogging* logging, const wchar_t*,
                            raii::ComPtr<IUIManager>* manager) override {
        // Leaves before anything is stored, so after a failure there is no manager, and mtaLogging
        // and recording stay null.
        if (fail) return E_ACCESSDENIED;
        productNameSeen = productName;
        // A bare pointer as well: it must not be used once the ui object has been released.
        mtaLogging = logging;
        auto created = MakeComObject<RecordingManager>(calls);
        // Keeps the concrete type, because callback_ and waitThread cannot be reached through
        // IUIManager. It holds no reference; the one handed out through the manager parameter
        // keeps the object alive after created goes out of scope.
        recording = created.get();
        *manager = raii::ComPtr<IUIManager>(created.get());
        return S_OK;
    }

    bool fail = false;
    Record calls;
    std::wstring productNameSeen;
    IUIMTALogging* mtaLogging = nullptr;
    RecordingManager* recording = nullptr;

private:
    // Private, so a TestUI ends only through its reference count; the base's destructor is
    // virtual, so deletion through the base still gets here.
    ~TestUI() override = default;
};

raii::ComPtr<StandardUIData> StartData(int action) {
    auto data = MakeComObject<StandardUIData>();
    data->SetSetupAction(static_cast<SetupAction>(action));
    return data;
}

// SYNCHRONIZE is the only right a wait needs. Open the handle while the thread still runs: Windows
// may reuse an id after the thread ends, whereas an open handle stays tied to that thread and can
// still be waited on.
raii::UniqueHandle OpenThreadHandle(DWORD id) { return raii::UniqueHandle(::OpenThread(SYNCHRONIZE, FALSE, id)); }

}  // namespace

TEST(UIBase, EveryNotificationBecomesOneJobOnTheUIThreadInOrder) {
    LogRecorder log;
    CallbackRecorder engine;
    auto ui = MakeComObject<TestUI>();
    ASSERT_EQ(S_OK, ui->Initialize(&log, test_support::ProgramFolder().c_str(), L"enu"));
    EXPECT_EQ(L"NARV", ui->productNameSeen);

    wchar_t component[] = L"NetFx48";
    auto error = MakeComObject<ErrorDouble>(4, E_FAIL, L"64");
    EXPECT_EQ(S_OK, ui->SetCallback(&engine));
    // The start data is a temporary that drops its reference at the end of this statement, so the
    // job needs a reference of its own to read the action later.
    EXPECT_EQ(S_OK, ui->OnStartup(StartData(1).get()));
    EXPECT_EQ(S_OK, ui->OnProgressChange(42));
    EXPECT_EQ(S_OK, ui->OnStateChange(4, 1));  // true, but not VARIANT_TRUE: the component stays
    EXPECT_EQ(S_OK, ui->OnStateChange(5, VARIANT_TRUE));
    EXPECT_EQ(S_OK, ui->OnCurrentComponentChange(component));
    component[0] = L'X';  // the job holds its own copy
    EXPECT_EQ(S_OK, ui->OnError(error.get()));
    // The prompt flag follows the same rule as the state flag: 1 is not VARIANT_TRUE, which is -1,
    // so this call is expected as "OnReboot(0)" and the next one as "OnReboot(1)".
    EXPECT_EQ(S_OK, ui->OnReboot(1));
    EXPECT_EQ(S_OK, ui->OnReboot(VARIANT_TRUE));
    EXPECT_EQ(S_OK, ui->OnComplete());
    EXPECT_EQ(S_OK, ui->OnVerifySetupMessage(error.get()));
    EXPECT_EQ(S_OK, ui->OnShutdown());
    // OnShutdown was queued last and jobs run in order, so once its line is there all the earlier
    // ones are too, and the whole list can be compared without a race.
    ASSERT_TRUE(ui->calls.WaitFor(L"OnShutdown"));
    EXPECT_EQ((std::vector<std::wstring>{L"SetCallback", L"OnStartup(1)", L"OnProgressChange(42)",
                                         L"OnStateChange(4,0)", L"OnStateChange(5,1)",
                                         L"OnCurrentComponentChange(NetFx48)", L"OnError(4)", L"OnReboot(0)",
                                         L"OnReboot(1)", L"OnComplete", L"OnVerifySetupMessage", L"OnShutdown"}),
              ui->calls.Lines());
    EXPECT_NE(::GetCurrentThreadId(), ui->calls.LastThread());

    // The manager answers through the multithreaded-apartment thread, never through the engine's callback.
    ASSERT_NE(nullptr, ui->recording->callback_);
    // Both pointers are converted to the interface they share, since the two types cannot be
    // compared directly.
    EXPECT_NE(static_cast<IStandardUICallback*>(&engine), static_cast<IStandardUICallback*>(ui->recording->callback_));
    ui->recording->callback_->EndSetup(2);
    EXPECT_TRUE(engine.record.WaitFor(L"EndSetup(2)"));

    // The wait for the user interface runs on the caller's thread and returns the manager's answer.
    EXPECT_EQ(kWaitResult, ui->SetupWaitOnShutdownForUIClosed());
    EXPECT_EQ(::GetCurrentThreadId(), ui->recording->waitThread);
    EXPECT_EQ(E_NOTIMPL, ui->Reserved13());
}

TEST(UIBase, NullStartDataIsRefusedWithoutAJob) {
    LogRecorder log;
    auto ui = MakeComObject<TestUI>();
    ASSERT_EQ(S_OK, ui->Initialize(&log, test_support::ProgramFolder().c_str(), L""));
    EXPECT_EQ(E_INVALIDARG, ui->OnStartup(nullptr));
    // Serves as a marker: had the null start data queued a job, its line would come before this
    // one and the count below would be 2.
    EXPECT_EQ(S_OK, ui->OnComplete());
    ASSERT_TRUE(ui->calls.WaitFor(L"OnComplete"));
    EXPECT_EQ(1u, ui->calls.Lines().size());
}

TEST(UIBase, BeforeASuccessfulInitializeEveryNotificationAnswersItsOwnCode) {
    LogRecorder log;
    CallbackRecorder engine;
    auto ui = MakeComObject<TestUI>();
    ui->fail = true;  // Initialize keeps the logger, then fails to create the manager
    EXPECT_EQ(E_ACCESSDENIED, ui->Initialize(&log, test_support::ProgramFolder().c_str(), L"enu"));
    EXPECT_TRUE(log.record.Has(LogRecorder::WithCode(E_ACCESSDENIED, L"Failed to create UI Manager")));

    auto error = MakeComObject<ErrorDouble>(0, E_FAIL);
    // The calls run while the array is being filled, from top to bottom, so every result and log
    // line exists before the loop starts.
    const struct {
        HRESULT result;
        HRESULT code;
        const wchar_t* sentence;
    } cases[] = {
        {ui->SetCallback(&engine), E_UI_SET_CALLBACK_NOT_INITIALIZED, L"UIBase not initialized. SetCallback failed."},
        {ui->OnStartup(StartData(1).get()), E_UI_ON_STARTUP_NOT_INITIALIZED,
         L"UIBase not initialized. OnStartup failed."},
        {ui->OnProgressChange(1), E_UI_ON_PROGRESS_NOT_INITIALIZED,
         L"UIBase not initialized. OnProgressChange failed."},
        {ui->OnStateChange(1, VARIANT_TRUE), E_UI_ON_STATE_NOT_INITIALIZED,
         L"UIBase not initialized. OnStateChange failed."},
        {ui->OnCurrentComponentChange(L"x"), E_UI_ON_COMPONENT_NOT_INITIALIZED,
         L"UIBase not initialized. OnCurrentComponentChange failed."},
        {ui->OnError(error.get()), E_UI_ON_ERROR_NOT_INITIALIZED, L"UIBase not initialized. OnError failed."},
        {ui->OnReboot(VARIANT_TRUE), E_UI_ON_REBOOT_NOT_INITIALIZED, L"UIBase not initialized. OnReboot failed."},
        {ui->OnComplete(), E_UI_ON_COMPLETE_NOT_INITIALIZED, L"UIBase not initialized. OnComplete failed."},
        {ui->OnShutdown(), E_UI_ON_SHUTDOWN_NOT_INITIALIZED, L"UIBase not initialized. OnShutdown failed."},
        {ui->SetupWaitOnShutdownForUIClosed(), E_UI_WAIT_CLOSED_NOT_INITIALIZED,
         L"UIBase not initialized. SetupWaitOnShutdownForUIClosed failed."},
        {ui->OnVerifySetupMessage(error.get()), E_UI_ON_MESSAGE_NOT_INITIALIZED,
         L"UIBase not initialized. OnMessage failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(c.code, c.result);
        EXPECT_TRUE(log.record.Has(std::wstring(L"E:") + c.sentence));
    }
    // The manager was never created, so no notification can have reached one.
    EXPECT_TRUE(ui->calls.Lines().empty());
}

TEST(UIBase, ConfigurationCallsChangeOnlyTheLanguage) {
    LogRecorder log;
    auto ui = MakeComObject<TestUI>();
    ASSERT_EQ(S_OK, ui->Initialize(&log, test_support::ProgramFolder().c_str(), L"enu"));
    IStandardUIConfig* config = ui.get();
    EXPECT_EQ(S_OK, config->DisplayRemoveUserSettingsOption(VARIANT_TRUE));
    EXPECT_EQ(S_OK, config->EnableSetupLanguageSelection(VARIANT_TRUE, VARIANT_TRUE));
    EXPECT_EQ(S_OK, config->EnableNARV2018Selection(VARIANT_TRUE));
    EXPECT_EQ(S_OK, config->EnableNARV2019Selection(VARIANT_TRUE));
    EXPECT_EQ(S_OK, config->DisplayPrimaryLanguageInfo(VARIANT_TRUE));

    // S_FALSE is still a success code: a caller that tests with SUCCEEDED carries on, and only the
    // log tells of the missing language.
    EXPECT_EQ(S_FALSE, config->SetUILanguage(nullptr));
    EXPECT_TRUE(log.record.Has(L"E:Called SetUILanguage with nullptr parameter. Ignoring error and continuing."));

    bool rightToLeft = true;
    EXPECT_EQ(S_OK, config->SetUILanguage(L"heb"));
    ASSERT_EQ(S_OK, IsLibraryLocaleRightToLeft(&rightToLeft));
    EXPECT_TRUE(rightToLeft);
    // Changing back after "heb" shows that a later call replaces the earlier language, and the
    // capitals show that case does not matter.
    EXPECT_EQ(S_OK, config->SetUILanguage(L"ENU"));
    ASSERT_EQ(S_OK, IsLibraryLocaleRightToLeft(&rightToLeft));
    EXPECT_FALSE(rightToLeft);
}

TEST(UIBase, AnUnknownLanguageOnlyLogsAndStillReachesTheTextLibrary) {
    SetVerbiskSearchFolder((test_support::ProgramFolder() + L"\\verbisk").c_str(), false);
    LogRecorder log;
    auto ui = MakeComObject<TestUI>();
    ASSERT_EQ(S_OK, ui->Initialize(&log, test_support::ProgramFolder().c_str(), L""));
    // The caller gets S_OK although E_FAIL is logged: an unknown abbreviation skips the locale
    // step but does not stop the call.
    EXPECT_EQ(S_OK, static_cast<IStandardUIConfig*>(ui.get())->SetUILanguage(L"xyz"));
    EXPECT_TRUE(log.record.Has(LogRecorder::WithCode(
        E_FAIL,
        L"Failed to convert language abbreviation to locale name for Prereq UI. Skipping setting process "
        L"locale.")));
    using LogFunction = const wchar_t* (*)();
    // GetModuleHandleW finds only a library that is already loaded and never loads one, so the
    // test relies on the code under test having loaded Verbisk.dll.
    const auto verbiskLog = reinterpret_cast<LogFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"Verbisk.dll"), "VerbiskDoubleLog")));
    ASSERT_NE(nullptr, verbiskLog);
    // The line break is part of the search, so a longer name that merely starts with xyz would not
    // match.
    EXPECT_NE(std::wstring::npos, std::wstring(verbiskLog()).find(L"1:xyz\n"));
}

// The engine asks the IStandardUI object for IStandardUIConfig: both are one object with one count.
TEST(UIBase, BothInterfacesAreOneObjectWithOneCount) {
    auto ui = MakeComObject<TestUI>();
    IStandardUI* standard = ui.get();
    raii::ComPtr<IStandardUIConfig> config;
    ASSERT_EQ(S_OK, standard->QueryInterface(IID_IStandardUIConfig, config.put_void()));
    EXPECT_EQ(static_cast<IStandardUIConfig*>(ui.get()), config.get());
    raii::ComPtr<IStandardUI> back;
    ASSERT_EQ(S_OK, config->QueryInterface(IID_IStandardUI, back.put_void()));
    EXPECT_EQ(standard, back.get());
    // COM promises one fixed pointer per object only for IUnknown. The two interface pointers may
    // differ in address, so identity is checked through this interface.
    raii::ComPtr<IUnknown> fromStandard, fromConfig;
    ASSERT_EQ(S_OK, standard->QueryInterface(IID_IUnknown, fromStandard.put_void()));
    ASSERT_EQ(S_OK, config->QueryInterface(IID_IUnknown, fromConfig.put_void()));
    EXPECT_EQ(fromStandard.get(), fromConfig.get());

    // Starts as a non-null value, so the null found afterwards must have been written by the
    // refused QueryInterface.
    void* other = &other;
    EXPECT_EQ(E_NOINTERFACE, config->QueryInterface(IID_IStandardLogging, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_EQ(6u, config->AddRef());  // ui, config, back, fromStandard, fromConfig and this one
    // Gives back the reference just taken, but through the other interface: going from 6 to 5
    // shows the count is shared, and leaves the smart pointers to release the rest.
    EXPECT_EQ(5u, standard->Release());
}

TEST(UIBase, TheLastReleaseEndsBothThreads) {
    LogRecorder log;
    auto ui = MakeComObject<TestUI>();
    ASSERT_EQ(S_OK, ui->Initialize(&log, test_support::ProgramFolder().c_str(), L"enu"));
    ASSERT_EQ(S_OK, ui->OnComplete());
    ASSERT_TRUE(ui->calls.WaitFor(L"OnComplete"));
    // The last line was recorded by a job, so its thread is the user-interface thread, which is
    // still running at this point.
    const raii::UniqueHandle uiThread = OpenThreadHandle(ui->calls.LastThread());
    // The logger is reached only from the multithreaded-apartment thread, so a line sent this way
    // reveals that thread's id in the log record.
    ui->mtaLogging->LogInfo(L"from the UI side");
    ASSERT_TRUE(log.record.WaitFor(L"I:from the UI side"));
    const raii::UniqueHandle mtaThread = OpenThreadHandle(log.record.LastThread());
    ASSERT_TRUE(uiThread && mtaThread);
    // A wait of 0 ms that times out proves the thread is still alive, so its end below can be put
    // down to the release.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ::WaitForSingleObject(uiThread.get(), 0));

    ui.reset();
    // Again 0 ms: the thread must have ended by the time reset returns, not merely soon
    // afterwards. A thread handle becomes signalled when its thread ends.
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(uiThread.get(), 0));
    EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(mtaThread.get(), 0));
}
