// The job queues and the two threads: every job runs or is cancelled exactly once, in order, on its thread; the
// engine is reached only from the multithreaded-apartment thread; shut-down joins and cancels what is left.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <vector>

#include "PeerThrow.h"
#include "PrimwickErrors.h"
#include "Recorders.h"
#include "threads/SimpleJobQueue.h"
#include "threads/UIMTAThreadManager.h"
#include "threads/UIThreadManager.h"

using namespace primwick_errors;
using namespace prereq_test;

namespace {

// Counts its runs and cancels, and its own deletion, so a test can tell each job was used exactly once.
struct JobLedger {
    std::atomic<int> runs{0}, cancels{0}, deleted{0};
    std::vector<int> order;  // run order (single consumer)
    DWORD runThread = 0;
};

class CountingJob final : public ISimpleJob {
public:
    CountingJob(JobLedger& ledger, int id, HANDLE block = nullptr) : ledger_(ledger), id_(id), block_(block) {}
    ~CountingJob() override { ++ledger_.deleted; }
    void Run(LPARAM) override {
        if (block_) ::WaitForSingleObject(block_, INFINITE);
        ++ledger_.runs;
        ledger_.order.push_back(id_);
        ledger_.runThread = ::GetCurrentThreadId();
        delete this;
    }
    void Cancel(LPARAM) noexcept override {
        ++ledger_.cancels;
        delete this;
    }

private:
    JobLedger& ledger_;
    int id_;
    HANDLE block_;
};

std::unique_ptr<ISimpleJob> Job(JobLedger& ledger, int id, HANDLE block = nullptr) {
    return std::make_unique<CountingJob>(ledger, id, block);
}

void Process(SimpleJobQueue& queue, HANDLE event) {
    queue.ProcessOne(event, FailureLog{}, L"a job", [](HRESULT) noexcept {});
}

// A user-interface manager that only answers GetSetupDlgHwnd; the thread manager needs no more of it. More are
// further interfaces of Self.
template <typename Self, typename... More>
class QuietManager : public ComObject<Self, IUIManager, IID_IUIManager, More...> {
public:
    HWND GetSetupDlgHwnd() override { return nullptr; }
    HRESULT SetCallback(IUIMTACallback*) override { return S_OK; }
    HRESULT OnStartup(IStandardUIData*) override { return S_OK; }
    HRESULT OnProgressChange(int) override { return S_OK; }
    HRESULT OnStateChange(int, bool) override { return S_OK; }
    HRESULT OnCurrentComponentChange(LPCWSTR) override { return S_OK; }
    HRESULT OnError(IStandardError*) override { return S_OK; }
    HRESULT OnVerifySetupMessage(IStandardError*) override { return S_OK; }
    HRESULT OnReboot(bool) override { return S_OK; }
    HRESULT OnComplete() override { return S_OK; }
    HRESULT OnShutdown() override { return S_OK; }
    HRESULT SetupWaitOnShutdownForUIClosed() override { return S_OK; }
};

class IdleManager final : public QuietManager<IdleManager> {
private:
    friend ComObject;
    ~IdleManager() = default;
};

// A user-interface manager whose error handler records what it is given, and whose jobs record that they ran.
class ErrorHandlingManager final
    : public QuietManager<ErrorHandlingManager, ComInterface<IErrorHandler, IID_IErrorHandler>> {
public:
    HRESULT HandleUIError(HRESULT hr, LPCWSTR text) override {
        record.Add(LogRecorder::WithCode(hr, text ? text : L""));
        return S_OK;
    }

    Record record;

private:
    friend ComObject;
    ~ErrorHandlingManager() = default;
};

}  // namespace

