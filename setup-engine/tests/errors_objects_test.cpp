// StandardError, CurrentErrorInfo and the two ways sites make an error current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingLogger.h"
#include "SetupErrors.h"
#include "common/Raii.h"
#include "errors/CurrentErrorInfo.h"
#include "errors/ErrorSites.h"
#include "errors/StandardError.h"

namespace {

using raii::ComPtr;
namespace type = standard_error_type;

using test_support::RecordingLogger;

std::wstring Param(HRESULT (STDMETHODCALLTYPE IStandardError::*get)(BSTR*), IStandardError* error) {
    raii::Bstr text;
    EXPECT_EQ(S_OK, (error->*get)(text.put()));
    EXPECT_NE(nullptr, text.get());
    return text.get() ? std::wstring(text.get(), SysStringLen(text.get())) : std::wstring();
}

struct Seen {
    int type;
    HRESULT code;
    std::wstring param1, param2, param3;
};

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

ComPtr<IStandardError> Current() {
    ComPtr<IStandardError> error;
    EXPECT_EQ(S_OK, CurrentErrorInfo::Instance()->GetError(error.put()));
    return error;
}

int CurrentType() {
    auto error = Current();
    int t = -1;
    if (error) error->GetType(&t);
    return t;
}

// The current error lives for the whole test program: each test starts from a known one.
void MakeCurrent(int t, HRESULT code) {
    StandardError* error = nullptr;
    ASSERT_EQ(S_OK, StandardError::Create(t, code, nullptr, nullptr, &error));
    ASSERT_EQ(S_OK, CurrentErrorInfo::Instance()->SetError(error));
    error->Release();
}

// First in this program: the holder has never held an error yet.
TEST(FreshHolderTest, NoErrorAtFirstAndAKeepingSiteStores) {
    ASSERT_NE(nullptr, CurrentErrorInfo::Instance());
    EXPECT_FALSE(Current());
    RecordingLogger log;
    const ErrorSiteTexts texts{nullptr, nullptr, L"Current Error Object already set. Skip setting x", nullptr};
    EXPECT_EQ(ErrorSiteResult::Stored,
              KeepOrSetCurrentError(&log, texts, type::kPackageExecute, 0x80070643, L"CorePackage"));
    const Seen seen = Read(Current().get());
    EXPECT_EQ(type::kPackageExecute, seen.type);
    EXPECT_EQ(static_cast<HRESULT>(0x80070643), seen.code);
    EXPECT_EQ(L"CorePackage", seen.param1);
    EXPECT_TRUE(log.lines.empty());
}

TEST(StandardErrorTest, StartsEmptyAndAnswersOnlyItsInterfaces) {
    StandardError* raw = nullptr;
    ASSERT_EQ(S_OK, StandardError::Create(&raw));
    auto error = ComPtr<IStandardError>::Attach(raw);
    const Seen seen = Read(error.get());
    EXPECT_EQ(0, seen.type);
    EXPECT_EQ(0, seen.code);
    EXPECT_EQ(L"", seen.param1);

    ComPtr<IUnknown> unknown;
    EXPECT_EQ(S_OK, error->QueryInterface(IID_IUnknown, unknown.put_void()));
    ComPtr<IStandardError> again;
    EXPECT_EQ(S_OK, unknown->QueryInterface(IID_IStandardError, again.put_void()));
    EXPECT_EQ(error.get(), again.get());
    ComPtr<IStandardLogging> other;
    EXPECT_EQ(E_NOINTERFACE, error->QueryInterface(IID_IStandardLogging, other.put_void()));
    EXPECT_EQ(nullptr, other.get());
}

TEST(StandardErrorTest, GettersRejectNullOutPointers) {
    StandardError* raw = nullptr;
    ASSERT_EQ(S_OK, StandardError::Create(&raw));
    auto error = ComPtr<IStandardError>::Attach(raw);
    EXPECT_EQ(E_INVALIDARG, error->GetType(nullptr));
    EXPECT_EQ(E_INVALIDARG, error->GetCode(nullptr));
    EXPECT_EQ(E_INVALIDARG, error->GetParam1(nullptr));
    EXPECT_EQ(E_INVALIDARG, error->GetParam2(nullptr));
    EXPECT_EQ(E_INVALIDARG, error->GetParam3(nullptr));
}

// Every type the engine creates, as its sites fill it; param3 is always empty.
TEST(StandardErrorTest, EveryTypeCarriesItsCodeAndParameters) {
    struct Case {
        int type;
        HRESULT code;
        const wchar_t* p1;
        const wchar_t* p2;
    };
    const Case cases[] = {
        {type::kByHResult, static_cast<HRESULT>(0x8A280D00), nullptr, nullptr},
        {type::kRestartRequired, static_cast<HRESULT>(0x8007015E), nullptr, nullptr},
        {type::kRequiredOS, static_cast<HRESULT>(0x8A280A12), nullptr, nullptr},
        {type::kRequiredPlatform, static_cast<HRESULT>(0x8A280A13), L"64", nullptr},
        {type::kOptionValueMissing, static_cast<HRESULT>(0x8A280A04), L"Layout", nullptr},
        {type::kReplaceSettingsAccess, static_cast<HRESULT>(0x8A280A10), L"ReplaceSettings", L"C:\\x\\Settings.ini"},
        {type::kSettingsKeyMissing, static_cast<HRESULT>(0x8A280A0F), L"ComponentId", L"Core"},
        {type::kSettingsValueInvalid, static_cast<HRESULT>(0x8A280A14), L"ReqPlatform", L"configuration"},
        {type::kSettingsSectionMissing, static_cast<HRESULT>(0x8A280A0D), L"Core", nullptr},
        {type::kPackageDownload, static_cast<HRESULT>(0x80070002), L"CorePackage", nullptr},
        {type::kPackageCopy, static_cast<HRESULT>(0x80070005), L"CorePackage", L"\\\\server\\share"},
        {type::kPackageVerify, static_cast<HRESULT>(0x80091007), L"CorePackage", L"https://example.test/p"},
        {type::kPackageExecute, static_cast<HRESULT>(0x80070643), L"CorePackage", nullptr},
        {type::kNewerVersionInstalled, static_cast<HRESULT>(0x8A280A19), nullptr, nullptr},
        {type::kRepairNotInstalled, static_cast<HRESULT>(0x8A280A21), nullptr, nullptr},
        {type::kIncompatibleLanguages, static_cast<HRESULT>(0x8A280A25), L"enu, deu", nullptr},
        {type::kUnsupportedLanguages, static_cast<HRESULT>(0x8A280A30), L"xyz", nullptr},
        {type::kLanguageOptionInvalid, static_cast<HRESULT>(0x8A280A35), L"InstallerUILanguage", nullptr},
        {type::kSavedLanguagesMissing, static_cast<HRESULT>(0x8A280A33), nullptr, nullptr},
        {type::kInstallerLanguageInvalid, static_cast<HRESULT>(0x8A280A36), nullptr, nullptr},
        {type::kExampleSettingsCopy, static_cast<HRESULT>(0x8A280A40), nullptr, nullptr},
        {type::kSeveralSetupLanguages, static_cast<HRESULT>(0x8A280A41), nullptr, nullptr},
        {type::kVerifySetupMessage, 0, L"Close the product before you go on.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The setters, as a site uses them.
        StandardError* raw = nullptr;
        ASSERT_EQ(S_OK, StandardError::Create(&raw));
        auto error = ComPtr<IStandardError>::Attach(raw);
        raw->SetType(c.type);
        raw->SetCode(c.code);
        raw->SetParam1(c.p1);
        raw->SetParam2(c.p2);
        const Seen seen = Read(error.get());
        EXPECT_EQ(c.type, seen.type);
        EXPECT_EQ(c.code, seen.code);
        EXPECT_EQ(c.p1 ? c.p1 : L"", seen.param1);
        EXPECT_EQ(c.p2 ? c.p2 : L"", seen.param2);
        EXPECT_EQ(L"", seen.param3);
    }
}

TEST(StandardErrorTest, HResultSelectsItsTypeOrTypeZero) {
    struct Case {
        HRESULT hr;
        int type;
    };
    const Case cases[] = {
        {static_cast<HRESULT>(0x8007015E), type::kRestartRequired},
        {static_cast<HRESULT>(0x8A280A19), type::kNewerVersionInstalled},
        {static_cast<HRESULT>(0x8A280A33), type::kSavedLanguagesMissing},
        {static_cast<HRESULT>(0x8A280A36), type::kInstallerLanguageInvalid},
        {static_cast<HRESULT>(0x8A280A40), type::kExampleSettingsCopy},
        {static_cast<HRESULT>(0x8A280A41), type::kSeveralSetupLanguages},
        {static_cast<HRESULT>(0x80004005), type::kByHResult},
        {static_cast<HRESULT>(0x8A280D00), type::kByHResult},
        {static_cast<HRESULT>(0x8A280D01), type::kByHResult},
        // Codes of types that only their own sites create are not chosen by HRESULT.
        {static_cast<HRESULT>(0x8A280A12), type::kByHResult},
        {static_cast<HRESULT>(0x8A280A21), type::kByHResult},
        {S_OK, type::kByHResult},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned long>(c.hr));
        StandardError* raw = nullptr;
        ASSERT_EQ(S_OK, StandardError::CreateForHResult(c.hr, &raw));
        auto error = ComPtr<IStandardError>::Attach(raw);
        const Seen seen = Read(error.get());
        EXPECT_EQ(c.type, seen.type);
        EXPECT_EQ(c.hr, seen.code);
        EXPECT_EQ(L"", seen.param1);
        EXPECT_NE(1, seen.type);
        EXPECT_NE(17, seen.type);
    }
}

TEST(CurrentErrorInfoTest, HolderIsOnePerLibraryAndSetKeepsAReference) {
    CurrentErrorInfo* holder = CurrentErrorInfo::Instance();
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(holder, CurrentErrorInfo::Instance());

    StandardError* raw = nullptr;
    ASSERT_EQ(S_OK, StandardError::Create(type::kRequiredOS, 0x8A280A12, nullptr, nullptr, &raw));
    EXPECT_EQ(S_OK, holder->SetError(raw));
    EXPECT_EQ(2u, raw->AddRef() - 1);  // the creator's and the holder's
    raw->Release();
    raw->Release();  // the creator's own: the holder keeps it alive

    auto current = Current();
    ASSERT_TRUE(current);
    EXPECT_EQ(type::kRequiredOS, Read(current.get()).type);

    // Null changes nothing.
    EXPECT_EQ(E_INVALIDARG, holder->SetError(nullptr));
    EXPECT_EQ(type::kRequiredOS, CurrentType());
    EXPECT_EQ(E_INVALIDARG, holder->GetError(nullptr));
}

TEST(CurrentErrorInfoTest, ReplacingDropsThePreviousError) {
    StandardError* first = nullptr;
    ASSERT_EQ(S_OK, StandardError::Create(&first));
    first->AddRef();  // ours, to watch the count
    ASSERT_EQ(S_OK, CurrentErrorInfo::Instance()->SetError(first));
    first->Release();  // the creator's
    MakeCurrent(type::kRepairNotInstalled, 0x8A280A21);
    EXPECT_EQ(0u, first->Release());  // the holder let go: ours was the last reference
    EXPECT_EQ(type::kRepairNotInstalled, CurrentType());
}

// The keep and replace rules, in the order a run meets them.
TEST(ErrorSitesTest, KeepingSitesKeepAndReplacingSitesReplace) {
    RecordingLogger log;
    const ErrorSiteTexts unsupported{
        L"Failed to retrieve Current Error Info instance for unsupported language error.",
        L"Failed to create instance of StandardError for unsupported selected language error.",
        L"Current Error Object already set. Skip setting unsupported language object", nullptr};
    const ErrorSiteTexts download{nullptr, L"Failed to create instance of StandardError for Component Download error.",
                                  nullptr, nullptr};
    const ErrorSiteTexts section{L"Failed to retrieve Current Error Info instance for missing section error",
                                 L"Failed to create instance of StandardError for missing section error", nullptr,
                                 nullptr};

    MakeCurrent(type::kRequiredOS, 0x8A280A12);
    // A keeping site with an error already current: kept, one line with the new code.
    EXPECT_EQ(ErrorSiteResult::Kept,
              KeepOrSetCurrentError(&log, unsupported, type::kUnsupportedLanguages, 0x8A280A30, L"xyz"));
    EXPECT_EQ(type::kRequiredOS, CurrentType());
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_TRUE(log.HasWithCode(L"Current Error Object already set. Skip setting unsupported language object",
                                static_cast<HRESULT>(0x8A280A30)));

    // A replacing site always stores.
    EXPECT_EQ(ErrorSiteResult::Stored,
              ReplaceCurrentError(&log, section, type::kUnsupportedLanguages, 0x8A280A30, L"xyz"));
    const Seen language = Read(Current().get());
    EXPECT_EQ(type::kUnsupportedLanguages, language.type);
    EXPECT_EQ(L"xyz", language.param1);

    // A later download failure keeps the language error, without a line of its own.
    EXPECT_EQ(ErrorSiteResult::Kept,
              KeepOrSetCurrentError(&log, download, type::kPackageDownload, 0x80070002, L"CorePackage"));
    EXPECT_EQ(type::kUnsupportedLanguages, CurrentType());
    EXPECT_EQ(1u, log.lines.size());

    // A later Settings-file error replaces it.
    EXPECT_EQ(ErrorSiteResult::Stored,
              ReplaceCurrentError(&log, section, type::kSettingsSectionMissing, 0x8A280A0D, L"Core"));
    const Seen settings = Read(Current().get());
    EXPECT_EQ(type::kSettingsSectionMissing, settings.type);
    EXPECT_EQ(static_cast<HRESULT>(0x8A280A0D), settings.code);
    EXPECT_EQ(L"Core", settings.param1);
    EXPECT_EQ(L"", settings.param2);
    EXPECT_EQ(1u, log.lines.size());
}

}  // namespace
