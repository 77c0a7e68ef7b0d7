// The default-language chooser and the reader of the supported-languages variable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "BundleEngineDouble.h"
#include "common/ComObject.h"
#include "languages/DefaultSetupLanguage.h"
#include "languages/SupportedLanguagesVariable.h"

namespace {

struct ChooserCase {
    const wchar_t* abbreviation;
    const wchar_t* iso639;
    SetupLanguageSet supported;
    const wchar_t* expected;
};

TEST(DefaultSetupLanguageTest, ChoosesFromTheSupportedSetForTheUserLanguage) {
    const ChooserCase cases[] = {
        {L"ptb", L"", {L"ptg", L"ptb"}, L"ptb"},          // the user's own code
        {L"PTB", L"", {L"ptg", L"ptb"}, L"ptb"},          // the system's upper case
        {L"ptb", L"", {L"ptg", L"deu"}, L"ptg"},          // the one code with the same prefix
        {L"enz", L"", {L"enu", L"eng"}, L"enu"},          // several: the preferred one
        {L"enz", L"", {L"eng", L"deu"}, L"eng"},          // the preferred one is not supported
        {L"jpn", L"", {L"deu", L"fra"}, L"enu"},          // nothing fits: enu, although not supported
        {L"jpn", L"", {}, L"enu"},                        // nothing supported
        {L"zzz", L"pt", {L"ptg", L"deu"}, L"ptg"},        // unknown abbreviation: its ISO name decides
        {L"zzz", L"", {L"ptg", L""}, L"enu"},             // and nothing when the system has no ISO name
        {L"", L"", {L"deu", L""}, L"enu"},                // an unreadable locale matches no empty entry
        {L"frb", L"", {L"fra", L"frc", L"frs"}, L"fra"},  // preferred among three
        {L"chs", L"", {L"cht", L"chx"}, L"cht"},          // the "ch" row of the table
        {L"nlb", L"", {L"nlz", L"nly"}, L"nly"},          // several, none preferred: the first by name
        {L"esn", L"", {L"ESM", L"deu"}, L"ESM"},          // prefix compared ignoring case
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.abbreviation) + L"/" + c.iso639);
        EXPECT_EQ(c.expected, GetDefaultSetupLanguage(c.supported, UserLanguageNames{c.abbreviation, c.iso639}));
    }
}

// The system's user locale. Run once in the prefix's default locale and once more by ctest under another LANG
// (DEFAULT_LANGUAGE_EXPECTED names the language that run must find).
TEST(DefaultSetupLanguageTest, ReadsTheUserDefaultLocale) {
    const UserLanguageNames user = ReadUserLanguageNames();
    ASSERT_EQ(3u, user.abbreviation.size());
    EXPECT_EQ(user.abbreviation, GetDefaultSetupLanguage({user.abbreviation, L"xyz"}));
    if (const char* expected = std::getenv("DEFAULT_LANGUAGE_EXPECTED")) {
        const std::wstring code(expected, expected + std::strlen(expected));
        EXPECT_EQ(code, user.abbreviation);
        EXPECT_EQ(code, GetDefaultSetupLanguage({L"enu", L"deu", L"fra"}));
    }
}

TEST(SupportedLanguagesVariableTest, ReadsTheVariableUnsplit) {
    const auto engine = MakeComObject<BundleEngineDouble>();
    std::wstring languages = L"old";
    EXPECT_EQ(E_INVALIDARG, ReadSupportedSetupLanguagesVariable(nullptr, &languages));

    EXPECT_EQ(static_cast<HRESULT>(0x80070490), ReadSupportedSetupLanguagesVariable(engine.get(), &languages));
    EXPECT_EQ(L"", languages);  // emptied before the read, even when it fails

    engine->SetString(L"SupportedSetupLanguages", L" DEU, enu,,fra ");
    EXPECT_EQ(S_OK, ReadSupportedSetupLanguagesVariable(engine.get(), &languages));
    EXPECT_EQ(L" DEU, enu,,fra ", languages);
}

}  // namespace
