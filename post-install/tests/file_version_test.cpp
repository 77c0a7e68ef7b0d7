// Version texts and the program's own version resource.
#include "FileVersion.h"

#include <gtest/gtest.h>

TEST(FileVersion, ComparesVersionTextsFieldByField) {
    struct Case {
        const wchar_t* left;
        const wchar_t* right;
        int expected;
    };
    const Case cases[] = {
        {L"10.0.0.0", L"9.9.9.9", 1},
        {L"2020.0", L"2020.0.0.0", 0},
        {L"2020.2006.12.400", L"2020.2007.3.100", -1},
        {L"2020.2007.3.100", L"2020.2007.3.100", 0},
        {L"2020.2007.3.101", L"2020.2007.3.100", 1},
        {L"..2020...1", L"2020.1", 0},  // runs of dots are one separator
        {L"-1", L"65535", 0},           // cut to 16 bits
        {L"65536.1", L"0.1", 0},
        {L"1.99999999999", L"1.65535", 0},  // beyond 32 bits: saturates, then cut to 16 bits
        {L"1.-99999999999", L"1.0", 0},
        {L" 7.x.3", L"7.0.3", 0},       // blanks skipped, no digits gives 0
        {L"1.2.3.4.5", L"1.2.3.4", 0},  // a fifth piece is ignored
        {L"", L"0.0.0.0", 0},
        {L"abc", L"0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.left) + L" vs " + c.right);
        EXPECT_EQ(c.expected, FileVersion(c.left).Compare(FileVersion(c.right)));
        EXPECT_EQ(-c.expected, FileVersion(c.right).Compare(FileVersion(c.left)));
    }
}

TEST(FileVersion, ParsesFourNumbers) {
    const FileVersion version(L"2020.2007.3.100");
    EXPECT_EQ(2020, version.Major());
    EXPECT_EQ(2007, version.Minor());
    EXPECT_EQ(3, version.Build());
    EXPECT_EQ(100, version.Revision());
}

TEST(FileVersion, AVeryLongTextDoesNotEndTheProgram) {
    const std::wstring text = L"3.4." + std::wstring(1000, L'9');
    const FileVersion version(text);
    EXPECT_EQ(3, version.Major());
    EXPECT_EQ(4, version.Minor());
}

TEST(FileVersion, AModuleWithoutAVersionResourceReadsZero) {
    const FileVersion own;  // the test program carries no version resource
    EXPECT_EQ(0, own.Compare(FileVersion(L"0.0.0.0")));
}
