// The one case-insensitive rule every library shares (common/NoCase.h): ordinal, whatever the C runtime's locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "common/NoCase.h"

namespace {

TEST(NoCaseTest, ComparesWholeTextsAndTheirEnds) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool equals, startsWith, endsWith;
    };
    const Case cases[] = {
        {L"SilentRepair", L"silentrepair", true, true, true},
        {L"SilentRepair", L"SILENT", false, true, false},
        {L"SilentRepair", L"REPAIR", false, false, true},
        {L"Silent", L"SilentRepair", false, false, false},  // longer than the text
        {L"", L"", true, true, true},
        {L"x86", L"", false, true, true},
        {L"\u00C9T\u00C9", L"\u00E9t\u00E9", true, true, true},  // letters beyond ASCII fold as well
        {L"I", L"\u0131", false, false, false},                  // no dotless i for I
        {L"k", L"\u212A", false, false, false},                  // nor the Kelvin sign for k
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.a << "' '" << c.b << "'");
        EXPECT_EQ(c.equals, NoCase::Equals(c.a, c.b));
        EXPECT_EQ(c.startsWith, NoCase::StartsWith(c.a, c.b));
        EXPECT_EQ(c.endsWith, NoCase::EndsWith(c.a, c.b));
    }
}

TEST(NoCaseTest, FindsFromAPosition) {
    const std::wstring text = L"${Product}\\${PRODUCT}";
    EXPECT_EQ(0u, NoCase::Find(text, L"${product}"));
    EXPECT_EQ(11u, NoCase::Find(text, L"${product}", 1));
    EXPECT_EQ(std::wstring::npos, NoCase::Find(text, L"${product}", 12));
    EXPECT_EQ(std::wstring::npos, NoCase::Find(text, L"${product}", text.size() + 1));
    EXPECT_EQ(std::wstring::npos, NoCase::Find(text, L""));  // an empty pattern is never found...
    EXPECT_TRUE(NoCase::Contains(text, L""));                // ...but every text contains it
    EXPECT_TRUE(NoCase::Contains(L"C:\\Setup\\Product.MSI", L".msi"));
    EXPECT_FALSE(NoCase::Contains(L"msi", L".msi"));
}

TEST(NoCaseTest, MapsCaseTheSameUnderEveryRuntimeLocale) {
    for (const wchar_t* locale : {L"C", L"Turkish_Turkey.1254", L".ACP"}) {
        SCOPED_TRACE(locale);
        ASSERT_NE(nullptr, _wsetlocale(LC_ALL, locale));
        EXPECT_EQ(L"enu i \u00E9", NoCase::ToLower(L"ENU I \u00C9"));
        EXPECT_EQ(L"CON I \u00C9", NoCase::ToUpper(L"con i \u00E9"));
        EXPECT_TRUE(NoCase::Equals(L"INSTALL", L"install"));
    }
    _wsetlocale(LC_ALL, L"C");
}

}  // namespace
