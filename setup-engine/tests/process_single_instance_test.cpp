// SingleInstanceGuard::FirstInstance: the named mutex as the claim of one setup per machine session.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LogRecorder.h"
#include "ScratchFiles.h"
#include "SetupErrors.h"
#include "common/Raii.h"
#include "process/SingleInstanceGuard.h"

namespace {

using test_support::LogRecorder;

// The configuration manager's one answer that the guard asks for.
struct FakeConfig {
    // The defaults, S_OK and FALSE, are the one answer that lets FirstInstance go on to the mutex,
    // so tests about the claim itself use a plain FakeConfig.
    HRESULT result = S_OK;
    BOOL started = FALSE;
    // The answer is written even when result is a failure, so the failing case below still hands
    // back a defined value.
    HRESULT IsStartedFromSetupApp(BOOL* out) {
        *out = started;
        return result;
    }
};

// The same answer through a COM-style interface slot.
struct IFakeConfigManager : IUnknown {
    // VARIANT_BOOL is a 16-bit type whose true is -1, while BOOL is a 32-bit int, so FirstInstance
    // has to accept configuration managers of either out-parameter type.
    virtual HRESULT STDMETHODCALLTYPE IsStartedFromSetupApp(VARIANT_BOOL* started) = 0;
};

// OpenMutexW opens an existing mutex and creates none, so the probe cannot make the claim it looks
// for. Its handle closes on return; left open, it would keep the name alive and spoil later
// checks.
bool MutexExists() {
    raii::UniqueHandle mutex{OpenMutexW(SYNCHRONIZE, FALSE, SingleInstanceGuard::kMutexName)};
    return static_cast<bool>(mutex);
}

TEST(SingleInstanceGuardTest, AnswersBeforeTheMutex) {
    struct Case {
        const char* name;
        bool noConfig;
        HRESULT configResult;
        BOOL started;
        HRESULT expected;
        const wchar_t* line;  // written with the expected result
    };
    const Case cases[] = {
        {"no configuration manager", true, S_OK, FALSE, E_INVALIDARG, nullptr},
        {"configuration manager fails", false, static_cast<HRESULT>(0x8A280117), FALSE,
         static_cast<HRESULT>(0x8A280117),
         L"Failed to retrieve if setup is started from setup app from config manager"},
        {"started from another setup", false, S_OK, TRUE, S_OK, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        FakeConfig config{c.configResult, c.started};
        SingleInstanceGuard guard;
        EXPECT_EQ(c.expected, guard.FirstInstance(c.noConfig ? static_cast<FakeConfig*>(nullptr) : &config, &log));
        // S_OK does not imply a held claim: a setup started from another setup gets S_OK with a
        // null handle and no mutex.
        EXPECT_EQ(nullptr, guard.Handle());
        EXPECT_FALSE(MutexExists());
        if (c.line) {
            ASSERT_EQ(1u, log.record.Lines().size());
            EXPECT_TRUE(log.HasWithCode(c.line, c.expected));
        } else {
            EXPECT_TRUE(log.record.Lines().empty());
        }
    }
}

TEST(SingleInstanceGuardTest, ComStyleConfigurationManagerIsAskedToo) {
    struct Config : IFakeConfigManager {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        // The object lives on the stack, so the counts are constants and Release deletes nothing.
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE IsStartedFromSetupApp(VARIANT_BOOL* started) override {
            *started = VARIANT_TRUE;
            return S_OK;
        }
    } config;
    IFakeConfigManager* manager = &config;
    SingleInstanceGuard guard;
    EXPECT_EQ(S_OK, guard.FirstInstance(manager, nullptr));
    EXPECT_EQ(nullptr, guard.Handle());
}

TEST(SingleInstanceGuardTest, SecondHolderInTheSameProcessIsRefusedUntilTheFirstCloses) {
    LogRecorder log;
    FakeConfig config;
    SingleInstanceGuard first;
    ASSERT_EQ(S_OK, first.FirstInstance(&config, &log));
    EXPECT_NE(nullptr, first.Handle());
    // The probe's own handle is gone again by now, so the mutex lives on through the handle in
    // first.
    EXPECT_TRUE(MutexExists());
    EXPECT_TRUE(log.record.Lines().empty());

    SingleInstanceGuard second;
    // A thread may take a mutex it already owns again, so waiting on it would not refuse a second
    // guard on this thread. What counts is that the name exists.
    EXPECT_EQ(setup_errors::E_OTHER_SETUP_RUNNING, second.FirstInstance(&config, &log));
    EXPECT_EQ(nullptr, second.Handle());
    ASSERT_EQ(1u, log.record.Lines().size());
    EXPECT_EQ(L"I:FirstInstance - Already running.", log.record.Lines()[0]);

    // Asking again through the guard that holds the claim: refused, and the claim stays.
    EXPECT_EQ(setup_errors::E_OTHER_SETUP_RUNNING, first.FirstInstance(&config, &log));
    EXPECT_NE(nullptr, first.Handle());
    EXPECT_TRUE(MutexExists());

    first.Close();
    EXPECT_EQ(nullptr, first.Handle());
    // This also shows that neither refused call left a handle open: the name disappears with the
    // last handle, and one leaked handle would keep it.
    EXPECT_FALSE(MutexExists());
    EXPECT_EQ(S_OK, second.FirstInstance(&config, &log));
    EXPECT_NE(nullptr, second.Handle());
    second.Close();
    second.Close();  // nothing held: no effect
}

TEST(SingleInstanceGuardTest, ResetForgetsTheHandleWithoutEndingTheClaim) {
    FakeConfig config;
    SingleInstanceGuard guard;
    ASSERT_EQ(S_OK, guard.FirstInstance(&config, nullptr));
    // Taken before Reset, while the guard still knows the handle. Reset must follow, or the guard
    // and kept would both own one handle.
    raii::UniqueHandle kept{guard.Handle()};  // the test closes what Reset leaves open
    guard.Reset();
    EXPECT_EQ(nullptr, guard.Handle());
    EXPECT_TRUE(MutexExists());
    kept.reset();
    EXPECT_FALSE(MutexExists());
}

// Something else of that name that is not a mutex: nothing can be claimed, and that is a failure.
TEST(SingleInstanceGuardTest, MutexThatCannotBeMadeIsAFailure) {
    // Named events and mutexes share one namespace, so the name cannot be opened or created as a
    // mutex while this event exists. The handle must stay open until the end of the test.
    raii::UniqueHandle squatter{CreateEventW(nullptr, TRUE, FALSE, SingleInstanceGuard::kMutexName)};
    ASSERT_TRUE(squatter);
    LogRecorder log;
    FakeConfig config;
    SingleInstanceGuard guard;
    const HRESULT hr = guard.FirstInstance(&config, &log);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_NE(setup_errors::E_OTHER_SETUP_RUNNING, hr);
    EXPECT_EQ(nullptr, guard.Handle());
    ASSERT_EQ(1u, log.record.Lines().size());
    EXPECT_TRUE(log.Has(L"Failed to create the single instance mutex"));
}

// ---- Another process: a child run of this program asks for the claim and writes what it got ----

constexpr wchar_t kChildResultVariable[] = L"SINGLE_INSTANCE_CHILD_RESULT";

TEST(SingleInstanceChild, Ask) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(kChildResultVariable, path, MAX_PATH);
    // The call returns 0 for an unset variable and the needed size for a buffer that is too small,
    // so a value of MAX_PATH or more means path holds no usable text.
    if (n == 0 || n >= MAX_PATH) GTEST_SKIP() << "runs only as a child of SingleInstanceAcrossProcessesTest";
    FakeConfig config;
    SingleInstanceGuard guard;
    const HRESULT hr = guard.FirstInstance(&config, nullptr);
    // Written as bare hex digits, so S_OK becomes 0 and RunChild can read the text back with
    // std::hex.
    std::ofstream(path) << std::hex << static_cast<unsigned long>(hr);
}

// Returns the HRESULT the child wrote, or 0xFFFFFFFF when the child did not start or left no
// result.
unsigned long RunChild() {
    const test_support::ScratchFolder scratch;
    const std::wstring resultPath = scratch / L"result.txt";
    wchar_t self[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0xFFFFFFFF;
    // The filter keeps the child to the Ask case; without it the child would run the parent test
    // too and start children of its own.
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=SingleInstanceChild.*";
    // The child inherits this environment because CreateProcessW gets no block of its own. The
    // variable is removed right after the start, so a later Ask in this process is still skipped.
    SetEnvironmentVariableW(kChildResultVariable, resultPath.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const BOOL started =
        CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    SetEnvironmentVariableW(kChildResultVariable, nullptr);
    unsigned long result = 0xFFFFFFFF;
    if (started) {
        raii::UniqueHandle process{info.hProcess};
        raii::UniqueHandle thread{info.hThread};
        WaitForSingleObject(process.get(), INFINITE);
        // If the file is missing or empty, the extraction stops before it stores anything and
        // result stays 0xFFFFFFFF.
        std::ifstream(std::filesystem::path(resultPath)) >> std::hex >> result;
    }
    return result;
}

TEST(SingleInstanceAcrossProcessesTest, AnotherProcessIsRefusedWhileTheClaimIsHeld) {
    FakeConfig config;
    SingleInstanceGuard guard;
    ASSERT_EQ(S_OK, guard.FirstInstance(&config, nullptr));
    EXPECT_EQ(0x8A280A15ul, RunChild());
    guard.Close();
    EXPECT_EQ(0ul, RunChild());  // the child's own claim ended with it
}

}  // namespace
