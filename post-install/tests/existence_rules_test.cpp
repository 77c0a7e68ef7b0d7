// The "CheckExistence" rules: each test kind against what is there and what is not, and how rule numbers
// combine into the outcome.
#include "RunnerFixture.h"

#include "InstallUtility.h"

#include "common/Raii.h"

#include <gtest/gtest.h>

using namespace tidewell_test;

namespace {

class ExistenceRules : public RunnerFixture {
protected:
    ExistenceRules() {
        WriteBytes(present, "here");
        // A key in the 64-bit view only: the rules look in the 32-bit view and must not see it.
        raii::RegKey key;
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key64.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr,
                          key.put(), nullptr);
        raii::RegKey key32;
        ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key32Path.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                          key32.put(), nullptr);
    }
    ~ExistenceRules() override {
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key64.c_str(), KEY_WOW64_64KEY, 0);
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key32Path.c_str(), KEY_WOW64_32KEY, 0);
    }

    const std::wstring present = source + L"\\present.txt";
    const std::wstring missing = source + L"\\missing.txt";
    const std::wstring key64 = L"SOFTWARE\\" + UniqueName(L"TidewellRules64");
    const std::wstring key32Path = L"SOFTWARE\\" + UniqueName(L"TidewellRules32");
};

}  // namespace

TEST_F(ExistenceRules, RuleNumbersCombineIntoTheOutcome) {
    const std::wstring yes = L"File|%|" + present;  // a test that is true
    const std::wstring no = L"File|%|" + missing;   // a test that is false
    const auto rule = [](std::wstring text, int number) {
        return text.replace(text.find(L'%'), 1, std::to_wstring(number));
    };
    struct Case {
        std::wstring rules;
        int expected;
    };
    const Case cases[] = {
        {L"", 2},
        {L"File|0;OS;;|", 2},  // fewer than three elements each
        {rule(yes, 0), 0},
        {rule(no, 0), 1},
        {rule(yes, 1), 1},
        {rule(no, 1), 0},
        {rule(no, 2), 1},
        {rule(yes, 2), 2},
        {rule(yes, 3), 1},
        {rule(no, 3), 2},
        {rule(no, 2) + L";" + rule(no, 4), 2},  // a met 4 takes back what 2 asked for
        {rule(yes, 3) + L";" + rule(yes, 5), 2},
        {rule(yes, 4), 0},
        {rule(no, 5), 0},
        {rule(yes, 3) + L";" + rule(no, 2), 1},
        {L"File| 1 trailing|" + present, 1},  // blanks and a tail around the number
        {L"File|7|x;File|-1|x", 2},
        // No number: no rule, not rule 0, which would skip the installer as if its product were there.
        {L"File|x|" + present + L";File||" + present + L";File|99999999999|" + present, 2},
        {L"Registry|0|x", 2},
        {L"file|1|${SourceDir}\\present.txt|ignored", 1},  // type in any case, value expanded, fourth ignored
    };
    const auto runner = Runner();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        EXPECT_EQ(c.expected, runner->RunCheckExistence(c.rules, L""));
    }
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunCheckExistence status: Unknown rule value '7'."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunCheckExistence status: Unknown rule value '-1'."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunCheckExistence status: Unknown rule value 'x'."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunCheckExistence status: Unknown rule value ''."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunCheckExistence status: Ignoring unknown type 'Registry'."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunCheckExistence status: Rule: 3; Result: 1."));
}

TEST_F(ExistenceRules, AFailedRequirementEndsTheEvaluation) {
    const auto runner = Runner();
    EXPECT_EQ(0, runner->RunCheckExistence(L"File|1|" + missing + L";OS|1|1.0", L""));
    EXPECT_FALSE(HasMessageContaining(Messages(), L"Checking the operating system version"));
}

TEST_F(ExistenceRules, EachTestKindSeesWhatIsThere) {
    struct Case {
        std::wstring rule;  // rule 1: the outcome is 1 when the test is true, 0 when false
        bool expected;
    };
    const Case cases[] = {
        {L"RegKey|1|HKLM\\" + key32Path, true},
        {L"RegKey|1|HKEY_LOCAL_MACHINE\\" + key32Path, true},
        {L"RegKey|1|" + key32Path, true},     // another root name: the whole value under HKEY_LOCAL_MACHINE
        {L"RegKey|1|hklm\\" + key64, false},  // the 64-bit view is not looked at
        {L"RegKey|1|HKLM\\", true},           // the root itself
        {L"RegKey|1|HKCU\\Software", true},
        {L"RegKey|1|HKCR\\Nothing\\Here", false},
        {L"RegKey|1|HKLM", false},  // no backslash
        {L"File|1|" + present, true},
        {L"File|1|" + source, true},  // a folder counts
        {L"File|1|" + missing, false},
        // The prefix runs Windows 10, which tells a program without a manifest that it is 6.2.
        {L"OS|1|6.1", true},
        {L"OS|1|6.2", true},
        {L"OS|1|6.3", false},
        {L"OS|1|10.0", false},
        {L"Platform|1|64", true},  // the tests run on 64-bit Windows on an AMD64 processor
        {L"Platform|1|32", false},
        {L"Platform|1| 64", false},
        {L"ProductVersion|1|1.0", false},  // no product code: nothing installed to compare
    };
    const auto runner = Runner();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(c.expected ? 1 : 0, runner->RunCheckExistence(c.rule, L""));
    }
    EXPECT_TRUE(
        HasMessage(Messages(), L"InstallUtility::RunCheckExistence status: Checking the registry key 'HKLM\\'."));
}

TEST_F(ExistenceRules, TheNetFrameworkVersionComesFromItsSetupKey) {
    const std::wstring key = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
    const auto runner = Runner();
    ASSERT_TRUE(InstallUtility::GetNetFramework4Version().empty()) << "the test prefix has no .NET Framework";
    EXPECT_EQ(0, runner->RunCheckExistence(L"NETFrameworkVersion|1|4.0", L""));
    {
        raii::RegKey full;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                                   KEY_WRITE | KEY_WOW64_32KEY, nullptr, full.put(), nullptr));
        const std::wstring version = L"4.8.03761";
        ::RegSetValueExW(full.get(), L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                         static_cast<DWORD>((version.size() + 1) * sizeof(wchar_t)));
    }
    EXPECT_EQ(L"4.8.03761", InstallUtility::GetNetFramework4Version());
    EXPECT_EQ(1, runner->RunCheckExistence(L"NETFrameworkVersion|1|4.7.2", L""));
    EXPECT_EQ(0, runner->RunCheckExistence(L"NETFrameworkVersion|1|4.8.4000", L""));
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), KEY_WOW64_32KEY, 0);
}

TEST(VersionStrings, CompareFieldByField) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int expected;
    };
    const Case cases[] = {
        {L"1.2", L"1.2.0.0", 0}, {L"1.10", L"1.9", 1}, {L"1.2.3", L"1.2.3.1", -1}, {L"1..2", L"1.2", 0},
        {L"", L"", 0},           {L"", L"1.0", 1},     {L"1.0", L"", -1},          {L"2.0.0.0.9", L"2", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, InstallUtility::CompareVersionStrings(c.a, c.b)) << c.a << L" " << c.b;
}
