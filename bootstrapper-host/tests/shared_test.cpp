// The helpers Primwick shares with the host: language to locale, right to left, the library's locale, the
// user-interface language from the bundle's variables, and the follower's side of the splash protocol.
#include <gtest/gtest.h>

#include <thread>

#include "BundleEngineDouble.h"
#include "common/ComObject.h"
#include "LanguageVariables.h"
#include "LibraryLocale.h"
#include "LocaleNames.h"
#include "SplashHandOver.h"
#include "common/Raii.h"

namespace {

constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);

std::wstring AbbreviationOf(const std::wstring& localeName) {
    wchar_t abbreviation[16] = {};
    GetLocaleInfoEx(localeName.c_str(), LOCALE_SABBREVLANGNAME, abbreviation, 16);
    std::wstring lower = abbreviation;
    for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
    return lower;
}

TEST(LocaleNamesTest, AbbreviationsFindALocaleOfThatLanguage) {
    struct Case {
        const wchar_t* abbreviation;
        HRESULT expected;
    };
    const Case cases[] = {{L"enu", S_OK}, {L"DEU", S_OK},   {L"fra", S_OK}, {L"ara", S_OK},
                          {L"heb", S_OK}, {L"xyz", E_FAIL}, {L"", E_FAIL},  {L"en", E_FAIL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.abbreviation);
        std::wstring name = L"unchanged";
        EXPECT_EQ(c.expected, LanguageAbbreviationToLocaleName(c.abbreviation, &name));
        if (c.expected == S_OK) {
            std::wstring lower = c.abbreviation;
            for (auto& ch : lower) ch = static_cast<wchar_t>(towlower(ch));
            EXPECT_EQ(lower, AbbreviationOf(name)) << name;
        } else {
            EXPECT_EQ(L"unchanged", name);
        }
    }
    std::wstring name;
    EXPECT_EQ(E_INVALIDARG, LanguageAbbreviationToLocaleName(nullptr, &name));
}

