// The language checks the setup manager's slots run: exclusive combinations and the tests of language lists.
#include <gtest/gtest.h>

#include "BundleEngineDouble.h"
#include "CurrentErrorProbe.h"
#include "LogRecorder.h"
#include "errors/FrameworkErrors.h"
#include "languages/ExclusiveSetupLanguages.h"
#include "languages/SetupLanguageChecks.h"

using test_support::LogRecorder;

namespace {

// These tests call the language checks with literal lists and compare the returned code, the
// output argument and the logged text. The table exercises the matcher on its own; the next test
// goes through the wrapper, which fetches the value from a component's engine variable, hands the
// outcome back and logs each failure with its code. The remaining tests cover the set comparison
// and the verifications, where a current error set beforehand has to survive every rejection.
// Expected codes are written out as numbers, so a changed code in the checks shows up as a
// failure.
constexpr HRESULT kEmptyValue = static_cast<HRESULT>(0x8A280230);
constexpr HRESULT kEmptyCombination = static_cast<HRESULT>(0x8A280231);
constexpr HRESULT kIncompatible = static_cast<HRESULT>(0x8A280A25);
constexpr HRESULT kUnsupported = static_cast<HRESULT>(0x8A280A30);
constexpr HRESULT kInstallerLanguageInvalid = static_cast<HRESULT>(0x8A280A36);

// A bar separates alternative combinations, a comma separates codes, and a star admits languages
// beyond those listed. With "enu,deu|fra,*" and {fra, ita}, the first alternative fails because
// enu and deu are absent; the second needs only fra, and its star lets ita through. A zero-length
// alternative, as in "|", is skipped, while one made of blanks or commas is an error. That error
// wins even where an earlier alternative fits: "enu|,,|deu" with {enu} is refused, so a match must
// not be reported before the whole value has been examined.
TEST(ExclusiveSetupLanguagesTest, MatchesTheFirstFittingCombination) {
    const struct {
        const wchar_t* value;
        LanguageSet setup;
        HRESULT expected;
        bool match;
    } cases[] = {
        {L"enu,deu|fra,*", {L"fra", L"ita"}, S_OK, true},     // open combination, further languages allowed
        {L"enu,deu|fra,*", {L"enu"}, S_OK, false},            // a closed combination needs every language
        {L"enu,deu|fra,*", {L"enu", L"deu"}, S_OK, true},     // exactly the setup languages
        {L"enu,deu", {L"enu", L"deu", L"fra"}, S_OK, false},  // one language too many for a closed one
        {L"deu,*", {L"enu", L"deu"}, S_OK, true},
        {L"enu", {L"enu", L"deu"}, S_OK, false},
        {L"enu,fra,*", {L"enu", L"deu"}, S_OK, false},
        {L"*", {L"jpn"}, S_OK, true},                     // nothing required
        {L"enu,,deu", {L"enu", L"deu"}, S_OK, true},      // an empty piece is no code
        {L" ENU , Deu |", {L"enu", L"deu"}, S_OK, true},  // trimmed and lower-cased
        {L"enu, ,deu", {L"enu", L"deu"}, S_OK, false},    // a blank piece is a code no set holds
        {L"|", {L"enu"}, S_OK, false},                    // no combination at all
        {L"", {L"enu"}, kEmptyValue, false},
        {L"enu|  |deu", {L"enu"}, kEmptyCombination, false},   // blanks only
        {L"enu|,,|deu", {L"enu"}, kEmptyCombination, false},   // commas only
        {L"enu| , |deu", {L"enu"}, kEmptyCombination, false},  // both
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Starting from the opposite of the expected answer makes a call that leaves the output
        // unwritten fail. This holds for the error rows too, where the output must become false.
        bool match = !c.match;
        EXPECT_EQ(c.expected, setup_languages::MatchExclusiveCombinations(c.value, c.setup, &match));
        EXPECT_EQ(c.match, match);
    }
}

TEST(ExclusiveSetupLanguagesTest, ReadsTheComponentsVariableAndNamesItInEveryFailure) {
    LogRecorder logger;
    const auto engine = MakeComObject<BundleEngineDouble>();
    // Starts as true so that the check after the failed read proves the output was cleared.
    bool match = true;
    const HRESULT notFound =
        setup_languages::IsExclusiveSetupLanguageMatch(engine.get(), &logger, L"Pack", {L"enu"}, &match);
    // The read's own failure code is not fixed here; it only has to be the same code that the log
    // line carries.
    EXPECT_TRUE(FAILED(notFound));
    EXPECT_FALSE(match);
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to retrieve exclusive setup languages burn variable. ComponentId: Pack, "
                           L"BurnVariable: Pack_Exclusive_SetupLanguages",
                           notFound));

    // A variable that exists but is empty is a different failure from an unset one: the read
    // succeeds and the matcher then rejects the value.
    engine->SetString(L"Pack_Exclusive_SetupLanguages", L"");
    EXPECT_EQ(kEmptyValue,
              setup_languages::IsExclusiveSetupLanguageMatch(engine.get(), &logger, L"Pack", {L"enu"}, &match));
    EXPECT_TRUE(
        logger.HasWithCode(L"Exclusive Setup Languages burn variable is empty. ComponentId: Pack, "
                           L"BurnVariable: Pack_Exclusive_SetupLanguages",
                           kEmptyValue));
    // The second alternative holds only a comma, so the value is refused although enu alone would
    // fit.
    engine->SetString(L"Pack_Exclusive_SetupLanguages", L"enu|,");
    EXPECT_EQ(kEmptyCombination,
              setup_languages::IsExclusiveSetupLanguageMatch(engine.get(), &logger, L"Pack", {L"enu"}, &match));
    EXPECT_TRUE(
        logger.HasWithCode(L"Exclusive Setup Languages burn variable has an empty combo. ComponentId: Pack, "
                           L"BurnVariable: Pack_Exclusive_SetupLanguages",
                           kEmptyCombination));

    // The first alternative needs deu, which is absent; the second equals the set, so a failed
    // alternative does not end the search.
    engine->SetString(L"Pack_Exclusive_SetupLanguages", L"deu|enu");
    EXPECT_EQ(S_OK, setup_languages::IsExclusiveSetupLanguageMatch(engine.get(), &logger, L"Pack", {L"enu"}, &match));
    EXPECT_TRUE(match);
}

