// LoadVerbiskInterface against the Verbisk.dll doubles. The loader keeps its state for the life of the
// library, so every case runs in a fresh child: a copy of this program in a folder laid out for the case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ScratchFiles.h"
#include "common/Raii.h"
#include "process/ModulePath.h"
#include "process/VerbiskLoader.h"

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kChildVariable[] = L"VERBISK_LOADER_CHILD";

bool IsChild() { return GetEnvironmentVariableW(kChildVariable, nullptr, 0) != 0; }

// A child case leaves a mark beside itself, so the parent knows the case really ran.
void MarkRan();
#define CHILD_ONLY()                                                             \
    if (!IsChild()) GTEST_SKIP() << "runs only as a child of VerbiskLoaderTest"; \
    MarkRan()

std::wstring DoubleLog() {
    HMODULE module = GetModuleHandleW(L"Verbisk.dll");
    if (!module) return L"(not loaded)";
    using LogFunction = const wchar_t* (*)();
    const auto log = reinterpret_cast<LogFunction>(reinterpret_cast<void*>(GetProcAddress(module, "VerbiskDoubleLog")));
    return log ? log() : L"(no log)";
}

std::wstring LoadedFrom() {
    HMODULE module = GetModuleHandleW(L"Verbisk.dll");
    return module ? GetModuleFilePath(module) : L"(not loaded)";
}

std::wstring Here() { return GetOwnModuleFolder(); }

void MarkRan() {
    raii::UniqueFileHandle{
        CreateFileW((Here() + L"\\ran").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
}

// ---- The cases, each run in its own child ----

TEST(VerbiskChild, InModuleFolder) {
    CHILD_ONLY();
    ASSERT_TRUE(LoadVerbiskInterface());
    EXPECT_TRUE(fs::equivalent(fs::path(Here()) / L"Verbisk.dll", fs::path(LoadedFrom())));
    IVerbisk* verbisk = GetVerbisk();
    ASSERT_NE(nullptr, verbisk);
    EXPECT_TRUE(LoadVerbiskInterface());  // kept: the export is not asked again

    // Every slot a caller uses reaches the double's matching slot.
    verbisk->Initialize(L"setup", L"C:\\texts");
    verbisk->SetMode(1);
    verbisk->SetLanguage(L"deu");
    verbisk->AddResourceLibrary(GetModuleHandleW(nullptr), L"Panelkit", L"C:\\ui");
    EXPECT_STREQ(L"deu:Title", verbisk->GetText(nullptr, L"Title", L"Default"));
    EXPECT_EQ(nullptr, verbisk->GetText(nullptr, L"Missing", L"Default"));
    EXPECT_STREQ(kVerbiskEmptyText, verbisk->GetText(nullptr, L"Empty", L"Default"));
    EXPECT_EQ(
        L"get\n3:setup|C:\\texts\n2:1\n1:deu\n5:module|Panelkit|C:\\ui\n6:(null)|Title|Default\n"
        L"6:(null)|Missing|Default\n6:(null)|Empty|Default\n",
        DoubleLog());
}

TEST(VerbiskChild, InX86Subfolder) {
    CHILD_ONLY();
    ASSERT_TRUE(LoadVerbiskInterface());
    EXPECT_TRUE(fs::equivalent(fs::path(Here()) / L"x86" / L"Verbisk.dll", fs::path(LoadedFrom())));
    EXPECT_EQ(L"get\n", DoubleLog());
}

TEST(VerbiskChild, Nowhere) {
    CHILD_ONLY();
    EXPECT_FALSE(LoadVerbiskInterface());
    // The library appears now; the loader does not look again.
    fs::copy_file(fs::path(Here()) / L"later" / L"Verbisk.dll", fs::path(Here()) / L"Verbisk.dll");
    EXPECT_FALSE(LoadVerbiskInterface());
    EXPECT_FALSE(LoadVerbiskInterface());
    EXPECT_EQ(nullptr, GetModuleHandleW(L"Verbisk.dll"));
    EXPECT_EQ(nullptr, GetVerbisk());
}

TEST(VerbiskChild, WithoutExport) {
    CHILD_ONLY();
    EXPECT_FALSE(LoadVerbiskInterface());
    EXPECT_FALSE(LoadVerbiskInterface());
    EXPECT_FALSE(LoadVerbiskInterface());
    // Every call loaded the library again: three references, one per call.
    int frees = 0;
    while (HMODULE module = GetModuleHandleW(L"Verbisk.dll")) {
        ASSERT_TRUE(FreeLibrary(module));
        if (++frees > 10) break;
    }
    EXPECT_EQ(3, frees);
}

TEST(VerbiskChild, NullInterfaceIsAskedAgain) {
    CHILD_ONLY();
    EXPECT_FALSE(LoadVerbiskInterface());
    EXPECT_EQ(nullptr, GetVerbisk());
    EXPECT_TRUE(LoadVerbiskInterface());
    EXPECT_NE(nullptr, GetVerbisk());
    EXPECT_EQ(L"get\nget\n", DoubleLog());
}

TEST(VerbiskChild, AlreadyLoadedIsReused) {
    CHILD_ONLY();
    const fs::path host = fs::path(Here()) / L"host" / L"Verbisk.dll";
    HMODULE loaded = LoadLibraryW(host.c_str());
    ASSERT_NE(nullptr, loaded);
    ASSERT_TRUE(LoadVerbiskInterface());
    EXPECT_EQ(loaded, GetModuleHandleW(L"Verbisk.dll"));
    EXPECT_TRUE(fs::equivalent(host, fs::path(LoadedFrom())));
    EXPECT_EQ(L"get\n", DoubleLog());
}

TEST(VerbiskChild, GivenFolderWithRestrictedSearch) {
    CHILD_ONLY();
    const fs::path texts = fs::path(Here()) / L"texts";
    SetVerbiskSearchFolder(texts.c_str(), true);
    ASSERT_TRUE(LoadVerbiskInterface());
    EXPECT_TRUE(fs::equivalent(texts / L"Verbisk.dll", fs::path(LoadedFrom())));
}

// A Verbisk.dll in the current folder (or on PATH) is not the library this module ships with.
TEST(VerbiskChild, NotFromTheCurrentFolder) {
    CHILD_ONLY();
    wchar_t current[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, current);
    ASSERT_TRUE(fs::exists(fs::path(current) / L"Verbisk.dll"));
    EXPECT_FALSE(LoadVerbiskInterface());
    EXPECT_EQ(nullptr, GetModuleHandleW(L"Verbisk.dll"));
}

// ---- The parent: lays out a folder per case and runs the child there ----

class VerbiskLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        if (IsChild()) GTEST_SKIP() << "parent cases do not run in a child";
        const fs::path here = Here();
        doubles_ = here.parent_path() / L"test-doubles" / L"verbisk";
        ASSERT_TRUE(fs::exists(doubles_ / L"Verbisk.dll")) << "build the VerbiskDouble target";
        root_ = scratch_.path();
        fs::copy_file(GetModuleFilePath(nullptr), root_ / L"child.exe");
    }

    void Place(const wchar_t* doubleName, const fs::path& folder) {
        fs::create_directories(root_ / folder);
        fs::copy_file(doubles_ / doubleName, root_ / folder / L"Verbisk.dll");
    }

    // Runs the child case; the child's own failures show in the output and fail its exit code.
    DWORD RunChild(const wchar_t* name, const fs::path& currentFolder = {}, const wchar_t* nullCalls = nullptr) {
        const fs::path exe = root_ / L"child.exe";
        std::wstring command = L"\"" + exe.wstring() + L"\" --gtest_filter=VerbiskChild." + name;
        const fs::path cwd = currentFolder.empty() ? root_ : root_ / currentFolder;
        SetEnvironmentVariableW(kChildVariable, L"1");
        SetEnvironmentVariableW(L"VERBISK_DOUBLE_NULL_CALLS", nullCalls);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        const BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                            cwd.c_str(), &startup, &info);
        SetEnvironmentVariableW(kChildVariable, nullptr);
        SetEnvironmentVariableW(L"VERBISK_DOUBLE_NULL_CALLS", nullptr);
        if (!started) {
            ADD_FAILURE() << "child not started: " << GetLastError();
            return static_cast<DWORD>(-1);
        }
        raii::UniqueHandle process{info.hProcess};
        raii::UniqueHandle thread{info.hThread};
        WaitForSingleObject(process.get(), INFINITE);
        DWORD code = static_cast<DWORD>(-1);
        GetExitCodeProcess(process.get(), &code);
        EXPECT_TRUE(fs::exists(root_ / L"ran")) << "the child case did not run";
        return code;
    }

    test_support::ScratchFolder scratch_;
    fs::path doubles_;
    fs::path root_;
};

