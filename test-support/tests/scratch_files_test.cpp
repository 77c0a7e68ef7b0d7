// Scratch folders: each test starts in an empty folder of its own, whatever earlier programs left behind, and
// everything in it goes at the end, however deep.
#include "ScratchFiles.h"

#include "common/Raii.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

using namespace test_support;

namespace {

bool IsEmptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW data = {};
    raii::UniqueFind find{::FindFirstFileW((folder + L"\\*").c_str(), &data)};
    for (bool more = static_cast<bool>(find); more; more = ::FindNextFileW(find.get(), &data)) {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") return false;
    }
    return static_cast<bool>(find);
}

// The name the next scratch folder of this program takes: "test-<process>-<n + 1>" after "test-<process>-<n>".
std::wstring NextName(const std::wstring& path) {
    const size_t dash = path.find_last_of(L'-');
    return path.substr(0, dash + 1) + std::to_wstring(std::stoi(path.substr(dash + 1)) + 1);
}

}  // namespace

TEST(ScratchFolder, GoesWithATreeDeeperThanMaxPathAndReadOnlyFiles) {
    std::wstring folder;
    {
        ScratchFolder scratch;
        folder = scratch.path();
        const std::wstring deep = scratch.LongFolder();
        ASSERT_GT(deep.size(), static_cast<size_t>(MAX_PATH));
        const std::wstring file = L"\\\\?\\" + deep + L"\\Settings.ini";
        ASSERT_TRUE(raii::UniqueFileHandle(
            ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr)));
        WriteBytes(scratch / L"top.txt", "x");
    }
    EXPECT_FALSE(Exists(folder));
}

// Process ids come back, so a folder of a new scratch folder's name may hold what an earlier program left; when
// that cannot even be removed (here a file held open), the new scratch folder takes another name.
TEST(ScratchFolder, NeverStartsWithFilesLeftUnderItsName) {
    std::wstring next;
    {
        ScratchFolder probe;
        next = NextName(probe.path());
    }
    RemoveTree(next);  // what an earlier program of this process id may have left there
    ASSERT_TRUE(::CreateDirectoryW(next.c_str(), nullptr));
    WriteBytes(next + L"\\InternetUtility.log", "an earlier run's log\r\n");
    {
        raii::UniqueFileHandle held{::CreateFileW((next + L"\\InternetUtility.log").c_str(), GENERIC_READ, 0, nullptr,
                                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
        ASSERT_TRUE(held);
        ScratchFolder fresh;
        EXPECT_NE(next, fresh.path());
        EXPECT_TRUE(IsEmptyFolder(fresh.path()));
    }
    RemoveTree(next);
    EXPECT_FALSE(Exists(next));
}
