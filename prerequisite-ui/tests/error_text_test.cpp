// The error text of the user-interface manager: the Faultkit.dll double's description for the error's type with
// the error's parameters and HRESULT filled in, and each way the library can fail.
#include <gtest/gtest.h>
#include <windows.h>

#include "DialogDriver.h"
#include "PoisonedOut.h"
#include "ScratchFiles.h"
#include "PrimwickErrors.h"
#include "Recorders.h"
#include "common/ComObject.h"
#include "common/OutParams.h"
#include "manager/UIManager.h"
#include "threads/UIMTAThreadManager.h"

using namespace primwick_errors;
using namespace prereq_test;

namespace {

// Checks how UIManager turns an error object into the text shown to the user. The fixture starts
// the thread manager with a log recorder, initialises the manager on top of it and then picks up
// the Faultkit.dll module already in the process. Tests pass that module, or a deliberately
// unsuitable one, to GetErrorText together with an error double, and compare the returned text,
// the HRESULT and the logged line. The last test sets up its own objects, because there Initialize
// has to fail.
class ErrorText : public ::testing::Test {
protected:
    void SetUp() override {
        mta = UIMTAThreadManager::Create();
        ASSERT_EQ(S_OK, mta->Initialize(&log));
        manager = MakeComObject<UIManager>();
        ASSERT_EQ(S_OK, manager->Initialize(L"NARV", mta.get(), test_support::ProgramFolder().c_str()));
        // GetModuleHandleW only finds a module that is already loaded, so this must come after the
        // manager's Initialize. It adds no reference, so the handle must not be freed.
        library = ::GetModuleHandleW(L"Faultkit.dll");
        ASSERT_NE(nullptr, library);
    }

    // Destroyed last, after the manager and the thread manager that was given its address.
    LogRecorder log;
    raii::ComPtr<UIMTAThreadManager> mta;
    raii::ComPtr<UIManager> manager;
    HMODULE library = nullptr;
};

}  // namespace

