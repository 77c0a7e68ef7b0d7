// The singleton registry: creation on first use, teardown in dependency order, the library's exit-time teardown.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFiles.h"
#include "common/Raii.h"
#include "errors/CurrentErrorInfo.h"
#include "errors/ErrorSites.h"
#include "errors/SingletonRegistry.h"
#include "errors/StandardError.h"

namespace {

// Factories are handed over as plain function pointers and cannot carry state, so the registry,
// the counters and the refusal switch have to be reachable as globals. This one must be set before
// a probe is constructed, because the constructor passes it to the base.
SingletonRegistry* g_registry = nullptr;  // the registry the probes of a test belong to
std::vector<int> g_destroyed;             // probe numbers in the order of destruction
// Indexed by the factory's number, so factories may use 0 to 7 only. Probe 9 further down is
// constructed directly and never touches this array.
int g_creations[8] = {};
bool g_refuse = false;

// Records its number as it dies. The derived destructor runs before the base's, so the entry is
// made before the base class does its own cleanup.
class Probe final : public CRegisteredSingleton {
public:
    explicit Probe(int number) : CRegisteredSingleton(g_registry), number_(number) {}
    ~Probe() override { g_destroyed.push_back(number_); }

private:
    int number_;
};

// Each N is a separate function, and the factory is all that GetOrCreate is given to tell one
// singleton from another. The counter goes up before the refusal is checked, so attempts that made
// nothing are counted as well.
template <int N>
std::unique_ptr<CRegisteredSingleton> ProbeFactory() {
    ++g_creations[N];
    if (g_refuse) return nullptr;
    return std::make_unique<Probe>(N);
}

template <int N>
CRegisteredSingleton* Get() {
    return g_registry->GetOrCreate(&ProbeFactory<N>);
}

// For a probe that was never destroyed this reports a failure and returns an index past the real
// ones. The report is needed: in EXPECT_LT(Position(a), Position(b)) a missing b would otherwise
// compare as last and pass.
size_t Position(int number) {
    for (size_t i = 0; i < g_destroyed.size(); ++i)
        if (g_destroyed[i] == number) return i;
    ADD_FAILURE() << "probe " << number << " was not destroyed";
    return g_destroyed.size();
}

// The registry is a member because the test framework builds a new fixture for each test, and a
// registry that has been shut down makes nothing any more.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        g_registry = &registry_;
        g_destroyed.clear();
        for (int& c : g_creations) c = 0;
        g_refuse = false;
    }
    // The registry dies with the fixture after TearDown, so the global pointer is cleared while it
    // is still valid.
    void TearDown() override { g_registry = nullptr; }
    SingletonRegistry registry_;
};

TEST_F(RegistryTest, CreatesOnFirstUseOnlyAndRetriesAFactoryThatMadeNothing) {
    CRegisteredSingleton* first = Get<0>();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, Get<0>());
    EXPECT_EQ(1, g_creations[0]);

    g_refuse = true;
    // A null from the factory must not be remembered as the answer. The next Get<1>() calls the
    // factory again, which makes two attempts for one object.
    EXPECT_EQ(nullptr, Get<1>());
    g_refuse = false;
    EXPECT_NE(nullptr, Get<1>());
    EXPECT_EQ(2, g_creations[1]);

    registry_.Shutdown();
    EXPECT_TRUE(registry_.IsShutDown());
    EXPECT_EQ(2u, g_destroyed.size());
    // Nothing is created again.
    EXPECT_EQ(nullptr, Get<0>());
    EXPECT_EQ(nullptr, Get<2>());
    // Zero here means the factory was not even called after the shutdown, rather than called and
    // its object thrown away.
    EXPECT_EQ(0, g_creations[2]);
}

// A chain built in both directions of the factories' numbering, so that no map order can pass by luck.
TEST_F(RegistryTest, DependentsGoBeforeWhatTheyDependOn) {
    // 0 uses 1 uses 2 uses 3; 7 uses 6 uses 5 uses 4; 2 also uses 5.
    Get<0>()->RegisterDependency(Get<1>());
    // Get both creates and fetches, so the chain builds itself as it is declared. Destroying in
    // rising number order would break the second chain, with 4 going before 5 which uses it;
    // falling order would break the first, with 3 going before 2.
    Get<1>()->RegisterDependency(Get<2>());
    Get<2>()->RegisterDependency(Get<3>());
    Get<7>()->RegisterDependency(Get<6>());
    Get<6>()->RegisterDependency(Get<5>());
    Get<5>()->RegisterDependency(Get<4>());
    // Joins the two chains: 5 now has two dependents, 6 and 2, and has to wait for both.
    Get<2>()->RegisterDependency(Get<5>());
    Get<2>()->RegisterDependency(Get<5>());  // twice: no effect
    EXPECT_TRUE(registry_.HasDependents(Get<5>()));
    EXPECT_FALSE(registry_.HasDependents(Get<0>()));

    registry_.Shutdown();
    ASSERT_EQ(8u, g_destroyed.size());
    // Only pairs are compared, since several orders are valid: 0 7 1 2 6 5 3 4 is as good as 7 6 0
    // 1 2 3 5 4.
    EXPECT_LT(Position(0), Position(1));
    EXPECT_LT(Position(1), Position(2));
    EXPECT_LT(Position(2), Position(3));
    EXPECT_LT(Position(7), Position(6));
    EXPECT_LT(Position(6), Position(5));
    EXPECT_LT(Position(5), Position(4));
    EXPECT_LT(Position(2), Position(5));
}

