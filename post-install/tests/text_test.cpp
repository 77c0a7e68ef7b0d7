// Key-value splitting, "|" splitting, the C-style unescaper and section reading.
#include "Utility.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace tidewell_test;

// Blanks are kept on both sides and an empty key is accepted. Only an empty value depends on
// allowEmpty, and an empty entry fails even when that is set.
TEST(SplitKeyValue, SplitsAtTheFirstEqualsSign) {
    struct Case {
        const wchar_t* entry;
        bool allowEmpty;
        bool result;
        const wchar_t* key;
        const wchar_t* value;
    };
    const Case cases[] = {
        {L"", true, false, L"", L""},
        {L"Key=Value", false, true, L"Key", L"Value"},
        {L"Key=a=b", false, true, L"Key", L"a=b"},
        {L"Key=", false, false, L"Key", L""},
        {L"Key=", true, true, L"Key", L""},
        {L"NoEquals", false, false, L"NoEquals", L""},
        {L"NoEquals", true, true, L"NoEquals", L""},
        {L"=Value", false, true, L"", L"Value"},
        {L" Key = Value ", false, true, L" Key ", L" Value "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The old text shows that both outputs are overwritten even when the result is false:
        // `Key=` without allowEmpty still yields the key and an empty value.
        std::wstring key = L"old";
        std::wstring value = L"old";
        EXPECT_EQ(c.result, Utility::SplitKeyValue(c.entry, &key, &value, c.allowEmpty));
        EXPECT_EQ(c.key, key);
        EXPECT_EQ(c.value, value);
    }
}

// With limit 4, `a|b|c|d|e` is cut three times and the last item keeps `d|e`. This is what lets a
// settings value contain bars. Empty items count, and an empty text gives one empty item.
TEST(SplitLimited, CutsAtMostLimitMinusOneTimes) {
    struct Case {
        const wchar_t* text;
        size_t limit;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {L"a|b|c|d|e", 4, {L"a", L"b", L"c", L"d|e"}},
        {L"a|b|c|d", 4, {L"a", L"b", L"c", L"d"}},
        {L"a|b", 4, {L"a", L"b"}},
        {L"a||b|", 4, {L"a", L"", L"b", L""}},
        {L"", 4, {L""}},
        {L"a|b", 1, {L"a|b"}},
        {L"a|b|c", 2, {L"a", L"b|c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A leftover item shows that the list is replaced, not appended to.
        std::vector<std::wstring> list{L"stale"};
        EXPECT_EQ(c.expected.size(), Utility::SplitLimited(&list, c.text, c.limit));
        EXPECT_EQ(c.expected, list);
    }
    // Split has no limit and keeps empty items in the middle and at the end.
    EXPECT_EQ((std::vector<std::wstring>{L"deu", L"", L"fra", L""}), Utility::Split(L"deu||fra|"));
}

// An escape that is unknown or incomplete stays as written. Hexadecimal 041 and octal 101 are both
// 65, the letter A. Numeric escapes also need enough text behind them: `\101ZZ` is decoded, while
// `\101Z`, one character shorter, is not. Decoded text is not read again, so an escaped backslash
// followed by n does not become a line break.
TEST(Unescape, DecodesCStyleEscapes) {
    struct Case {
        std::wstring text;
        std::wstring expected;
    };
    const Case cases[] = {
        {L"", L""},
        {L"a\\tb", L"a\tb"},
        {L"\\n\\t\\v\\r\\f\\a\\?\\'\\\"x", L"\n\t\v\r\f\a?'\"x"},
        {L"\\\\n", L"\\n"},
        {L"\\b\\0x", L"\\b\\0x"},    // no \b and no \0
        {L"\\x041Z", L"AZ"},         // exactly three hexadecimal digits
        {L"\\x041", L"\\x041"},      // digits reach the last character
        {L"\\x41ZZZ", L"\\x41ZZZ"},  // two digits are not enough
        {L"\\x000ZZ", L"\\x000ZZ"},  // a value of 0 stays as written
        {L"\\101ZZ", L"AZZ"},
        {L"ab\\101", L"ab\\101"},  // an octal escape within the last five characters
        {L"\\101Z", L"\\101Z"},
        {L"\\12ZZZZ", L"\\12ZZZZ"},  // fewer than three octal digits
        {L"\\u00e9tait", L"\u00e9tait"},
        {L"\\U000000e9xx", L"\u00e9xx"},
        {L"\\UFFFFFFFFxx", L"\uFFFFxx"},  // above 7FFFFFFF: cut to 16 bits, no overflow
        {L"\\U00010041xx", L"Axx"},       // cut to 16 bits
        {L"end\\", L"end\\"},
        {L"\\q", L"\\q"},
        {L"Hello\\nWorld\\t!", L"Hello\nWorld\t!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expected, Utility::Unescape(c.text));
    }
}

TEST(ReadIniSection, ReadsASectionLongerThanTheFirstBufferWhole) {
    ScratchFolder temp;
    std::string text = "[ConfigNames]\r\n";
    // The entries come to roughly 79,000 characters, so the section has to be read again with a
    // larger buffer. Numbering them makes a lost beginning or end visible.
    for (int i = 0; i < 3000; ++i) text += "Name" + std::to_string(i) + "=Value number " + std::to_string(i) + "\r\n";
    text += "[Other]\r\nx=y\r\n";
    WriteBytes(temp / L"AdditionalSettings.ini", text);

    const auto entries = Utility::ReadIniSection(L"ConfigNames", temp / L"AdditionalSettings.ini");
    // Fatal, because front and back must not be called on an empty list.
    ASSERT_EQ(3000u, entries.size());
    EXPECT_EQ(L"Name0=Value number 0", entries.front());
    EXPECT_EQ(L"Name2999=Value number 2999", entries.back());
    // A missing section gives an empty list, not an error.
    EXPECT_TRUE(Utility::ReadIniSection(L"Missing", temp / L"AdditionalSettings.ini").empty());
}

// Beyond the bound the reader returns fewer entries and reports this through its last parameter,
// but the entries it does return must be complete.
TEST(ReadIniSection, CutsASectionBeyondItsBoundAtAWholeEntry) {
    ScratchFolder temp;
    std::string text = "[Big]\r\n";
    const std::string value(1000, 'v');
    for (int i = 0; i < 1100; ++i) text += "Key" + std::to_string(i) + "=" + value + "\r\n";  // about 1.1M characters
    WriteBytes(temp / L"AdditionalSettings.ini", text);

    bool cut = false;
    const auto entries = Utility::ReadIniSection(L"Big", temp / L"AdditionalSettings.ini", &cut);
    EXPECT_TRUE(cut);
    // Without this check an empty result would pass, since the loop below would have nothing to
    // compare.
    ASSERT_FALSE(entries.empty());
    EXPECT_LT(entries.size(), 1100u);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Comparing each entry in full catches a last value that was cut short as well as a gap or
        // a change in order.
        ASSERT_EQ(L"Key" + std::to_wstring(i) + L"=" + std::wstring(1000, L'v'), entries[i]);
    }
}
