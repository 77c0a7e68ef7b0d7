// Filling texts that come from outside: translations, the dialog template's text and error descriptions never
// act as printf formats, and a parameter's own placeholders are left alone.
#include <gtest/gtest.h>
#include <windows.h>

#include "manager/TextFormat.h"

TEST(FormatText, FillsOnlyStringPlaceholders) {
    const struct {
        const wchar_t* format;
        const wchar_t* expected;
    } cases[] = {
        {L"%s Install", L"NARV Install"},
        {L"%s needs %s.", L"NARV needs .NET."},
        {L"%ls and %S and %ws", L"NARV and .NET and "},  // a third placeholder without argument stays empty
        {L"No placeholder here.", L"No placeholder here."},
        {L"100%% of %s", L"100% of NARV"},
        {L"%d %n %x %p %", L"%d %n %x %p %"},  // anything else stays as it is, nothing is read
        {L"%s%%s", L"NARV%s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(c.expected, FormatText(c.format, {L"NARV", L".NET"}));
    }
}

TEST(FillErrorPlaceholders, OnePassOverTheDescription) {
    const struct {
        const wchar_t* description;
        const wchar_t* p1;
        const wchar_t* p2;
        HRESULT hr;
        const wchar_t* expected;
    } cases[] = {
        {L"Error %hr: %s1", L"x", L"", static_cast<HRESULT>(0x8A280A12), L"Error 8A280A12: x"},
        {L"A text without placeholders.", L"x", L"y", E_FAIL, L"A text without placeholders."},
        {L"%s1 and %s1, %s2%s3", L"a", L"b", S_OK, L"a and a, b"},
        {L"[%s1|%s2|%hr]", L"%s2 %hr", L"%s1", static_cast<HRESULT>(0x1A), L"[%s2 %hr|%s1|1A]"},
        {L"%s4 %h %s", L"a", L"b", S_OK, L"%s4 %h %s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.expected, FillErrorPlaceholders(c.description, c.p1, c.p2, L"", c.hr));
    }
}