TEST(LocaleNamesTest, RightToLeftLocales) {
    struct Case {
        const wchar_t* locale;
        bool rightToLeft;
    };
    const Case cases[] = {{L"ar-SA", true}, {L"he-IL", true}, {L"en-US", false}, {L"de-DE", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        bool rightToLeft = !c.rightToLeft;
        EXPECT_EQ(S_OK, IsLocaleRightToLeft(c.locale, &rightToLeft));
        EXPECT_EQ(c.rightToLeft, rightToLeft);
    }
    // Through the table, as the host asks about a language.
    std::wstring arabic;
    ASSERT_EQ(S_OK, LanguageAbbreviationToLocaleName(L"ara", &arabic));
    bool rightToLeft = false;
    EXPECT_EQ(S_OK, IsLocaleRightToLeft(arabic.c_str(), &rightToLeft));
    EXPECT_TRUE(rightToLeft);
    // The user's default locale of the test prefix reads left to right; an unknown name fails and says false.
    EXPECT_EQ(S_OK, IsLocaleRightToLeft(nullptr, &rightToLeft));
    EXPECT_FALSE(rightToLeft);
    rightToLeft = true;
    EXPECT_TRUE(FAILED(IsLocaleRightToLeft(L"qq-bogus", &rightToLeft)));
    EXPECT_FALSE(rightToLeft);
    EXPECT_EQ(0x00402000u, GetRightToLeftExStyle());
}

TEST(LibraryLocaleTest, TheNameSetDecidesRightToLeft) {
    struct Case {
        const wchar_t* locale;
        bool rightToLeft;
    };
    // An empty name and "C" ask about the user's default locale.
    const Case cases[] = {{L"ar-SA", true}, {L"en-US", false}, {L"he-IL", true}, {L"", false}, {L"C", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        SetLibraryLocale(c.locale);  // the standard library may refuse the name; the name still counts
        EXPECT_EQ(c.locale, LibraryLocaleName());
        bool rightToLeft = !c.rightToLeft;
        EXPECT_EQ(S_OK, IsLibraryLocaleRightToLeft(&rightToLeft));
        EXPECT_EQ(c.rightToLeft, rightToLeft);
    }
}

TEST(LanguageVariablesTest, SupportedLanguagesAreSplitTrimmedAndLowerCased) {
    struct Case {
        const wchar_t* value;
        SetupLanguageSet expected;
    };
    const Case cases[] = {
        {L" DEU , enu,,fra ,", {L"deu", L"enu", L"fra"}},
        {L",,,", {}},
        {L"", {}},
        {L"enu, ,deu", {L"enu", L"", L"deu"}},  // blanks alone give the empty entry
        {L"Enu,ENU", {L"enu"}},
    };
    const auto engine = MakeComObject<BundleEngineDouble>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        engine->SetString(L"SupportedSetupLanguages", c.value);
        SetupLanguageSet languages{L"old"};
        EXPECT_EQ(S_OK, ReadSupportedSetupLanguages(engine.get(), &languages));
        EXPECT_EQ(c.expected, languages);
    }
    engine->RemoveVariable(L"SupportedSetupLanguages");
    SetupLanguageSet languages{L"old"};
    EXPECT_EQ(kNotFound, ReadSupportedSetupLanguages(engine.get(), &languages));
    EXPECT_TRUE(languages.empty());
    EXPECT_EQ(E_INVALIDARG, ReadSupportedSetupLanguages(nullptr, &languages));

    std::wstring defined = L"old";
    EXPECT_EQ(kNotFound, ReadDefinedSetupUILanguage(engine.get(), &defined));
    EXPECT_EQ(L"", defined);
    EXPECT_EQ(E_INVALIDARG, ReadDefinedSetupUILanguage(nullptr, &defined));
}

TEST(LanguageVariablesTest, UserInterfaceLanguageFromItsSources) {
    struct Case {
        const wchar_t* name;
        const wchar_t* defined;    // null: unset
        const wchar_t* supported;  // null: unset
        bool definedFails;
        const wchar_t* expected;
    };
    // The test prefix's user language is English.
    const Case cases[] = {
        {L"defined, unchanged", L"DEU", L"fra,enu", false, L"DEU"},
        {L"defined empty", L"", L" DEU , fra", false, L"enu"},
        {L"defined unset", nullptr, L"enu,deu", false, L"enu"},
        {L"defined unreadable", L"deu", L"fra, ENU", true, L"enu"},
        {L"supported empty", nullptr, L",", false, L""},
        {L"neither", nullptr, nullptr, false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = MakeComObject<BundleEngineDouble>();
        if (c.defined) engine->SetString(L"DefinedSetupUILanguage", c.defined);
        if (c.supported) engine->SetString(L"SupportedSetupLanguages", c.supported);
        if (c.definedFails) engine->SetVariableFailure(L"DefinedSetupUILanguage", E_FAIL);
        EXPECT_EQ(c.expected, ChooseUserInterfaceLanguage(engine.get()));
    }
}

// Without a splash screen the follower's events come into being signalled and go with its handles.
TEST(SplashHandOverTest, WithoutSplashScreenLeavesNothingBehind) {
    HandOverSplashScreen();
    EXPECT_FALSE(raii::UniqueHandle(OpenEventW(SYNCHRONIZE, FALSE, kSplashCloseEventName)));
    EXPECT_FALSE(raii::UniqueHandle(OpenEventW(SYNCHRONIZE, FALSE, kSplashMinDisplayTimeEventName)));
}

// With the splash screen's two events up, the follower waits for the minimum display time, then sets close.
TEST(SplashHandOverTest, WaitsForTheMinimumDisplayTimeThenClosesTheSplash) {
    const raii::UniqueHandle minDisplay{CreateEventW(nullptr, TRUE, FALSE, kSplashMinDisplayTimeEventName)};
    const raii::UniqueHandle close{CreateEventW(nullptr, TRUE, FALSE, kSplashCloseEventName)};
    ASSERT_TRUE(minDisplay && close);

    std::thread follower(HandOverSplashScreen);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(close.get(), 300));  // still waiting
    SetEvent(minDisplay.get());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(close.get(), 10000));
    follower.join();
}

}  // namespace
