// IsWindows8OrLater and the module paths the loader relies on.
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

#include "ScratchFiles.h"
#include "common/Raii.h"
#include "process/ModulePath.h"
#include "process/WindowsVersion.h"

namespace fs = std::filesystem;

namespace {

// The version as the kernel reports it, which no compatibility setting of the program changes.
bool KernelSaysWindows8OrLater() {
    using GetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto getVersion = reinterpret_cast<GetVersionFunction>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof(version);
    EXPECT_TRUE(getVersion && getVersion(&version) == 0);
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}

// Whatever Windows the prefix is set to, the answer is the kernel's, and asking again gives the same answer.
TEST(WindowsVersionTest, AnswerIsTheKernelsAndIsKept) {
    const bool expected = KernelSaysWindows8OrLater();
    EXPECT_EQ(expected, IsWindows8OrLater());
    EXPECT_EQ(expected, IsWindows8OrLater());
}

constexpr wchar_t kVersionResultVariable[] = L"WINDOWS_VERSION_CHILD_RESULT";

// A child run writes the answer and the kernel's, "1" or "0" each, into the file its parent names.
TEST(WindowsVersionChild, Report) {
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetEnvironmentVariableW(kVersionResultVariable, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) GTEST_SKIP() << "runs only as a child of WindowsVersionTest";
    test_support::WriteAnsi(path,
                            std::string(IsWindows8OrLater() ? "1" : "0") + (KernelSaysWindows8OrLater() ? "1" : "0"));
}

// Runs a copy of this program that Wine presents the Windows version to (a per-program setting of the prefix, so
// the other tests keep the prefix's own) and gives back what the copy reported.
std::string ReportAs(const std::string& windows) {
    const std::wstring version(windows.begin(), windows.end());
    const test_support::ScratchFolder scratch;
    const std::wstring name = L"version-probe-" + std::to_wstring(::GetCurrentProcessId()) + L".exe";
    const std::wstring copy = scratch / name;
    const std::wstring result = scratch / L"result.txt";
    if (!::CopyFileW(GetModuleFilePath(nullptr).c_str(), copy.c_str(), FALSE)) return "not copied";
    const std::wstring settings = L"Software\\Wine\\AppDefaults\\" + name;
    {
        raii::RegKey key;
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, settings.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                              nullptr) != ERROR_SUCCESS ||
            ::RegSetValueExW(key.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                             static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
            return "not set";
    }
    std::wstring command = L"\"" + copy + L"\" --gtest_filter=WindowsVersionChild.*";
    ::SetEnvironmentVariableW(kVersionResultVariable, result.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const BOOL started =
        ::CreateProcessW(copy.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info);
    ::SetEnvironmentVariableW(kVersionResultVariable, nullptr);
    if (started) {
        const raii::UniqueHandle process{info.hProcess};
        const raii::UniqueHandle thread{info.hThread};
        ::WaitForSingleObject(process.get(), INFINITE);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, settings.c_str());
    return started ? test_support::ReadBytes(result) : "not started";
}

// The answer follows the Windows the program runs on, on either side of Windows 8.
TEST(WindowsVersionTest, FollowsTheWindowsTheProgramRunsOn) {
    if (!::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "the version is set per program only under Wine";
    const struct {
        const char* windows;
        const char* expected;  // the answer, then the kernel's
    } cases[] = {{"win7", "00"}, {"win8", "11"}, {"win10", "11"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(c.expected, ReportAs(c.windows));
    }
}

TEST(ModulePathTest, OwnModuleIsThisProgram) {
    EXPECT_EQ(GetModuleHandleW(nullptr), GetOwnModule());
    const std::wstring program = GetModuleFilePath(nullptr);
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(fs::path(program).parent_path().wstring(), GetOwnModuleFolder());
}

// A module in a folder deeper than MAX_PATH: the path comes back whole, where a MAX_PATH buffer is cut.
TEST(ModulePathTest, PathLongerThanMaxPathIsNotCut) {
    const fs::path here = GetOwnModuleFolder();
    const fs::path source = here.parent_path() / L"test-doubles" / L"verbisk" / L"Verbisk.dll";
    ASSERT_TRUE(fs::exists(source)) << "build the VerbiskDouble target";

    const test_support::ScratchFolder scratch;
    const std::wstring folder = scratch.LongFolder();
    ASSERT_TRUE(fs::is_directory(folder));
    const std::wstring dll = folder + L"\\Verbisk.dll";
    ASSERT_TRUE(CopyFileW(source.c_str(), dll.c_str(), FALSE));

    {
        raii::Library module{LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)};
        ASSERT_TRUE(module) << GetLastError();
        const std::wstring path = GetModuleFilePath(module.get());
        EXPECT_GT(path.size(), static_cast<size_t>(MAX_PATH));
        EXPECT_EQ(L"\\Verbisk.dll", path.substr(path.size() - 12));
        EXPECT_EQ(path.size(), wcslen(path.c_str()));
    }
}

}  // namespace