TEST_F(RegistryTest, CycleIsBrokenAndEveryoneIsDestroyed) {
    // 0 and 1 each wait for the other, so neither ever becomes free of dependents, and a teardown
    // that only waited for that would never finish. No order is expected between these two, only
    // that both are destroyed.
    Get<0>()->RegisterDependency(Get<1>());
    Get<1>()->RegisterDependency(Get<0>());
    Get<2>()->RegisterDependency(Get<3>());
    Get<4>();
    registry_.Shutdown();
    ASSERT_EQ(5u, g_destroyed.size());
    EXPECT_LT(Position(2), Position(3));  // the pair outside the cycle keeps its order
}

TEST_F(RegistryTest, DependencyOnItselfOrNullIsIgnored) {
    CRegisteredSingleton* probe = Get<0>();
    // If this were recorded, the probe would be its own dependent and could never come free in the
    // normal order.
    probe->RegisterDependency(probe);
    probe->RegisterDependency(nullptr);
    EXPECT_FALSE(registry_.HasDependents(probe));

    // A dependent going away frees what it depended on.
    CRegisteredSingleton* user = new Probe(9);
    // This probe was not made through GetOrCreate, so the test owns it and can delete it while the
    // registry is still running. Its destruction has to remove the link, or the registry would go
    // on counting a dependent that no longer exists.
    user->RegisterDependency(probe);
    EXPECT_TRUE(registry_.HasDependents(probe));
    delete user;
    EXPECT_FALSE(registry_.HasDependents(probe));
}

// The library's registry is torn down from the exit-time list. A child run of this program shows it: its
// probe depends on the holder and writes what it sees; an exit function registered before the registry existed
// runs after the teardown.
constexpr wchar_t kChildLogVariable[] = L"ERRORS_REGISTRY_CHILD_LOG";

