// Tidewell's command line: every option with "--", "/" and its short form, values, modes and failures.
#include "App.h"

#include <gtest/gtest.h>

namespace {

// Feeds whole command lines, program name first, to a fresh App and compares the result of
// ParseCommandLine and the getters with a table row. An Expected that names only ok stands for a
// plain install with additional settings in use. When ok is false the other fields are not
// compared, so their defaults mean nothing there. The later tests take the options one alias at a
// time, then the rewriting of the install information path and the frame of the usage text.
struct Expected {
    bool ok;
    bool help = false;
    bool useAdditionalSettings = true;
    const wchar_t* mode = L"install";
};

}  // namespace

TEST(CommandLine, ParsesEveryOptionAndItsFailures) {
    struct Case {
        const wchar_t* line;
        Expected expected;
    };
    // A bare program name is accepted, but once there are options the product is required unless
    // help is asked for. An option's value may not be absent or begin with "-" or "/". An unknown
    // mode is no failure: "upgrade" reads back as install with additional settings off.
    const Case cases[] = {
        {L"Tidewell.exe", {true, false, false}},
        {L"Tidewell.exe /?", {true, true, false}},
        {L"Tidewell.exe -?", {true, true, false}},
        {L"Tidewell.exe --HELP /product NARV /s C:\\Setup", {true, true, true}},
        {L"Tidewell.exe -h", {true, true, false}},
        {L"Tidewell.exe /H", {true, true, false}},
        {L"Tidewell.exe /help", {true, true, false}},
        {L"Tidewell.exe --product NARV", {true, false, false}},
        {L"Tidewell.exe --version 2020", {false}},
        {L"Tidewell.exe -p NARV -M Repair", {true, false, true, L"Repair"}},
        {L"Tidewell.exe /p NARV /mode UNINSTALL", {true, false, true, L"UNINSTALL"}},
        {L"Tidewell.exe /p NARV --mode upgrade", {true, false, false, L"install"}},
        {L"Tidewell.exe /p NARV --mode install --mode repair", {true, false, true, L"repair"}},
        {L"Tidewell.exe /p NARV --mode", {false}},
        {L"Tidewell.exe /p NARV --mode -x", {false}},
        {L"Tidewell.exe /p NARV --log -x", {false}},
        {L"Tidewell.exe /p NARV --log /x", {false}},
        {L"Tidewell.exe /p NARV /s", {false}},
        {L"Tidewell.exe /p", {false}},
        {L"Tidewell.exe /p NARV /i", {false}},
        {L"Tidewell.exe /product NARV /sourceDir C:\\Setup", {true}},
        {L"Tidewell.exe /product NARV /quiet -a C:\\A.ini", {true}},
        {L"Tidewell.exe /product NARV /quiet", {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        App app;
        ASSERT_EQ(c.expected.ok, app.ParseCommandLine(c.line));
        if (!c.expected.ok) continue;
        EXPECT_EQ(c.expected.help, app.IsHelpRequested());
        EXPECT_EQ(c.expected.useAdditionalSettings, app.UseAdditionalSettings());
        // The mode is reported as typed, so Repair and UNINSTALL keep their case.
        EXPECT_EQ(c.expected.mode, app.GetMode());
    }
}

TEST(CommandLine, EveryAliasFillsItsField) {
    struct Case {
        const wchar_t* alias;
        // A pointer to the getter lets one loop check different fields. A getter listed here must
        // be const and return std::wstring by value, or the table does not compile.
        std::wstring (App::*field)() const;
    };
    const Case cases[] = {
        {L"--sourcedir", &App::GetSourceDir},
        {L"/SOURCEDIR", &App::GetSourceDir},
        {L"-s", &App::GetSourceDir},
        {L"/s", &App::GetSourceDir},
        {L"--log", &App::GetLog},
        {L"/log", &App::GetLog},
        {L"-ld", &App::GetLog},
        {L"/ld", &App::GetLog},
        {L"-lp", &App::GetLog},
        {L"/LP", &App::GetLog},
        {L"--additionalSettings", &App::GetAdditionalSettingsOption},
        {L"/additionalsettings", &App::GetAdditionalSettingsOption},
        {L"-a", &App::GetAdditionalSettingsOption},
        {L"/A", &App::GetAdditionalSettingsOption},
        {L"--version", &App::GetVersion},
        {L"/version", &App::GetVersion},
        {L"-v", &App::GetVersion},
        {L"/v", &App::GetVersion},
        {L"--fullversion", &App::GetFullVersion},
        {L"/FullVersion", &App::GetFullVersion},
        {L"-fv", &App::GetFullVersion},
        {L"/fv", &App::GetFullVersion},
        {L"--language", &App::GetLanguage},
        {L"/language", &App::GetLanguage},
        {L"-l", &App::GetLanguage},
        {L"/L", &App::GetLanguage},
        {L"--installinfo", &App::GetInstallInfo},
        {L"/installinfo", &App::GetInstallInfo},
        {L"-i", &App::GetInstallInfo},
        {L"/i", &App::GetInstallInfo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alias);
        App app;
        // The alias appears twice on the line, so one parse shows both that it is recognised and
        // which value wins.
        const std::wstring line =
            std::wstring(L"Tidewell.exe --product NARV ") + c.alias + L" Value1 " + c.alias + L" Value2";
        ASSERT_TRUE(app.ParseCommandLine(line.c_str()));
        EXPECT_EQ(L"Value2", (app.*c.field)());  // a repeated option keeps the last value
    }
    // Product has its own loop because the line above already carries a --product.
    for (const wchar_t* alias : {L"--product", L"/product", L"-p", L"/P"}) {
        SCOPED_TRACE(alias);
        App app;
        ASSERT_TRUE(app.ParseCommandLine((std::wstring(L"Tidewell.exe ") + alias + L" Lumaro").c_str()));
        EXPECT_EQ(L"Lumaro", app.GetProduct());
    }
    // Mode has its own loop because Value1 and Value2 are not modes and would read back as
    // install.
    for (const wchar_t* alias : {L"--mode", L"/mode", L"-m", L"/M"}) {
        SCOPED_TRACE(alias);
        App app;
        ASSERT_TRUE(app.ParseCommandLine((std::wstring(L"Tidewell.exe -p NARV ") + alias + L" repair").c_str()));
        EXPECT_EQ(L"repair", app.GetMode());
    }
}

TEST(CommandLine, InstallInfoTurnsDoubledBackslashesIntoOne) {
    struct Case {
        const wchar_t* value;
        const wchar_t* expected;
    };
    // Pairs are replaced once, without looking at the result again: four leading backslashes
    // become two, which keeps a server path a server path.
    const Case cases[] = {
        {L"C:\\\\Info\\\\", L"C:\\Info\\"},
        {L"C:\\Info", L"C:\\Info"},
        {L"C:\\\\\\Info", L"C:\\\\Info"},  // three become two
        {L"\\\\\\\\server\\\\share", L"\\\\server\\share"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        App app;
        // The option after the value shows that a path ending in backslashes does not swallow what
        // follows it.
        ASSERT_TRUE(
            app.ParseCommandLine((std::wstring(L"Tidewell.exe -p NARV -i ") + c.value + L" -m repair").c_str()));
        EXPECT_EQ(c.expected, app.GetInstallInfo());
    }
}

TEST(CommandLine, UsageTextFrame) {
    const std::wstring usage = kUsageText;
    EXPECT_EQ(0u, usage.find(L"\n------"));
    // "optional." has nine characters, so the match plus 9 is the first of the two closing line
    // feeds. It must be the second to last character, which means that nothing follows them.
    EXPECT_EQ(usage.size() - 2, usage.rfind(L"optional.\n\n") + 9);
    EXPECT_EQ(std::wstring::npos, usage.find_first_of(L"\r\t"));
    EXPECT_NE(std::wstring::npos, usage.find(L"\n--installinfo, /installinfo, -i, /i [InstallationInformationPath]\n"));
}