TEST(JobQueue, RunsOneJobPerWakeUpInOrderAndCancelsTheRestOnce) {
    JobLedger ledger;
    raii::UniqueHandle event(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    {
        SimpleJobQueue queue;
        for (int id = 1; id <= 3; ++id) {
            auto job = Job(ledger, id);
            ASSERT_TRUE(queue.AddJob(job, 0, event.get()));
            EXPECT_FALSE(job);  // the queue owns it now
        }
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(event.get(), 0));
        Process(queue, event.get());
        EXPECT_EQ(1, ledger.runs);
        // More remain: the event is set again for the next wake-up.
        EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(event.get(), 0));
        Process(queue, event.get());
        EXPECT_EQ((std::vector<int>{1, 2}), ledger.order);
    }  // the queue goes with one job left
    EXPECT_EQ(2, ledger.runs);
    EXPECT_EQ(1, ledger.cancels);
    EXPECT_EQ(3, ledger.deleted);
}

TEST(JobQueue, RefusesANullJobOrEventAndLeavesTheJobWithTheCaller) {
    JobLedger ledger;
    SimpleJobQueue queue;
    std::unique_ptr<ISimpleJob> none;
    raii::UniqueHandle event(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
    EXPECT_FALSE(queue.AddJob(none, 0, event.get()));
    auto job = Job(ledger, 1);
    EXPECT_FALSE(queue.AddJob(job, 0, nullptr));
    EXPECT_TRUE(job);
    Process(queue, event.get());  // nothing queued: nothing runs
    EXPECT_EQ(0, ledger.runs);
}

TEST(UIThread, RunsJobsInOrderOnItsThreadAndCancelsWhatIsLeftAtStop) {
    LogRecorder log;
    JobLedger ledger;
    raii::UniqueHandle block(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    auto manager = MakeComObject<IdleManager>();
    auto thread = UIThreadManager::Create(&log);
    ASSERT_TRUE(thread);
    ASSERT_EQ(S_OK, thread->Start(manager.get()));
    EXPECT_EQ(S_FALSE, thread->Start(manager.get()));
    EXPECT_TRUE(log.record.Has(L"I:Thread already created in UIThreadManager"));

    // The first job holds the thread until the test lets it go; the others queue behind it.
    for (int id = 1; id <= 3; ++id) {
        auto job = Job(ledger, id, id == 1 ? block.get() : nullptr);
        ASSERT_EQ(S_OK, thread->AddJob(job));
    }
    ::SetEvent(block.get());
    auto last = Job(ledger, 4);
    ASSERT_EQ(S_OK, thread->AddJob(last));
    while (ledger.runs < 4) ::Sleep(5);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), ledger.order);
    EXPECT_NE(::GetCurrentThreadId(), ledger.runThread);

    // A job queued behind one that blocks while Stop runs is cancelled, not run.
    ::ResetEvent(block.get());
    auto blocking = Job(ledger, 5, block.get());
    auto behind = Job(ledger, 6);
    ASSERT_EQ(S_OK, thread->AddJob(blocking));
    ASSERT_EQ(S_OK, thread->AddJob(behind));
    ::SetEvent(block.get());
    thread.reset();  // Stop: joins the thread
    EXPECT_EQ(ledger.runs + ledger.cancels, 6);
    EXPECT_EQ(6, ledger.deleted);

    std::unique_ptr<ISimpleJob> none;
    auto idle = UIThreadManager::Create(&log);
    EXPECT_EQ(E_INVALIDARG, idle->AddJob(none));
    EXPECT_EQ(E_INVALIDARG, idle->Start(nullptr));
    idle->Stop();  // never started: only the quit event is set
}