TEST_F(VerbiskLoaderTest, FoundInTheModuleFolder) {
    Place(L"Verbisk.dll", L".");
    Place(L"Verbisk.dll", L"x86");  // the folder itself wins
    EXPECT_EQ(0u, RunChild(L"InModuleFolder"));
}

TEST_F(VerbiskLoaderTest, FoundInTheX86Subfolder) {
    Place(L"Verbisk.dll", L"x86");
    EXPECT_EQ(0u, RunChild(L"InX86Subfolder"));
}

TEST_F(VerbiskLoaderTest, MissingEverywhereIsNotLookedForAgain) {
    Place(L"Verbisk.dll", L"later");
    EXPECT_EQ(0u, RunChild(L"Nowhere"));
}

TEST_F(VerbiskLoaderTest, LibraryWithoutTheExportIsTriedAgainEachTime) {
    Place(L"VerbiskNoExport.dll", L".");
    Place(L"Verbisk.dll", L"x86");  // found in the folder first: the subfolder is not a fallback for the export
    EXPECT_EQ(0u, RunChild(L"WithoutExport"));
}

TEST_F(VerbiskLoaderTest, NullInterfaceIsAskedForAgain) {
    Place(L"Verbisk.dll", L".");
    EXPECT_EQ(0u, RunChild(L"NullInterfaceIsAskedAgain", {}, L"1"));
}

TEST_F(VerbiskLoaderTest, LibraryAlreadyInTheProcessIsReused) {
    Place(L"Verbisk.dll", L"host");
    EXPECT_EQ(0u, RunChild(L"AlreadyLoadedIsReused"));
}

TEST_F(VerbiskLoaderTest, GivenFolderWithRestrictedSearch) {
    Place(L"Verbisk.dll", L"texts");
    EXPECT_EQ(0u, RunChild(L"GivenFolderWithRestrictedSearch"));
}

TEST_F(VerbiskLoaderTest, PlantedCopyInTheCurrentFolderIsNotLoaded) {
    Place(L"Verbisk.dll", L"planted");
    EXPECT_EQ(0u, RunChild(L"NotFromTheCurrentFolder", L"planted"));
}

}  // namespace
