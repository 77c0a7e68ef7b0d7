// ${name} variables.
#include "Environment.h"

#include <gtest/gtest.h>

namespace {

// A failed expansion is reported here without ending the test, so the caller still compares
// whatever Expand left in the text.
std::wstring Expanded(const Environment& environment, const std::wstring& text) {
    std::wstring expanded;
    EXPECT_TRUE(environment.Expand(text, &expanded));
    return expanded;
}

}  // namespace

TEST(Environment, ExpandsKnownVariablesInAnyCase) {
    Environment environment;
    environment.SetVariable(L"Product", L"NARV");
    environment.SetVariable(L"Version", L"2020");
    environment.SetVariable(L"SourceDir", L"C:\\Setup");
    // An empty name is set along with the others. Its value appears in none of the results below,
    // so it must not leak into an expansion.
    environment.SetVariable(L"", L"ignored");

    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    // Names match in any case and repeated references are each replaced. An unknown name or a
    // reference without its closing brace stays in the text as written and does not make Expand
    // fail.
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
        EXPECT_EQ(c.expected, Expanded(environment, c.text));
    }
    EXPECT_EQ(L"NARV", environment.GetVariable(L"pRODUCT"));
    // A name must match in full: the first six letters of Product find nothing, and a variable
    // that is not there reads as empty.
    EXPECT_EQ(L"", environment.GetVariable(L"Produc"));
}

TEST(Environment, AValueExpandsReferencesToLaterVariablesOnly) {
    Environment environment;
    environment.SetVariable(L"Alpha", L"a");
    environment.SetVariable(L"Beta", L"[${Alpha}|${Gamma}]");  // alpha comes before beta, gamma after it
    environment.SetVariable(L"Gamma", L"g");
    // Beta's value brings in both references, but Alpha's turn is already over, so only ${Gamma}
    // is still replaced: [${Alpha}|${Gamma}] becomes [${Alpha}|g].
    EXPECT_EQ(L"[${Alpha}|g]", Expanded(environment, L"${Beta}"));
}

TEST(Environment, AValueThatRefersToItselfEnds) {
    Environment environment;
    environment.SetVariable(L"SourceDir", L"C:\\${SourceDir}\\x");
    environment.SetVariable(L"Product", L"<${PRODUCT}>");
    // Each variable gets one pass. Both references in the text are replaced in it, but the
    // reference that the value itself brings in is not looked at again, which is what makes the
    // expansion end.
    EXPECT_EQ(L"C:\\${SourceDir}\\x|C:\\${SourceDir}\\x", Expanded(environment, L"${SourceDir}|${sourcedir}"));
    EXPECT_EQ(L"<${PRODUCT}>", Expanded(environment, L"${Product}"));
}

TEST(Environment, AnExpansionBeyondItsBoundFails) {
    // Three values that refer to one another multiply: each reference in product becomes a thousand in
    // source dir, each of those a thousand characters of version.
    std::wstring product, sourceDir;
    for (int i = 0; i < 1000; ++i) {
        product += L"${SourceDir}";
        sourceDir += L"${Version}";
    }
    Environment environment;
    environment.SetVariable(L"Product", product);
    environment.SetVariable(L"SourceDir", sourceDir);
    environment.SetVariable(L"Version", std::wstring(1000, L'v'));

    // Filled beforehand so that the check below shows that a failed expansion empties the result
    // and leaves neither the old text nor a partial one.
    std::wstring expanded = L"unchanged";
    EXPECT_FALSE(environment.Expand(L"SOFTWARE\\${Product}", &expanded));
    EXPECT_EQ(L"", expanded);
    // The bound also holds for a text without references: one character too many is enough.
    EXPECT_FALSE(environment.Expand(std::wstring(Environment::kMaxExpandedLength + 1, L'x'), &expanded));

    // Up to the bound is fine.
    environment.SetVariable(L"Version", std::wstring(30, L'v'));
    // The text passes through three lengths, all within the bound: the maximum less 18 with
    // ${SourceDir}, less 20 with ${Version}, and exactly the maximum once the 30 characters are
    // in.
    environment.SetVariable(L"SourceDir", L"${Version}");
    EXPECT_EQ(std::wstring(Environment::kMaxExpandedLength - 30, L'x') + std::wstring(30, L'v'),
              Expanded(environment, std::wstring(Environment::kMaxExpandedLength - 30, L'x') + L"${SourceDir}"));
}

TEST(Environment, TheSettingsFileAlsoSetsItsFolder) {
    Environment environment;
    environment.SetVariable(L"ADDITIONALSETTINGSFILE", L"C:\\Setup\\AdditionalSettings.ini");
    EXPECT_EQ(L"C:\\Setup", environment.GetVariable(L"AdditionalSettingsDir"));
    environment.SetVariable(L"AdditionalSettingsFile", L"NoFolder.ini");
    // A file name without a folder clears the folder variable; C:\Setup from the earlier call must
    // not survive.
    EXPECT_EQ(L"", environment.GetVariable(L"additionalsettingsdir"));
    environment.SetVariable(L"AdditionalSettingsFile", L"C:\\");  // nothing to remove: taken whole
    EXPECT_EQ(L"C:\\", environment.GetVariable(L"additionalsettingsdir"));
}

TEST(Environment, InitializeSetsTheSystemFolders) {
    // The folders of the test prefix, as Wine lays them out.
    Environment environment;
    ASSERT_TRUE(environment.Initialize(L"", L"", L"NARV", L"2020"));
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
    };
    // The values are compared exactly, case included. WinDrive has no trailing backslash, so a
    // text such as ${WinDrive}\x supplies its own.
    const Case cases[] = {
        {L"SourceDir", L""},
        {L"Product", L"NARV"},
        {L"Version", L"2020"},
        {L"AdditionalSettingsFile", L""},
        {L"WinDrive", L"C:"},
        {L"Windows", L"C:\\windows"},
        {L"System32", L"C:\\windows\\system32"},
        {L"ProgramData", L"C:\\ProgramData"},
        {L"ProgramFiles", L"C:\\Program Files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, environment.GetVariable(c.name));
    }
    EXPECT_EQ(L"C:\\windows\\x", Expanded(environment, L"${Windows}\\x"));
}