TEST_F(ErrorText, FillsTheDescriptionOfTheErrorsType) {
    // Type 3 shows the code as eight hex digits, type 4 places the parameter inside a word, and
    // type 90 ignores both. Type 94 passes "%s2" as the parameter: it must come out literally, not
    // be taken for a placeholder and filled again. Type 77 gets the same general wording as a
    // missing error object.
    const struct {
        int type;
        HRESULT code;
        const wchar_t* p1;
        const wchar_t* expected;
    } cases[] = {
        {3, static_cast<HRESULT>(0x8A280A12), L"",
         L"This product requires a newer version of Windows. (Error 8A280A12)"},
        {4, static_cast<HRESULT>(0x8A280A13), L"x", L"This product requires the x-bit version of Windows."},
        {90, E_FAIL, L"x", L"A text without placeholders."},
        {94, S_OK, L"%s2", L"[%s2|0]"},
        {77, E_OUTOFMEMORY, L"", L"Setup failed with error 8007000E."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto error = MakeComObject<ErrorDouble>(c.type, c.code, c.p1);
        std::wstring text;
        ASSERT_EQ(S_OK, manager->GetErrorText(error.get(), library, &text));
        EXPECT_EQ(c.expected, text);
    }
}

namespace {

// An error object whose parameters cannot be read, and whose failing getters leave a text behind that must not be
// touched.
class UnreadableParamsError final : public ComObject<UnreadableParamsError, IStandardError, IID_IStandardError> {
public:
    HRESULT STDMETHODCALLTYPE GetType(int* type) override { return GiveOut(type, 6); }
    HRESULT STDMETHODCALLTYPE GetCode(int* code) override { return GiveOut(code, static_cast<int>(E_FAIL)); }
    HRESULT STDMETHODCALLTYPE GetParam1(BSTR* param) override { return Unreadable(param); }
    HRESULT STDMETHODCALLTYPE GetParam2(BSTR* param) override { return Unreadable(param); }
    HRESULT STDMETHODCALLTYPE GetParam3(BSTR* param) override { return Unreadable(param); }

private:
    // The destructor is private so that nobody deletes the object directly; the base needs
    // friendship to end it.
    friend ComObject;
    ~UnreadableParamsError() = default;
    // Fails and still sets the out parameter, so a caller that looks at the pointer without
    // checking the result is caught by the count of poisoned uses.
    static HRESULT Unreadable(BSTR* param) {
        *param = PoisonedText();
        return E_OUTOFMEMORY;
    }
};

}  // namespace

TEST_F(ErrorText, UnreadableParametersLeaveTheirPlaceholdersEmpty) {
    auto error = MakeComObject<UnreadableParamsError>();
    // Clears the count, so that only what GetErrorText does is measured.
    ForgetPoisonedUses();
    std::wstring text;
    ASSERT_EQ(S_OK, manager->GetErrorText(error.get(), library, &text));
    // The two spaces after "with" and the one at the end are where the empty parameters went.
    EXPECT_EQ(L"The file given with  cannot be read: ", text);
    EXPECT_EQ(PoisonedUses(), 0);
}

// A null error object is no failure: the call returns S_OK with a default text and code, and only
// the log tells that the object was missing.
TEST_F(ErrorText, WithoutAnErrorTheDefaultTypeShowsItsOwnCode) {
    std::wstring text;
    ASSERT_EQ(S_OK, manager->GetErrorText(nullptr, library, &text));
    EXPECT_EQ(L"Setup failed with error 8A281036.", text);
    EXPECT_TRUE(log.record.WaitFor(L"E:Error Object is null when handling error. Continuing with default."));
}

TEST_F(ErrorText, EachFailureOfTheLibraryIsReported) {
    const HMODULE noExport = ::LoadLibraryW((test_support::ProgramFolder() + L"\\FaultkitNoExport.dll").c_str());
    ASSERT_NE(nullptr, noExport);
    // The cases follow the steps of a lookup: no module at all, a module without the export, then
    // types 91 to 93, for which the double fails at the size, reports a size of zero, or fails at
    // the text. The null module has no log line to compare.
    const struct {
        HMODULE library;
        int type;
        HRESULT expected;
        const wchar_t* line;
    } cases[] = {
        {nullptr, 0, E_INVALIDARG, nullptr},
        {noExport, 0, E_NO_ERROR_DESCRIPTION_FUNCTION, L"Failed to find GetErrorDescription function"},
        {library, 91, E_INVALIDARG, L"Failed to get error description size from DLL"},
        {library, 92, E_ERROR_DESCRIPTION_EMPTY, L"Retrieved error description size is zero"},
        {library, 93, E_FAIL, L"Failed to get error description from DLL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto error = MakeComObject<ErrorDouble>(c.type, S_OK);
        // A preset value shows that a failed call leaves the caller's string as it was.
        std::wstring text = L"unchanged";
        EXPECT_EQ(c.expected, manager->GetErrorText(error.get(), c.library, &text));
        EXPECT_EQ(L"unchanged", text);
        if (c.line) {
            EXPECT_TRUE(log.record.WaitFor(LogRecorder::WithCode(c.expected, c.line)));
        }
    }
}

// Doesn't use the fixture, whose SetUp requires Initialize to succeed.
TEST(ResourceLibraries, AMissingLibraryFailsInitializeWithTheSystemsError) {
    LogRecorder log;
    auto mta = UIMTAThreadManager::Create();
    ASSERT_EQ(S_OK, mta->Initialize(&log));
    auto manager = MakeComObject<UIManager>();
    const std::wstring folder = test_support::ProgramFolder() + L"\\verbisk";  // holds no Panelkit.dll
    // The system error is 126. It comes back wrapped as an HRESULT, 0x8007007E, while the log
    // message also carries the plain number.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), manager->Initialize(L"NARV", mta.get(), folder.c_str()));
    EXPECT_TRUE(log.record.WaitFor(LogRecorder::WithCode(
        HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
        L"Failed to load the default resource module, " + folder + L"\\Panelkit.dll. Error: 126")));
}