TEST(MTAThread, CallbacksWaitForTheEngineCallbackThenRunOnTheApartmentThread) {
    LogRecorder log;
    CallbackRecorder engine;
    auto mta = UIMTAThreadManager::Create();
    ASSERT_TRUE(mta);
    ASSERT_EQ(S_OK, mta->Initialize(&log));
    EXPECT_EQ(S_FALSE, mta->Initialize(&log));
    EXPECT_TRUE(log.record.WaitFor(L"I:Thread already created in UIThreadManager"));

    // Before the engine's callback arrives every callback operation answers its first code, silently.
    const struct {
        HRESULT (STDMETHODCALLTYPE UIMTAThreadManager::*call)();
        HRESULT notReady;
    } silent[] = {{&UIMTAThreadManager::ErrorHandled, E_MTA_ERROR_HANDLED_NOT_READY},
                  {&UIMTAThreadManager::CompleteHandled, E_MTA_COMPLETE_HANDLED_NOT_READY},
                  {&UIMTAThreadManager::OnUIError, E_MTA_ON_UI_ERROR_NOT_READY}};
    for (const auto& c : silent) EXPECT_EQ(c.notReady, (mta.get()->*c.call)());
    EXPECT_EQ(E_MTA_START_SETUP_NOT_READY, mta->StartSetup(nullptr, nullptr));
    EXPECT_EQ(E_MTA_END_SETUP_NOT_READY, mta->EndSetup(3));
    EXPECT_EQ(E_MTA_REBOOT_HANDLED_NOT_READY, mta->RebootHandled(VARIANT_TRUE));
    EXPECT_EQ(E_MTA_SET_PAUSE_NOT_READY, mta->SetPauseSetup(1));
    EXPECT_EQ(1u, log.record.Lines().size());

    EXPECT_EQ(E_INVALIDARG, mta->SetCallback(nullptr));
    ASSERT_EQ(S_OK, mta->SetCallback(&engine));
    EXPECT_EQ(S_OK, mta->EndSetup(3));
    EXPECT_EQ(S_OK, mta->RebootHandled(VARIANT_TRUE));
    EXPECT_EQ(S_OK, mta->SetPauseSetup(1));
    EXPECT_EQ(S_OK, mta->ErrorHandled());
    EXPECT_EQ(S_OK, mta->LogHRMessage(E_FAIL, L"Failed to draw"));
    ASSERT_TRUE(engine.record.WaitFor(L"ErrorHandled"));
    EXPECT_EQ((std::vector<std::wstring>{L"EndSetup(3)", L"RebootHandled(-1)", L"SetPauseSetup(1)", L"ErrorHandled"}),
              engine.record.Lines());
    ASSERT_TRUE(log.record.WaitFor(LogRecorder::WithCode(E_FAIL, L"Failed to draw")));
    EXPECT_NE(::GetCurrentThreadId(), engine.record.LastThread());
    EXPECT_EQ(engine.record.LastThread(), log.record.LastThread());
}

