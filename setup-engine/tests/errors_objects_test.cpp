// StandardError, CurrentErrorInfo and the two ways sites make an error current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogRecorder.h"
#include "SetupErrors.h"
#include "common/Raii.h"
#include "config/ConfigErrorReport.h"
#include "errors/CurrentErrorInfo.h"
#include "errors/ErrorSites.h"
#include "errors/StandardError.h"

namespace {

using raii::ComPtr;

using test_support::LogRecorder;

// Takes the getter as a member pointer so one routine reads all three texts. STDMETHODCALLTYPE
// must stay in the pointer type, because the calling convention is part of it on 32-bit builds.
// The length comes from SysStringLen rather than a terminator search, so an embedded null would
// show up in a comparison. A null BSTR is recorded as a failure and then read as empty, so the
// test goes on instead of crashing.
std::wstring Param(HRESULT (STDMETHODCALLTYPE IStandardError::*get)(BSTR*), IStandardError* error) {
    raii::Bstr text;
    EXPECT_EQ(S_OK, (error->*get)(text.put()));
    EXPECT_NE(nullptr, text.get());
    return text.get() ? std::wstring(text.get(), SysStringLen(text.get())) : std::wstring();
}

// A copy by value: it stays usable after the error object it was read from has been released.
struct Seen {
    int type;
    HRESULT code;
    std::wstring param1, param2, param3;
};

// The pointer must not be null, since it is used unchecked; tests assert on their object first.
// GetCode fills an int while Seen keeps an HRESULT, hence the local and the cast. A failing getter
// leaves its zero in place and is reported by the EXPECT.
Seen Read(IStandardError* error) {
    Seen seen{};
    int code = 0;
    EXPECT_EQ(S_OK, error->GetType(&seen.type));
    EXPECT_EQ(S_OK, error->GetCode(&code));
    seen.code = static_cast<HRESULT>(code);
    seen.param1 = Param(&IStandardError::GetParam1, error);
    seen.param2 = Param(&IStandardError::GetParam2, error);
    seen.param3 = Param(&IStandardError::GetParam3, error);
    return seen;
}

// Having no current error counts as success: the call still has to return S_OK, and the caller
// tells the two cases apart by whether the returned pointer is null.
ComPtr<IStandardError> Current() {
    ComPtr<IStandardError> error;
    EXPECT_EQ(S_OK, CurrentErrorInfo::Instance()->GetError(error.put()));
    return error;
}

// Gives -1 when no error is current. Zero would not do for that, because it is a type an error can
// really have.
int CurrentType() {
    auto error = Current();
    int t = -1;
    if (error) error->GetType(&t);
    return t;
}

// The current error lives for the whole test program: each test starts from a known one.
void MakeCurrent(StandardErrorType t, HRESULT code) {
    // This local drops the creator's reference on return, so from then on the holder's own
    // reference keeps the error alive. The ASSERT macros need a void function, and a failure here
    // leaves only this helper, not the calling test.
    const auto error = StandardError::Create(t, code, nullptr, nullptr);
    ASSERT_TRUE(error);
    ASSERT_EQ(S_OK, CurrentErrorInfo::Instance()->SetError(error.get()));
}

// First in this program: the holder has never held an error yet.
TEST(FreshHolderTest, NoErrorAtFirstAndAKeepingSiteStores) {
    // This state cannot be brought back later through SetError, which refuses null, so the test
    // depends on running before anything else in the process sets an error.
    ASSERT_NE(nullptr, CurrentErrorInfo::Instance());
    EXPECT_FALSE(Current());
    LogRecorder log;
    // The texts go by position: no holder, no object created, error already set. Only the third is
    // given, so a site that wrongly believed an error was current would leave a line in the log
    // and fail the last check.
    const ErrorSiteTexts texts{nullptr, nullptr, L"Current Error Object already set. Skip setting x", nullptr};
    EXPECT_EQ(ErrorSiteResult::Stored,
              KeepOrSetCurrentError(&log, texts, ERROR_TYPE_PACKAGE_EXECUTE, 0x80070643, L"CorePackage"));
    // The temporary from Current() lives until the end of the full expression, so the raw pointer
    // stays valid for the whole of Read, and the copied result outlives it.
    const Seen seen = Read(Current().get());
    EXPECT_EQ(ERROR_TYPE_PACKAGE_EXECUTE, seen.type);
    EXPECT_EQ(static_cast<HRESULT>(0x80070643), seen.code);
    EXPECT_EQ(L"CorePackage", seen.param1);
    EXPECT_TRUE(log.record.Lines().empty());
}

TEST(StandardErrorTest, StartsEmptyAndAnswersOnlyItsInterfaces) {
    const auto error = MakeComObject<StandardError>();
    ASSERT_TRUE(error);
    const Seen seen = Read(error.get());
    EXPECT_EQ(0, seen.type);
    EXPECT_EQ(0, seen.code);
    EXPECT_EQ(L"", seen.param1);

    ComPtr<IUnknown> unknown;
    EXPECT_EQ(S_OK, error->QueryInterface(IID_IUnknown, unknown.put_void()));
    ComPtr<IStandardError> again;
    // Goes out through IUnknown and back again, which must lead to the very same object and not to
    // a second one.
    EXPECT_EQ(S_OK, unknown->QueryInterface(IID_IStandardError, again.put_void()));
    EXPECT_EQ(error.get(), again.get());
    ComPtr<IStandardLogging> other;
    // An interface the object does not implement must be refused with the out pointer left null,
    // so that a caller holding only that pointer has nothing to release.
    EXPECT_EQ(E_NOINTERFACE, error->QueryInterface(IID_IStandardLogging, other.put_void()));
    EXPECT_EQ(nullptr, other.get());
}

// Each getter has to check its out pointer by itself; one that wrote through it unchecked would
// crash here instead of returning a code.
TEST(StandardErrorTest, GettersRejectNullOutPointers) {
    const auto error = MakeComObject<StandardError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(E_INVALIDARG, error->GetType(nullptr));
    EXPECT_EQ(E_INVALIDARG, error->GetCode(nullptr));
    EXPECT_EQ(E_INVALIDARG, error->GetParam1(nullptr));
    EXPECT_EQ(E_INVALIDARG, error->GetParam2(nullptr));
    EXPECT_EQ(E_INVALIDARG, error->GetParam3(nullptr));
}

// Filled in one step, as every site does: missing texts read as empty ones, and the third text is always empty.
TEST(StandardErrorTest, OneStepCreationCarriesTypeCodeAndTexts) {
    // The literal is above 0x7FFFFFFF and therefore unsigned, hence the cast to the signed
    // HRESULT. The accented letter in the path would be damaged by a detour through a narrow code
    // page, so comparing it shows that the text stays wide all the way.
    auto error = StandardError::Create(ERROR_TYPE_REPLACE_SETTINGS_ACCESS, static_cast<HRESULT>(0x8A280A10),
                                       L"ReplaceSettings", L"C:\\x\\Settings \u00e9.ini");
    ASSERT_TRUE(error);
    const Seen full = Read(error.get());
    EXPECT_EQ(ERROR_TYPE_REPLACE_SETTINGS_ACCESS, full.type);
    EXPECT_EQ(static_cast<HRESULT>(0x8A280A10), full.code);
    EXPECT_EQ(L"ReplaceSettings", full.param1);
    EXPECT_EQ(L"C:\\x\\Settings \u00e9.ini", full.param2);
    EXPECT_EQ(L"", full.param3);

    // The assignment lets go of the first object, which is fine because its values were already
    // copied into full. A code of 0 does not disturb the type: the two are carried independently.
    error = StandardError::Create(ERROR_TYPE_VERIFY_SETUP_MESSAGE, 0, nullptr, nullptr);
    ASSERT_TRUE(error);
    const Seen empty = Read(error.get());
    EXPECT_EQ(ERROR_TYPE_VERIFY_SETUP_MESSAGE, empty.type);
    EXPECT_EQ(L"", empty.param1);
    EXPECT_EQ(L"", empty.param2);
}

// The readers' own site: a configuration error replaces whatever error is current, and the user interface sees
// the reader's type, code and texts.
TEST(ErrorSiteTest, TheReadersSiteReplacesTheCurrentErrorWithItsOwn) {
    // The starting error differs from the reported one in type and code, so values left over from
    // it could not pass the checks below.
    MakeCurrent(ERROR_TYPE_PACKAGE_EXECUTE, 0x80070643);
    LogRecorder log;
    config::ReportCurrentError(&log, L"Settings File missing key", ERROR_TYPE_SETTINGS_KEY_MISSING,
                               static_cast<HRESULT>(0x8A280A0F), L"ComponentId", L"Core");
    const Seen seen = Read(Current().get());
    EXPECT_EQ(ERROR_TYPE_SETTINGS_KEY_MISSING, seen.type);
    EXPECT_EQ(static_cast<HRESULT>(0x8A280A0F), seen.code);
    EXPECT_EQ(L"ComponentId", seen.param1);
    EXPECT_EQ(L"Core", seen.param2);
    EXPECT_TRUE(log.record.Lines().empty());  // the fallback lines are for a missing holder or object only
}

TEST(StandardErrorTest, HResultSelectsItsTypeOrTypeZero) {
    struct Case {
        HRESULT hr;
        int type;
    };
    // The first six codes have a type of their own. The others must give type zero: a general
    // failure, two codes close to the mapped ones, two codes that other tests here pass along with
    // an explicit type, and success. So a code's range decides nothing; for example 0x8A280A19 is
    // mapped while 0x8A280D00 is not.
    const Case cases[] = {
        {static_cast<HRESULT>(0x8007015E), ERROR_TYPE_RESTART_REQUIRED},
        {static_cast<HRESULT>(0x8A280A19), ERROR_TYPE_NEWER_VERSION_INSTALLED},
        {static_cast<HRESULT>(0x8A280A33), ERROR_TYPE_SAVED_LANGUAGES_MISSING},
        {static_cast<HRESULT>(0x8A280A36), ERROR_TYPE_INSTALLER_LANGUAGE_INVALID},
        {static_cast<HRESULT>(0x8A280A40), ERROR_TYPE_EXAMPLE_SETTINGS_COPY},
        {static_cast<HRESULT>(0x8A280A41), ERROR_TYPE_SEVERAL_SETUP_LANGUAGES},
        {static_cast<HRESULT>(0x80004005), ERROR_TYPE_BY_HRESULT},
        {static_cast<HRESULT>(0x8A280D00), ERROR_TYPE_BY_HRESULT},
        {static_cast<HRESULT>(0x8A280D01), ERROR_TYPE_BY_HRESULT},
        // Codes of types that only their own sites create are not chosen by HRESULT.
        {static_cast<HRESULT>(0x8A280A12), ERROR_TYPE_BY_HRESULT},
        {static_cast<HRESULT>(0x8A280A21), ERROR_TYPE_BY_HRESULT},
        {S_OK, ERROR_TYPE_BY_HRESULT},
    };
    for (const auto& c : cases) {
        // Names the failing row by its code, printed as an unsigned decimal: 0x80004005 appears as
        // 2147500037.
        SCOPED_TRACE(static_cast<unsigned long>(c.hr));
        const auto error = StandardError::CreateForHResult(c.hr);
        ASSERT_TRUE(error);
        const Seen seen = Read(error.get());
        EXPECT_EQ(c.type, seen.type);
        // The code is kept even when no type was found for it, so nothing is lost by falling back
        // to type zero.
        EXPECT_EQ(c.hr, seen.code);
        EXPECT_EQ(L"", seen.param1);
        // Checked as plain numbers, apart from the table, so neither type can slip in through a
        // wrong expectation in a row.
        EXPECT_NE(1, seen.type);
        EXPECT_NE(17, seen.type);
    }
}

TEST(CurrentErrorInfoTest, HolderIsOnePerLibraryAndSetKeepsAReference) {
    CurrentErrorInfo* holder = CurrentErrorInfo::Instance();
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(holder, CurrentErrorInfo::Instance());

    // Detach turns the smart pointer's reference into one the test must release by hand, which
    // makes the counts below exact.
    IStandardError* raw = StandardError::Create(ERROR_TYPE_REQUIRED_OS, 0x8A280A12, nullptr, nullptr).Detach();
    ASSERT_NE(nullptr, raw);
    EXPECT_EQ(S_OK, holder->SetError(raw));
    // Creation gives 1 and SetError makes it 2; AddRef then returns 3, and taking away the probe's
    // own leaves 2. The two releases below bring the count to 1, the holder's.
    EXPECT_EQ(2u, raw->AddRef() - 1);  // the creator's and the holder's
    raw->Release();
    raw->Release();  // the creator's own: the holder keeps it alive

    auto current = Current();
    ASSERT_TRUE(current);
    EXPECT_EQ(ERROR_TYPE_REQUIRED_OS, Read(current.get()).type);

    // Null changes nothing.
    EXPECT_EQ(E_INVALIDARG, holder->SetError(nullptr));
    // A refused SetError must not clear the holder on its way out: the earlier error is still the
    // current one.
    EXPECT_EQ(ERROR_TYPE_REQUIRED_OS, CurrentType());
    EXPECT_EQ(E_INVALIDARG, holder->GetError(nullptr));
}

TEST(CurrentErrorInfoTest, ReplacingDropsThePreviousError) {
    // The count runs like this: 1 from creation, 2 with the watching reference, 3 once the holder
    // has it, 2 after the creator's release, and 1 when the holder moves on to another error. The
    // final Release therefore returns 0; a reference leaked by the holder would make it 1.
    StandardError* first = MakeComObject<StandardError>().Detach();
    ASSERT_NE(nullptr, first);
    first->AddRef();  // ours, to watch the count
    ASSERT_EQ(S_OK, CurrentErrorInfo::Instance()->SetError(first));
    first->Release();  // the creator's
    MakeCurrent(ERROR_TYPE_REPAIR_NOT_INSTALLED, 0x8A280A21);
    EXPECT_EQ(0u, first->Release());  // the holder let go: ours was the last reference
    EXPECT_EQ(ERROR_TYPE_REPAIR_NOT_INSTALLED, CurrentType());
}

// The keep and replace rules, in the order a run meets them.
TEST(ErrorSitesTest, KeepingSitesKeepAndReplacingSitesReplace) {
    // One recorder serves the whole sequence, so a count that stays at 1 proves that each later
    // step was silent.
    LogRecorder log;
    const ErrorSiteTexts unsupported{
        L"Failed to retrieve Current Error Info instance for unsupported language error.",
        L"Failed to create instance of StandardError for unsupported selected language error.",
        L"Current Error Object already set. Skip setting unsupported language object", nullptr};
    // With no text for the already-set case, a site keeps the current error without logging; the
    // download step below relies on this.
    const ErrorSiteTexts download{nullptr, L"Failed to create instance of StandardError for Component Download error.",
                                  nullptr, nullptr};
    const ErrorSiteTexts section{L"Failed to retrieve Current Error Info instance for missing section error",
                                 L"Failed to create instance of StandardError for missing section error", nullptr,
                                 nullptr};

    MakeCurrent(ERROR_TYPE_REQUIRED_OS, 0x8A280A12);
    // A keeping site with an error already current: kept, one line with the new code.
    EXPECT_EQ(ErrorSiteResult::Kept,
              KeepOrSetCurrentError(&log, unsupported, ERROR_TYPE_UNSUPPORTED_LANGUAGES, 0x8A280A30, L"xyz"));
    EXPECT_EQ(ERROR_TYPE_REQUIRED_OS, CurrentType());
    ASSERT_EQ(1u, log.record.Lines().size());
    EXPECT_TRUE(log.HasWithCode(L"Current Error Object already set. Skip setting unsupported language object",
                                static_cast<HRESULT>(0x8A280A30)));

    // A replacing site always stores.
    EXPECT_EQ(ErrorSiteResult::Stored,
              ReplaceCurrentError(&log, section, ERROR_TYPE_UNSUPPORTED_LANGUAGES, 0x8A280A30, L"xyz"));
    // The replacing call repeats the refused one with the same type, code and text, so the choice
    // of function alone decides between Kept and Stored.
    const Seen language = Read(Current().get());
    EXPECT_EQ(ERROR_TYPE_UNSUPPORTED_LANGUAGES, language.type);
    EXPECT_EQ(L"xyz", language.param1);

    // A later download failure keeps the language error, without a line of its own.
    EXPECT_EQ(ErrorSiteResult::Kept,
              KeepOrSetCurrentError(&log, download, ERROR_TYPE_PACKAGE_DOWNLOAD, 0x80070002, L"CorePackage"));
    EXPECT_EQ(ERROR_TYPE_UNSUPPORTED_LANGUAGES, CurrentType());
    EXPECT_EQ(1u, log.record.Lines().size());

    // A later Settings-file error replaces it.
    EXPECT_EQ(ErrorSiteResult::Stored,
              ReplaceCurrentError(&log, section, ERROR_TYPE_SETTINGS_SECTION_MISSING, 0x8A280A0D, L"Core"));
    const Seen settings = Read(Current().get());
    EXPECT_EQ(ERROR_TYPE_SETTINGS_SECTION_MISSING, settings.type);
    EXPECT_EQ(static_cast<HRESULT>(0x8A280A0D), settings.code);
    EXPECT_EQ(L"Core", settings.param1);
    // A replacement is a whole new object: a text the site did not pass reads as empty and is not
    // carried over from the error before.
    EXPECT_EQ(L"", settings.param2);
    EXPECT_EQ(1u, log.record.Lines().size());
}

}  // namespace
