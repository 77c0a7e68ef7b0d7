// The product facts with their fallbacks, the installation-information folder and running a program.
#include "App.h"
#include "Utility.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace tidewell_test;

namespace {

// Keeps a path with blanks together as one argument. Quotes inside the text are not escaped.
std::wstring Quote(const std::wstring& text) { return L"\"" + text + L"\""; }

}  // namespace

TEST(Getters, LanguagesFallBackToTheOptionAndEnglish) {
    struct Case {
        const wchar_t* options;
        const wchar_t* expected;
    };
    // English is added at the end when it is missing. ENU already counts as English whatever its
    // case, so the second list stays as it is, and without the option English stands alone.
    const Case cases[] = {
        {L"-l deu", L"deu|enu"},
        {L"-l ENU|deu", L"ENU|deu"},
        {L"", L"enu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        App app;
        // The made-up product name keeps languages that belong to a real product on the machine
        // out of the result.
        const std::wstring line = L"Tidewell.exe -p " + UniqueName(L"NoSuchProduct") + L" -v 2020 " + c.options;
        ASSERT_TRUE(app.ParseCommandLine(line.c_str()));
        EXPECT_EQ(c.expected, app.GetProductLanguages());
    }
}

TEST(Getters, SettingsFileOverridesVersionAndLanguages) {
    ScratchFolder temp;
    // Both values compete with the options -v 2020 and -l ita below, and the file must win. Its
    // language list is taken as written: unlike a list from the option, it gets no enu added.
    WriteBytes(temp / L"AdditionalSettings.ini",
               "[Product Information]\r\nProduct Version=2030\r\nProduct Languages=fra|deu\r\n");
    App app;
    const std::wstring line = L"Tidewell.exe -p NARV -v 2020 -l ita -s " + Quote(temp.path());
    ASSERT_TRUE(app.ParseCommandLine(line.c_str()));
    // Only the folder was given with -s; the file is found there by its fixed name.
    EXPECT_EQ(temp / L"AdditionalSettings.ini", app.GetAdditionalSettings());
    EXPECT_EQ(L"2030", app.GetProductVersion());
    EXPECT_EQ(L"fra|deu", app.GetProductLanguages());

    WriteBytes(temp / L"Empty.ini", "[Product Information]\r\nProduct Version=\r\n");
    App empty;
    ASSERT_TRUE(empty.ParseCommandLine((L"Tidewell.exe -p NARV -v 2020 -a " + Quote(temp / L"Empty.ini")).c_str()));
    // A key that is there without a value still overrides -v 2020, so the version is empty. The
    // languages key is missing altogether, which leads to the usual fallback instead.
    EXPECT_EQ(L"", empty.GetProductVersion());  // present but empty
    EXPECT_EQ(L"enu", empty.GetProductLanguages());
}

TEST(Getters, VersionsDefaultToTheProgramsOwn) {
    App app;
    ASSERT_TRUE(app.ParseCommandLine(L"Tidewell.exe -p NARV -fv 2020.1.2.3"));
    // The full version given with -fv does not feed the short one, which stays at the program's
    // own major number.
    EXPECT_EQ(L"0", app.GetProductVersion());  // the test program has no version resource
    EXPECT_EQ(L"2020.1.2.3", app.GetProductFullVersion());
    App plain;
    ASSERT_TRUE(plain.ParseCommandLine(L"Tidewell.exe -p NARV"));
    EXPECT_EQ(L"0.0.0.0", plain.GetProductFullVersion());
}

TEST(Getters, SettingsFileSearch) {
    ScratchFolder source;
    ScratchFolder info;
    WriteBytes(source / L"AdditionalSettings.ini", "[options]\r\n");
    WriteBytes(info / L"AdditionalSettings.ini", "[options]\r\n");
    const std::wstring missing = source / L"Missing.ini";

    struct Case {
        std::wstring options;
        std::wstring expected;
    };
    // A file named with -a wins if it exists, then comes the source folder, and the information
    // folder counts only in the modes that may use it. The mode is read in any case, as Uninstall
    // shows. In the last case neither folder is given and the named file is missing, so the answer
    // is empty, not the missing path.
    const Case cases[] = {
        // A missing file named by the option: the one in the source folder is used.
        {L"-a " + Quote(missing) + L" -s " + Quote(source.path()), source / L"AdditionalSettings.ini"},
        {L"-a " + Quote(info / L"AdditionalSettings.ini") + L" -s " + Quote(source.path()),
         info / L"AdditionalSettings.ini"},
        // The kept copy serves repair and uninstall, never install.
        {L"-m install -i " + Quote(info.path()), L""},
        {L"-m repair -i " + Quote(info.path()), info / L"AdditionalSettings.ini"},
        {L"-m Uninstall -i " + Quote(info.path()), info / L"AdditionalSettings.ini"},
        {L"-m repair -a " + Quote(missing), L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // A new App for each case, so that no settings file found for one case can answer for the
        // next.
        App app;
        ASSERT_TRUE(app.ParseCommandLine((L"Tidewell.exe -p NARV -v 2020 " + c.options).c_str()));
        (void)app.GetProductVersion();  // the run computes the version first
        EXPECT_EQ(c.expected, app.GetAdditionalSettings());
    }
}

TEST(Getters, InstallationInformationFolder) {
    // The product identifiers are the build's settings; these are their defaults.
    const std::wstring expected =
        L"C:\\Program Files\\Orinthal Installation Information\\3E45A859-D1B0-431A-95AB-57C06BD6E2AF-2020";
    // The product name is looked up in any case, and an unknown product gives an empty identifier.
    EXPECT_EQ(L"3E45A859-D1B0-431A-95AB-57C06BD6E2AF", Utility::GetProductGuid(L"narv"));
    EXPECT_EQ(L"0AE0204C-5CFB-4A11-8386-E06D85CCF12C", Utility::GetProductGuid(L"LUMARO"));
    EXPECT_EQ(L"", Utility::GetProductGuid(L"Other"));
    EXPECT_EQ(expected, Utility::GetInstallationInformationPath(L"NARV", L"2020"));
    // Without an identifier or a version there is no path at all. A shortened one would name a
    // folder that does not belong to this product and version.
    EXPECT_EQ(L"", Utility::GetInstallationInformationPath(L"Other", L"2020"));
    EXPECT_EQ(L"", Utility::GetInstallationInformationPath(L"NARV", L""));

    App app;
    ASSERT_TRUE(app.ParseCommandLine(L"Tidewell.exe -p NARV -v 2020"));
    (void)app.GetProductVersion();
    // With no -i option, the App arrives at the same folder as the helper does from product and
    // version.
    EXPECT_EQ(expected, app.GetInstallationInformationPath());
}

TEST(UtilityRun, RunsAProgramAndReturnsItsExitCode) {
    ScratchFolder temp;
    Logger logger;
    ASSERT_TRUE(logger.Init(temp / L"Run.log"));

    EXPECT_EQ(7u, Utility::Run(logger, L"cmd", L"/c exit 7"));  // a bare name found on PATH
    // Failures to start come back through the same value as exit codes, as Windows error numbers:
    // 2 for a file that is not found, 87 for an invalid parameter, here an empty program name.
    EXPECT_EQ(2u, Utility::Run(logger, temp / L"Missing.exe", L""));
    EXPECT_EQ(87u, Utility::Run(logger, L"", L""));

    // The logger is still open at this point, so its lines must already be in the file and the
    // file must be readable by others.
    const auto messages = LogMessages(temp / L"Run.log");
    EXPECT_TRUE(HasMessage(messages, L"Utility::Run status: Launching \"cmd\" with arguments [/c exit 7]."));
    EXPECT_TRUE(HasMessage(messages, L"Utility::Run status: Process returned with exit code 7."));
    EXPECT_TRUE(
        HasMessage(messages, L"Utility::Run failed: File \"" + (temp / L"Missing.exe") + L"\" does not exist."));
}
