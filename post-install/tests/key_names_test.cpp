// Key names, modifier names and numbers of [AppConfiguration], and the quoting of the device tool's arguments.
#include "KeyNames.h"
#include "Utility.h"

#include "common/Raii.h"

#include <gtest/gtest.h>

#include <shellapi.h>

#include <string>
#include <vector>

TEST(ParseVirtualKey, NamesAndNumbersBelow255) {
    struct Case {
        const wchar_t* text;
        WORD code;
    };
    const Case cases[] = {
        {L"vk_f5", 0x74},
        {L"VK_F5", 0x74},
        {L"0x74", 0x74},
        {L"116", 0x74},
        {L"0164", 0x74},  // octal
        {L"A", 0x41},
        {L"vk_a", 0x41},
        {L"5", 0x35},  // a digit is a key name, not a number
        {L"Alt", 0x12},
        {L"enter", 0x0D},
        {L"VK_HANGUL", 0x15},
        {L"VK_KANA", 0x15},
        {L"VK_LBUTTON", 0x01},
        {L"VK_NAVIGATION_VIEW", 0x88},
        {L"VK_GAMEPAD_RIGHT_THUMBSTICK_LEFT", 0xDA},
        {L"VK_OEM_CLEAR", 0xFE},
        {L"VK_PA1", 0xFD},
        {L"254", 0xFE},
        {L"0x10041", 0x41},  // the low 16 bits of a number
        {L"12abc", 12},      // the leading number
        {L"", 0},
        {L"255", 0},
        {L"0x100", 0},
        {L"0x10000", 0},
        {L"-1", 0},
        {L"F5", 0},  // not in the table without its prefix
        {L"VK_NONAME", 0},
        {L"VK_IME_ON", 0},
        {L"Escape", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.code, ParseVirtualKey(c.text));
    }
}

TEST(ParseModifiers, NamesJoinedByBarsElseANumber) {
    struct Case {
        const wchar_t* text;
        DWORD mask;
    };
    const Case cases[] = {
        {L"MOD_CONTROL|MOD_ALT", 3},
        {L"mod_shift|mod_norepeat", 0x4004},
        {L"MOD_WIN", 8},
        {L"MOD_CONTROL|8", 2},  // a name was found: the number is ignored
        {L"MOD_CONTROL||MOD_CONTROL", 2},
        {L"6", 6},
        {L"0x4001", 0x4001},
        {L"MOD_CTRL", 0},
        {L"", 0},
        {L"shift", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.mask, ParseModifiers(c.text));
    }
}

TEST(ParseUnsigned, ReadsTheLeadingNumberInCNotation) {
    struct Case {
        const wchar_t* text;
        DWORD value;
    };
    const Case cases[] = {
        {L"0x10", 16},
        {L"16", 16},
        {L"020", 16},
        {L"16px", 16},
        {L"abc", 0},
        {L"", 0},
        {L"4294967295", 0xFFFFFFFF},
        {L"-1", 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value, ParseUnsigned(c.text));
    }
}

TEST(QuoteArgument, ThePlatformsParserReadsBackExactlyTheText) {
    const std::vector<std::wstring> texts = {
        L"Eloquence",
        L"two words",
        L"C:\\Program Files\\Voices\\",  // a trailing backslash must not escape the closing quote
        L"say \"hi\"",
        L"\\\"",
        L"x\" /uninstall /all \"y",  // a quote must not end the argument and add switches
        L"a\\\\\"b",
        L"tab\there",
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        const std::wstring line = L"Perimond.exe /n " + Utility::QuoteArgument(text) + L" /l deu";
        int count = 0;
        LPWSTR* argv = ::CommandLineToArgvW(line.c_str(), &count);
        const raii::UniqueLocal owner{reinterpret_cast<HLOCAL>(argv)};
        ASSERT_EQ(5, count);
        EXPECT_EQ(text, argv[2]);
        EXPECT_EQ(std::wstring(L"/l"), argv[3]);
    }
}