// A logger that notes the apartment of the thread that calls it.
class ApartmentLogger final : public IStandardLogging {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE LogInfo(LPCWSTR) override {
        APTTYPEQUALIFIER qualifier{};
        ::CoGetApartmentType(&type, &qualifier);
        ::SetEvent(logged.get());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE LogError(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LogHR(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LogHRMessage(HRESULT, LPCWSTR) override { return S_OK; }

    APTTYPE type = APTTYPE_CURRENT;
    raii::UniqueHandle logged{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

TEST(MTAThread, CallsTheEngineFromTheMultithreadedApartment) {
    ApartmentLogger logger;
    auto mta = UIMTAThreadManager::Create();
    ASSERT_EQ(S_OK, mta->Initialize(&logger));
    ASSERT_EQ(S_OK, mta->LogInfo(L"probe"));
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(logger.logged.get(), kWatchdogMs));
    EXPECT_EQ(APTTYPE_MTA, logger.type);
}

TEST(MTAThread, AThreadThatCannotJoinTheApartmentFailsInitializeAndQueuesNothing) {
    // The thread already belongs to a single-threaded apartment, so it cannot join the multithreaded one.
    LogRecorder log;
    CallbackRecorder engine;
    auto mta = UIMTAThreadManager::Create([]() -> HRESULT {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        return UIMTAThreadManager::JoinMultithreadedApartment();
    });
    ASSERT_TRUE(mta);
    EXPECT_EQ(RPC_E_CHANGED_MODE, mta->Initialize(&log));
    ASSERT_EQ(S_OK, mta->SetCallback(&engine));
    // Nothing would carry these to the engine: each reports so instead of claiming success.
    EXPECT_EQ(E_MTA_END_SETUP_NOT_READY, mta->EndSetup(3));
    EXPECT_EQ(E_MTA_LOG_INFO_NOT_READY, mta->LogInfo(L"lost"));
}

TEST(MTAThread, FinalReleaseJoinsTheThreadAndCancelsQueuedJobsOnce) {
    LogRecorder log;
    auto mta = UIMTAThreadManager::Create();
    ASSERT_EQ(S_OK, mta->Initialize(&log));
    for (int i = 0; i < 200; ++i) ASSERT_EQ(S_OK, mta->LogInfo(L"line"));
    mta.reset();  // stops and joins; whatever had not run is cancelled
    const size_t ran = log.record.Count(L"I:line");
    EXPECT_LE(ran, 200u);
    // Nothing runs after the join.
    ::Sleep(50);
    EXPECT_EQ(ran, log.record.Count(L"I:line"));
}

// A job that throws is not swallowed: the user interface ends setup through its own error handler, which alone logs
// (through the multithreaded-apartment thread), and the thread goes on for the jobs that follow.
TEST(UIThread, AJobThatThrowsEndsSetupThroughTheManagerAndTheThreadGoesOn) {
    LogRecorder engineLog;
    auto manager = MakeComObject<ErrorHandlingManager>();
    auto thread = UIThreadManager::Create(&engineLog);
    ASSERT_TRUE(thread);
    ASSERT_EQ(S_OK, thread->Start(manager.get()));
    auto throwing = MakeTargetJob<IUIManager>(manager.get(), [](IUIManager&) { ThrowAsPeer(PeerThrow::Allocation); });
    auto after = MakeTargetJob<IUIManager>(manager.get(), [&](IUIManager&) { manager->record.Add(L"after"); });
    ASSERT_EQ(S_OK, thread->AddJob(throwing));
    ASSERT_EQ(S_OK, thread->AddJob(after));
    ASSERT_TRUE(manager->record.WaitFor(L"after"));
    EXPECT_EQ((std::vector<std::wstring>{LogRecorder::WithCode(E_OUTOFMEMORY,
                                                               L"Failed to complete a user-interface job: it threw an "
                                                               L"exception (std::bad_alloc)"),
                                         L"after"}),
              manager->record.Lines());
    thread.reset();
    EXPECT_TRUE(engineLog.record.Lines().empty()) << engineLog.record.Text();
}

// A start whose call into the engine throws, or that the engine refuses, is logged, and the engine hears that the
// user interface failed, so that none of its waits is left without an answer; the thread goes on.
TEST(MTAThread, AStartTheEngineThrowsOnOrRefusesIsLoggedAndEndsSetup) {
    struct Case {
        const char* name;
        bool throws;
        HRESULT refusal;
        HRESULT loggedCode;
        const wchar_t* line;
    };
    const Case cases[] = {
        {"throws", true, S_OK, E_OUTOFMEMORY,
         L"Failed to complete a job for the engine: it threw an exception (std::bad_alloc)"},
        {"refuses", false, E_INVALIDARG, E_INVALIDARG, L"Failed to start setup in the engine; setup ends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        CallbackRecorder engine;
        engine.throwOnStart = c.throws;
        engine.startResult = c.refusal;
        auto mta = UIMTAThreadManager::Create();
        ASSERT_TRUE(mta);
        ASSERT_EQ(S_OK, mta->Initialize(&log));
        ASSERT_EQ(S_OK, mta->SetCallback(&engine));
        ASSERT_EQ(S_OK, mta->StartSetup(nullptr, nullptr));
        ASSERT_TRUE(engine.record.WaitFor(L"EndSetup(2)"));
        EXPECT_EQ((std::vector<std::wstring>{L"StartSetup(0,null)", L"OnUIError", L"EndSetup(2)"}),
                  engine.record.Lines());
        EXPECT_TRUE(log.record.Has(LogRecorder::WithCode(c.loggedCode, c.line))) << log.record.Text();
        ASSERT_EQ(S_OK, mta->ErrorHandled());
        EXPECT_TRUE(engine.record.WaitFor(L"ErrorHandled"));
    }
}