TEST(SetupLanguageChecksTest, CollectsTheMissingCodesOrStopsAtTheFirst) {
    LogRecorder logger;
    const LanguageSet supported = {L"deu", L"enu"};
    LanguageList missing;
    // Codes are lower-cased before the lookup, so DEU finds deu. Success leaves the list empty and
    // logs nothing.
    EXPECT_TRUE(setup_languages::CheckLanguagesInSet(&logger, {L"DEU", L"enu"}, supported, &missing));
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(logger.record.Lines().empty());

    // The missing codes come back lower-cased and in input order: FRA and ita are reported, deu is
    // supported and drops out.
    EXPECT_FALSE(setup_languages::CheckLanguagesInSet(&logger, {L"FRA", L"deu", L"ita"}, supported, &missing));
    EXPECT_EQ((LanguageList{L"fra", L"ita"}), missing);
    // The list is optional; without it the caller gets just the yes or no, and the failure is
    // still logged.
    EXPECT_FALSE(setup_languages::CheckLanguagesInSet(&logger, {L"fra", L"ita"}, supported));
    EXPECT_EQ(2u, logger.record.Lines().size());  // one line per failed test, not per code
    EXPECT_TRUE(logger.HasError(L"The setup languages are incompatible with the supported setup languages."));
}

// Each failed verification names the languages it found wanting; an error that is already current stays.
TEST(SetupLanguageChecksTest, FailedVerificationsKeepTheCurrentErrorAndNameTheLanguages) {
    // The marker has to be in place before the first failing call, because it is what leads the
    // verifications to log that they skip setting their own error object.
    setup_test::SetMarkerError();
    LogRecorder logger;
    const LanguageSet supported = {L"deu", L"enu"};

    EXPECT_EQ(S_OK, setup_languages::VerifySelectedSetupLanguages(&logger, {L"Deu"}, supported));
    // Only the unsupported codes are named: deu passes and is left out of the text.
    EXPECT_EQ(kUnsupported,
              setup_languages::VerifySelectedSetupLanguages(&logger, {L"FRA", L"deu", L"ita"}, supported));
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to verify the selected setup languages. Setup Languages: fra, ita", kUnsupported));
    EXPECT_TRUE(logger.HasWithCode(L"Current Error Object already set. Skip setting unsupported language object",
                                   kUnsupported));

    // Here the text lists the saved languages in full: deu is supported, yet it appears beside
    // fra.
    EXPECT_EQ(kIncompatible, setup_languages::VerifySavedSetupLanguages(&logger, {L"DEU", L"fra"}, supported));
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to verify the saved setup languages. Setup Languages: deu, fra", kIncompatible));
    EXPECT_TRUE(logger.HasWithCode(L"Current Error Object already set. Skip setting incompatible language object",
                                   kIncompatible));

    // Being supported is not enough for this check: deu is in the set, but one saved language
    // stands against two supported ones, so it is rejected and both lists are logged.
    EXPECT_EQ(kIncompatible, setup_languages::RejectSavedAgainstDefinedCount(&logger, {L"deu"}, supported));
    EXPECT_TRUE(
        logger.HasWithCode(L"The setup languages are incompatible with the previous install of this product. "
                           L"Saved Languages: deu. Comparison Languages: deu, enu.",
                           kIncompatible));
    // Read after all the rejections above, so it shows that none of them replaced the marker.
    EXPECT_EQ(setup_test::kMarkerCode, setup_test::GetCurrentError().code);

    // The installer UI language makes no error object: the code alone selects the text.
    EXPECT_EQ(S_OK, setup_languages::VerifyInstallerUILanguage(&logger, L"ENU", supported));
    EXPECT_EQ(kInstallerLanguageInvalid, setup_languages::VerifyInstallerUILanguage(&logger, L"xyz", supported));
    EXPECT_TRUE(logger.HasError(L"Failed to verify the installer UI language. Installer UI Language: xyz"));
}

}  // namespace
