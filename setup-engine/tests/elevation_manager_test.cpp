// The elevation manager on its own: the request, the watcher and its stop.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "BundleEngineDouble.h"
#include "elevation/StandardElevationManager.h"
#include "logging/StandardLogging.h"

using Kind = BundleEngineDouble::RequestKind;

namespace {

// Records ActionComplete calls and signals each one. With hold set, each call then waits until Release is called,
// so that a test can act while a report is under way.
class ActionRecorder final : public IActionCallback {
public:
    ActionRecorder()
        : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(::InterlockedDecrement(&refs_)); }
    HRESULT STDMETHODCALLTYPE ActionComplete(int id, HRESULT status) override {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            calls_.emplace_back(id, status);
        }
        ::SetEvent(event_.get());
        if (hold) ::WaitForSingleObject(release_.get(), 60000);
        return S_OK;
    }
    bool Wait() { return ::WaitForSingleObject(event_.get(), 60000) == WAIT_OBJECT_0; }
    void ReleaseHeld() { ::SetEvent(release_.get()); }
    std::vector<std::pair<int, HRESULT>> Calls() {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }
    LONG refs_ = 0;
    bool hold = false;

private:
    raii::UniqueHandle event_;
    raii::UniqueHandle release_;
    std::mutex mutex_;
    std::vector<std::pair<int, HRESULT>> calls_;
};

class ElevationManager : public ::testing::Test {
protected:
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    raii::ComPtr<StandardLogging> logging = MakeComObject<StandardLogging>();
    ActionRecorder callback;
    StandardElevationManager manager;

    void SetUp() override {
        logging->Initialize(engine.get());
        ASSERT_EQ(manager.Initialize(engine.get(), logging.get(), &callback), S_OK);
    }
};

}  // namespace