// An empty result means this is not the child run. GetEnvironmentVariableW returns 0 for a missing
// variable and the needed size when the buffer is too small, so only a value between the two is a
// real length.
std::wstring ChildLogPath() {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(kChildLogVariable, path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::wstring(path) : std::wstring();
}

// Opens and closes the file for each line, so every line is written out at once and nothing has to
// be flushed later while the process is exiting.
void AppendChildLog(const char* line) {
    std::ofstream out(ChildLogPath().c_str(), std::ios::app);
    out << line << "\n";
}

class HolderProbe final : public CRegisteredSingleton {
public:
    // Runs in the middle of the teardown and asks for the holder afresh. Type 15 is what the child
    // stored, so seeing it proves the old holder is still there with its error; a missing or newly
    // made one would leave -1.
    ~HolderProbe() override {
        CurrentErrorInfo* holder = CurrentErrorInfo::Instance();
        raii::ComPtr<IStandardError> error;
        int type = -1;
        if (holder && SUCCEEDED(holder->GetError(error.put())) && error) error->GetType(&type);
        AppendChildLog(type == 15 ? "probe: holder alive with type 15" : "probe: holder gone");
    }
};

std::unique_ptr<CRegisteredSingleton> HolderProbeFactory() { return std::make_unique<HolderProbe>(); }

// Writes each error-level line to the child log as "site: <text>".
class SiteLog : public IStandardLogging {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the stack of AfterTeardown, so the counts are constants and no Release
    // ever deletes it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE LogInfo(LPCWSTR text) override { return Write("info", text); }
    HRESULT STDMETHODCALLTYPE LogError(LPCWSTR text) override { return Write("error", text); }
    HRESULT STDMETHODCALLTYPE LogHR(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LogHRMessage(HRESULT, LPCWSTR text) override { return Write("hr", text); }

private:
    // Narrows character by character, which is right only for plain ASCII such as the site texts
    // used here. The text must not be null, as a std::wstring is built straight from it.
    static HRESULT Write(const char* level, LPCWSTR text) {
        const std::wstring wide = text;
        AppendChildLog((std::string("site ") + level + ": " + std::string(wide.begin(), wide.end())).c_str());
        return S_OK;
    }
};

void AfterTeardown() {
    AppendChildLog(CurrentErrorInfo::Instance() == nullptr ? "after: no holder" : "after: holder still there");
    // Both kinds of site fall back to their own line and store nothing.
    SiteLog log;
    const ErrorSiteTexts repair{L"Failed to retrieve Current Error Info instance for repair when not installed error",
                                L"Failed to create instance of StandardError for repair when not installed error",
                                nullptr, nullptr};
    const ErrorSiteTexts execute{L"Failed to retrieve Current Error Info instance for component execute error",
                                 L"Failed to create instance of StandardError for Component Execute error.", nullptr,
                                 nullptr};
    // Both results are stored before they are combined. With the calls placed directly around &&,
    // a false first result would skip the second site and its line in the log.
    const bool replaced =
        ReplaceCurrentError(&log, repair, static_cast<StandardErrorType>(15), 0x8A280A21) == ErrorSiteResult::NoHolder;
    const bool kept = KeepOrSetCurrentError(&log, execute, static_cast<StandardErrorType>(13), 0x80070643,
                                            L"CorePackage") == ErrorSiteResult::NoHolder;
    AppendChildLog(replaced && kept ? "after: sites found no holder" : "after: a site stored an error");
}

TEST(LibraryTeardownChild, Run) {
    // In an ordinary run the variable is not set and the test skips itself; it does its work only
    // when LibraryTeardownTest starts the program again.
    if (ChildLogPath().empty()) GTEST_SKIP() << "runs only as the child of LibraryTeardownTest";
    // Exit functions run in reverse order of registration, so this call must stay ahead of the
    // first Instance() below.
    std::atexit(&AfterTeardown);  // before the registry exists, so it runs after the registry's teardown
    CurrentErrorInfo* holder = CurrentErrorInfo::Instance();
    ASSERT_NE(nullptr, holder);
    const auto error = StandardError::Create(static_cast<StandardErrorType>(15), 0x8A280A21, nullptr, nullptr);
    ASSERT_TRUE(error);
    holder->SetError(error.get());
    CRegisteredSingleton* probe = SingletonRegistry::Library()->GetOrCreate(&HolderProbeFactory);
    ASSERT_NE(nullptr, probe);
    // Fixes the order: the probe must be destroyed first, while the holder is alive. Without this
    // link nothing here would say which of the two goes first.
    probe->RegisterDependency(holder);
}

TEST(LibraryTeardownTest, HolderGoesAtExitAfterItsDependentsAndIsNotMadeAgain) {
    // Declared first and so destroyed last: the stream that reads the log is closed before the
    // folder object goes away.
    const test_support::ScratchFolder scratch;
    const std::wstring logPath = scratch / L"child.log";

    wchar_t self[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // A path that does not fit is cut off and reported as the full buffer size, so n equal to
    // MAX_PATH counts as a failure.
    ASSERT_TRUE(n > 0 && n < MAX_PATH);
    // Quoted because the path may contain spaces, and not const because CreateProcessW may write
    // to the buffer. The filter leaves the child with a single test, so no earlier test has
    // already created the registry there.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=LibraryTeardownChild.*";

    ASSERT_TRUE(SetEnvironmentVariableW(kChildLogVariable, logPath.c_str()));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    // The child received its copy of the environment when it was created. The variable is removed
    // before started is checked, so it is gone even if the start failed and the child test still
    // skips itself in this process.
    SetEnvironmentVariableW(kChildLogVariable, nullptr);
    ASSERT_TRUE(started);
    raii::UniqueHandle process{info.hProcess};
    raii::UniqueHandle thread{info.hThread};
    // The lines of interest are written while the child exits, so the log is complete only once
    // the process has ended.
    WaitForSingleObject(process.get(), INFINITE);
    // Starts as a failure, so an exit code that could not be read is not taken for success.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.get(), &exitCode);
    EXPECT_EQ(0u, exitCode);

    std::ifstream in{std::filesystem::path(logPath)};
    // The whole text is compared, which checks the order of the lines and also that there are no
    // others.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(
        "probe: holder alive with type 15\n"
        "after: no holder\n"
        "site error: Failed to retrieve Current Error Info instance for repair when not installed error\n"
        "site error: Failed to retrieve Current Error Info instance for component execute error\n"
        "after: sites found no holder\n",
        text);
}

}  // namespace
