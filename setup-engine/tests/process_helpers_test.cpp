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