TEST(IsBundleElevated, OnlyTheValueOneCounts) {
    auto engine = MakeComObject<BundleEngineDouble>();
    const struct {
        LONGLONG value;
        bool elevated;
    } cases[] = {{1, true}, {0, false}, {2, false}, {1LL << 32, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        engine->SetNumeric(L"WixBundleElevated", c.value);
        bool elevated = !c.elevated;
        EXPECT_EQ(IsBundleElevated(engine.get(), &elevated), S_OK);
        EXPECT_EQ(elevated, c.elevated);
    }
    bool elevated = false;
    EXPECT_EQ(IsBundleElevated(nullptr, &elevated), E_INVALIDARG);
    engine->SetVariableFailure(L"WixBundleElevated", E_ACCESSDENIED);
    EXPECT_EQ(IsBundleElevated(engine.get(), &elevated), E_ACCESSDENIED);
}

TEST_F(ElevationManager, AlreadyElevatedSendsNoRequestAndStartsNoWatcher) {
    engine->SetNumeric(L"WixBundleElevated", 1);
    EXPECT_EQ(manager.Elevate(), S_FALSE);
    EXPECT_EQ(engine->RequestCount(Kind::Elevate), 0u);
    EXPECT_FALSE(manager.IsRunning());
}

TEST_F(ElevationManager, WatcherReportsOnceWhenElevated) {
    EXPECT_EQ(callback.refs_, 0);  // an idle manager does not keep its owner alive
    EXPECT_EQ(manager.Elevate(), S_OK);
    EXPECT_EQ(engine->RequestCount(Kind::Elevate), 1u);
    EXPECT_TRUE(manager.IsRunning());
    EXPECT_EQ(callback.refs_, 1);  // the watcher does, while it runs
    engine->SetNumeric(L"WixBundleElevated", 1);
    ASSERT_TRUE(callback.Wait());
    manager.Uninitialize();  // joins the watcher
    EXPECT_EQ(callback.Calls(), (std::vector<std::pair<int, HRESULT>>{{1, S_OK}}));
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_EQ(callback.refs_, 0);  // the reference to the callback is gone
}

TEST_F(ElevationManager, WatcherReportsAFailedRead) {
    EXPECT_EQ(manager.Elevate(), S_OK);
    engine->SetVariableFailure(L"WixBundleElevated", E_ACCESSDENIED);
    ASSERT_TRUE(callback.Wait());
    manager.Uninitialize();
    EXPECT_EQ(callback.Calls(), (std::vector<std::pair<int, HRESULT>>{{1, E_ACCESSDENIED}}));
    EXPECT_TRUE(engine->LogContains(L"SetupApp: Failed to determine if setup is elevated, 0x80070005"));
}

// The watcher would look again only after an hour: the stop itself must wake it, or Uninitialize never returns.
TEST(ElevationManagerStop, AStopWakesTheWatcherBetweenItsLooksAndNothingIsReported) {
    constexpr DWORD kAnHour = 60 * 60 * 1000;
    auto engine = MakeComObject<BundleEngineDouble>();
    ActionRecorder callback;
    StandardElevationManager manager{kAnHour};
    ASSERT_EQ(manager.Initialize(engine.get(), nullptr, &callback), S_OK);
    EXPECT_EQ(manager.Elevate(), S_OK);
    ASSERT_TRUE(engine->WaitForElevatedWatch());  // the first look is done: the watcher waits for the next one
    EXPECT_TRUE(manager.RequestStop());           // stopped in time: no report will come
    manager.Uninitialize();                       // returns once the watcher has ended
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_TRUE(callback.Calls().empty());
    EXPECT_EQ(callback.refs_, 0);
}

// A stop that comes while the report is already under way cannot take it back, and says so: the caller then
// leaves the end of the run to the report instead of ending it a second time.
TEST_F(ElevationManager, StopAfterTheReportBeganSaysItCameTooLate) {
    callback.hold = true;
    EXPECT_EQ(manager.Elevate(), S_OK);
    engine->SetVariableFailure(L"WixBundleElevated", E_ACCESSDENIED);
    ASSERT_TRUE(callback.Wait());  // the watcher is inside its report now
    EXPECT_FALSE(manager.RequestStop());
    callback.ReleaseHeld();
    manager.Uninitialize();
    EXPECT_FALSE(manager.RequestStop());  // still too late once the watcher has ended
    EXPECT_EQ(callback.Calls(), (std::vector<std::pair<int, HRESULT>>{{1, E_ACCESSDENIED}}));
}

TEST_F(ElevationManager, SecondRequestEndsTheFirstWatcher) {
    EXPECT_EQ(manager.Elevate(), S_OK);
    EXPECT_EQ(manager.Elevate(), S_OK);
    EXPECT_EQ(engine->RequestCount(Kind::Elevate), 2u);
    EXPECT_TRUE(manager.IsRunning());
    engine->SetNumeric(L"WixBundleElevated", 1);
    ASSERT_TRUE(callback.Wait());
    manager.Uninitialize();
    EXPECT_EQ(callback.Calls().size(), 1u);  // the first watcher was stopped before it could report
}

TEST_F(ElevationManager, RefusedRequestIsLoggedAndReturned) {
    BundleScript script;
    script.elevation = ElevationOutcome::Refused;
    script.elevationError = E_ACCESSDENIED;
    engine->SetScript(script);
    EXPECT_EQ(manager.Elevate(), E_ACCESSDENIED);
    EXPECT_TRUE(engine->LogContains(L"SetupApp: The elevate function in the engine failed., 0x80070005"));
    EXPECT_FALSE(manager.IsRunning());
}

TEST(ElevationManagerSetup, NullCallbackLeavesItUninitialized) {
    auto engine = MakeComObject<BundleEngineDouble>();
    auto logging = MakeComObject<StandardLogging>();
    logging->Initialize(engine.get());
    StandardElevationManager manager;
    EXPECT_EQ(manager.Initialize(engine.get(), logging.get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(manager.Elevate(), static_cast<HRESULT>(0x8A280195));
    EXPECT_EQ(engine->RequestCount(Kind::Elevate), 0u);
}
