// ${name} variables.
#include "Environment.h"
#include "Utility.h"

#include <gtest/gtest.h>

// Sets variables on a fresh Environment in each test and reads them back through GetVariable and
// Expand. Names match in any case, while a value keeps the spelling it was given. Expand leaves an
// unknown or unclosed reference in the text as written, and GetVariable answers an unknown name
// with an empty string.
TEST(Environment, ExpandsKnownVariablesInAnyCase) {
    Environment environment;
    environment.SetVariable(L"Product", L"NARV");
    environment.SetVariable(L"Version", L"2020");
    environment.SetVariable(L"SourceDir", L"C:\\Setup");
    // A variable without a name must not disturb the expansion of the others.
    environment.SetVariable(L"", L"ignored");

    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"", L""},
        {L"${PRODUCT}\\${version}\\x", L"NARV\\2020\\x"},
        {L"${Product}${Product}-${pRoDuCt}", L"NARVNARV-NARV"},
        {L"${Unknown}\\${Product}", L"${Unknown}\\NARV"},
        {L"${Product", L"${Product"},
        {L"${SourceDir}\\Setup.exe", L"C:\\Setup\\Setup.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, environment.Expand(c.text));
    }
    EXPECT_EQ(L"NARV", environment.GetVariable(L"pRODUCT"));
    // One letter short of Product: a lookup needs the whole name, not a prefix.
    EXPECT_EQ(L"", environment.GetVariable(L"Produc"));
}

TEST(Environment, AValueExpandsReferencesToLaterVariablesOnly) {
    Environment environment;
    environment.SetVariable(L"Alpha", L"a");
    environment.SetVariable(L"Beta", L"[${Alpha}|${Gamma}]");  // alpha comes before beta, gamma after it
    environment.SetVariable(L"Gamma", L"g");
    EXPECT_EQ(L"[${Alpha}|g]", environment.Expand(L"${Beta}"));
}

TEST(Environment, AValueThatRefersToItselfEnds) {
    Environment environment;
    environment.SetVariable(L"SourceDir", L"C:\\${SourceDir}\\x");
    environment.SetVariable(L"Product", L"<${PRODUCT}>");
    // Each reference in the text is replaced once. The reference that the value itself brings in
    // stays, otherwise the text would grow without end.
    EXPECT_EQ(L"C:\\${SourceDir}\\x|C:\\${SourceDir}\\x", environment.Expand(L"${SourceDir}|${sourcedir}"));
    EXPECT_EQ(L"<${PRODUCT}>", environment.Expand(L"${Product}"));
}

TEST(Environment, TheSettingsFileAlsoSetsItsFolder) {
    Environment environment;
    environment.SetVariable(L"ADDITIONALSETTINGSFILE", L"C:\\Setup\\AdditionalSettings.ini");
    EXPECT_EQ(L"C:\\Setup", environment.GetVariable(L"AdditionalSettingsDir"));
    environment.SetVariable(L"AdditionalSettingsFile", L"NoFolder.ini");
    // A value without a folder empties the folder variable, so C:\Setup from the earlier call does
    // not linger.
    EXPECT_EQ(L"", environment.GetVariable(L"additionalsettingsdir"));
    environment.SetVariable(L"AdditionalSettingsFile", L"C:\\");  // nothing to remove: taken whole
    EXPECT_EQ(L"C:\\", environment.GetVariable(L"additionalsettingsdir"));
}

TEST(Environment, InitializeSetsTheSystemFolders) {
    Environment environment;
    // An empty source folder and settings file do not make Initialize fail.
    ASSERT_TRUE(environment.Initialize(L"", L"", L"NARV", L"2020"));
    EXPECT_EQ(L"", environment.GetVariable(L"SourceDir"));
    EXPECT_EQ(L"NARV", environment.GetVariable(L"Product"));
    EXPECT_EQ(Utility::GetProgramDataPath(), environment.GetVariable(L"ProgramData"));
    EXPECT_EQ(Utility::GetProgramFilesPath(), environment.GetVariable(L"ProgramFiles"));
    const std::wstring windows = environment.GetVariable(L"Windows");
    ASSERT_FALSE(windows.empty());
    // The drive is the first two characters of the Windows folder, such as "C:", without a
    // backslash.
    EXPECT_EQ(windows.substr(0, 2), environment.GetVariable(L"WinDrive"));
    EXPECT_FALSE(environment.GetVariable(L"System32").empty());
    EXPECT_EQ(windows + L"\\x", environment.Expand(L"${Windows}\\x"));
}
