// Reading string variables and formatting through the engine's two-call protocol; the module information.
#include <gtest/gtest.h>

#include <filesystem>

#include "BundleEngineDouble.h"
#include "ScratchFiles.h"
#include "process/ModuleHandle.h"
#include "SetupErrors.h"
#include "process/AppInfo.h"
#include "process/BundleStrings.h"
#include "process/ModulePath.h"

namespace {

// An engine whose string calls answer as scripted, to reach the protocol's odd corners.
class OddEngine final : public IBootstrapperEngine {
public:
    // These fields script the two calls of the protocol: the first pair answers the size request,
    // the second result and the text answer the call that brings a buffer. The defaults ask for
    // more data but report a size of zero, so a test has to set the count before any text can be
    // delivered.
    HRESULT firstResult = setup_errors::E_MOREDATA_HR;
    // Counted in characters including the terminator: "abc" needs 4.
    DWORD firstCount = 0;
    HRESULT secondResult = S_OK;
    // Only the pointer is kept, so the text must outlive the engine; the tests pass literals.
    const wchar_t* text = L"";
    int calls = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the stack, so the counts are constants and Release never deletes it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Calls that play no part in reading strings refuse with E_NOTIMPL, so code that strays into
    // them gets a failure and not invented data.
    HRESULT STDMETHODCALLTYPE GetPackageCount(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVariableNumeric(LPCWSTR, LONGLONG*) override { return E_NOTIMPL; }
    // Reading a variable and formatting share one scripted answer, which lets the same table test
    // both helpers.
    HRESULT STDMETHODCALLTYPE GetVariableString(LPCWSTR, LPWSTR value, DWORD* count) override {
        return Answer(value, count);
    }
    HRESULT STDMETHODCALLTYPE GetVariableVersion(LPCWSTR, DWORD64*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FormatString(LPCWSTR, LPWSTR out, DWORD* count) override { return Answer(out, count); }
    HRESULT STDMETHODCALLTYPE EscapeString(LPCWSTR, LPWSTR, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EvaluateCondition(LPCWSTR, BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Log(BOOTSTRAPPER_LOG_LEVEL, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SendEmbeddedError(DWORD, LPCWSTR, DWORD, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SendEmbeddedProgress(DWORD, DWORD, int*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUpdate(LPCWSTR, LPCWSTR, DWORD64, BOOTSTRAPPER_UPDATE_HASH_TYPE, BYTE*,
                                        DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetLocalSource(LPCWSTR, LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDownloadSource(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetVariableNumeric(LPCWSTR, LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVariableString(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetVariableVersion(LPCWSTR, DWORD64) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseSplashScreen() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Detect(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Plan(BOOTSTRAPPER_ACTION) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Elevate(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Apply(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Quit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LaunchApprovedExe(HWND, LPCWSTR, LPCWSTR, DWORD) override { return E_NOTIMPL; }

private:
    // A null buffer marks the size request; any other pointer is taken as the call that wants the
    // text.
    HRESULT Answer(LPWSTR buffer, DWORD* count) {
        ++calls;
        if (!buffer) {
            *count = firstCount;
            return firstResult;
        }
        // wcsncpy stops at the first terminator and fills the rest of the buffer with zeros:
        // "ab\0cd" with a count of 6 gives ab and four zeros. A count no larger than the text
        // would leave the buffer unterminated, so rows allow for the terminator. S_FALSE also
        // counts as success here and delivers the text.
        if (SUCCEEDED(secondResult)) wcsncpy(buffer, text, *count);
        return secondResult;
    }
};

}  // namespace

TEST(BundleStrings, ReadsAndFormatsThroughTheEngine) {
    auto engine = MakeComObject<BundleEngineDouble>();
    engine->SetString(L"Folder", L"C:\\Some Folder");
    engine->SetString(L"Empty", L"");
    std::wstring value = L"unchanged";

    EXPECT_EQ(GetStringVariable(engine.get(), L"Folder", &value), S_OK);
    EXPECT_EQ(value, L"C:\\Some Folder");
    // A variable set to an empty text is a success and overwrites the old value, unlike the unset
    // one further down.
    EXPECT_EQ(GetStringVariable(engine.get(), L"Empty", &value), S_OK);
    EXPECT_EQ(value, L"");
    EXPECT_EQ(FormatBundleString(engine.get(), L"[Folder]\\x", &value), S_OK);
    EXPECT_EQ(value, L"C:\\Some Folder\\x");

    // From here on every call fails, and each must leave this text in place.
    value = L"kept";
    EXPECT_EQ(GetStringVariable(engine.get(), L"Unset", &value), setup_errors::E_NOTFOUND_HR);
    EXPECT_EQ(value, L"kept");
    EXPECT_EQ(GetStringVariable(nullptr, L"Folder", &value), E_INVALIDARG);
    EXPECT_EQ(GetStringVariable(engine.get(), nullptr, &value), E_INVALIDARG);
    EXPECT_EQ(FormatBundleString(engine.get(), nullptr, &value), E_INVALIDARG);
    EXPECT_EQ(value, L"kept");
}

// The size call may answer S_OK or more data, but any other failure ends the read with that code.
// Asking for more data with a size of zero becomes E_UNEXPECTED. A success code of the second call
// is handed on unchanged, so S_FALSE arrives as S_FALSE with the text.
TEST(BundleStrings, ProtocolCorners) {
    struct Case {
        const char* name;
        HRESULT firstResult;
        DWORD firstCount;
        HRESULT secondResult;
        const wchar_t* text;
        HRESULT expected;
        // Rows expecting "kept" demand that the output is not touched on failure. In the last row
        // it must be exactly "ab": a string sized from the count of 6 would carry trailing zeros
        // and compare unequal.
        const wchar_t* value;
    };
    const Case cases[] = {
        {"size asked with S_OK", S_OK, 4, S_OK, L"abc", S_OK, L"abc"},
        {"first call fails", E_ACCESSDENIED, 0, S_OK, L"abc", E_ACCESSDENIED, L"kept"},
        {"no size reported", setup_errors::E_MOREDATA_HR, 0, S_OK, L"abc", E_UNEXPECTED, L"kept"},
        {"second call fails", setup_errors::E_MOREDATA_HR, 4, E_FAIL, L"abc", E_FAIL, L"kept"},
        {"second call's own success code", setup_errors::E_MOREDATA_HR, 4, S_FALSE, L"abc", S_FALSE, L"abc"},
        {"text stops at its first terminator", setup_errors::E_MOREDATA_HR, 6, S_OK, L"ab\0cd", S_OK, L"ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row runs twice, once for each helper, with a new engine so that no state carries
        // over.
        for (bool format : {false, true}) {
            OddEngine engine;
            engine.firstResult = c.firstResult;
            engine.firstCount = c.firstCount;
            engine.secondResult = c.secondResult;
            engine.text = c.text;
            std::wstring value = L"kept";
            const HRESULT hr =
                format ? FormatBundleString(&engine, L"[X]", &value) : GetStringVariable(&engine, L"X", &value);
            EXPECT_EQ(hr, c.expected);
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(AppInfo, KnowsItsModuleAndFolderWithoutTrailingBackslash) {
    auto info = MakeComObject<AppInfo>();
    ASSERT_EQ(info->Initialize(), S_OK);

    // The expected folder is worked out independently from the process's own path. It goes through
    // GetLongPathNameW because a program started by a short 8.3 path would otherwise give a
    // different spelling of the same folder.
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring expected(path);
    // Cutting at the last backslash removes the separator too: C:\a\b.exe becomes C:\a.
    expected.resize(expected.find_last_of(L'\\'));
    wchar_t longPath[MAX_PATH] = {};
    ::GetLongPathNameW(expected.c_str(), longPath, MAX_PATH);

    std::wstring folder;
    info->GetModuleFolder(&folder);
    EXPECT_EQ(folder, longPath);
    EXPECT_NE(folder.back(), L'\\');
    EXPECT_EQ(info->GetModule(), nullptr);  // no library entry point in a test program: the process's module

    raii::ComPtr<IAppInfo> asInterface;
    EXPECT_EQ(info->QueryInterface(IID_IAppInfo, asInterface.put_void()), S_OK);
}

// A module in a folder deeper than MAX_PATH: its folder comes back whole, where a MAX_PATH buffer would cut it.
TEST(AppInfo, FolderDeeperThanMaxPathIsNotCut) {
    namespace fs = std::filesystem;
    // The first parent_path drops the program's file name, the second its folder, which leads to
    // the neighbouring test-doubles folder.
    const fs::path source = fs::path(GetModuleFilePath(nullptr)).parent_path().parent_path() / L"test-doubles" /
                            L"verbisk" / L"Verbisk.dll";
    ASSERT_TRUE(fs::exists(source));
    const test_support::ScratchFolder scratch;
    const std::wstring folder = scratch.LongFolder();
    ASSERT_TRUE(fs::is_directory(folder));
    const std::wstring dll = folder + L"\\Verbisk.dll";
    ASSERT_TRUE(::CopyFileW(source.c_str(), dll.c_str(), FALSE));

    {
        // The inner block ends before the scratch folder goes out of scope, so the DLL is unloaded
        // first; Windows does not delete the file of a loaded module. The altered search path flag
        // calls for an absolute path, which dll is.
        raii::Library module{::LoadLibraryExW(dll.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)};
        ASSERT_TRUE(module);
        SetModuleHandleValue(module.get());  // as the library's entry point would
        auto info = MakeComObject<AppInfo>();
        const HRESULT hr = info->Initialize();
        // The handle is shared by the whole process. It is reset before the result is asserted,
        // because a failed assertion leaves the test at once and later tests would find a handle
        // to an unloaded module.
        SetModuleHandleValue(nullptr);
        ASSERT_EQ(hr, S_OK);
        std::wstring got;
        info->GetModuleFolder(&got);
        const auto plain = [](std::wstring p) { return p.rfind(L"\\\\?\\", 0) == 0 ? p.substr(4) : p; };
        EXPECT_GT(got.size(), static_cast<size_t>(MAX_PATH));
        EXPECT_EQ(plain(got), plain(folder));
    }
}
