// The component-installer runner in process: component sections, where installers are found, how their exit
// codes become results, Windows Installer command lines and the private download folder. Installers are the
// component-installer double, which records how it was started.
#include "RunnerFixture.h"

#include "InstallUtility.h"
#include "Utility.h"

#include <gtest/gtest.h>

using namespace tidewell_test;

// Drives CustomInstallUtility against settings files that the tests write as INI text. Some tests
// stop at one step, such as ReadComponentInfo, AddToArguments or GetOutputFilePath, while others
// call RunInstaller, which reads the section, finds the installer, starts it and turns its exit
// code into a result. Settings have to be written before the call that reads them, and a runner
// made earlier picks up the rewritten file. Calls() then shows what the installer double was
// started with, and Messages() shows what the runner logged, which tells apart failures that share
// one result code.
TEST_F(RunnerFixture, ComponentSectionsAreReadForTheMode) {
    struct Case {
        const char* section;  // the body of section [C]
        const wchar_t* mode;
        // False when Name or File is missing, and when msiexec has no arguments for an install: a
        // ProductCode alone is enough for an uninstall only.
        bool valid;
        // For install and repair, InstallArguments wins over Arguments. Uninstall does not fall
        // back: with Arguments=/any and no uninstallArguments the result is empty, so install
        // switches are not passed to an uninstall.
        std::wstring arguments;
        // The file name alone does not decide this. File=msiexec with "/qn" is a valid section but
        // yields false, because the arguments name neither a package nor a product code.
        bool isMsiexec;
    };
    const Case cases[] = {
        {"Name=N\nFile=setup.exe\ninstallArguments=/i\nArguments=/any\n", L"install", true, L"/i", false},
        {"Name=N\nFile=setup.exe\nInstallArguments=/inst\nArguments=/any\n", L"repair", true, L"/inst", false},
        {"Name=N\nFile=setup.exe\nArguments=/any\n", L"Repair", true, L"/any", false},
        {"Name=N\nFile=setup.exe\nInstallArguments=/inst\nArguments=/any\n", L"uninstall", true, L"", false},
        {"Name=N\nFile=setup.exe\nuninstallArguments=/u\n", L"UNINSTALL", true, L"/u", false},
        // Uninstalling by product code needs no arguments; a code with a blank stays one argument.
        {"Name=N\nFile=msiexec\nProductCode=ABC\n", L"uninstall", true, L"/qn /x {ABC} REBOOT=ReallySuppress", true},
        {"Name=N\nFile=msiexec\nProductCode={A B}\n", L"uninstall", true, L"/qn /x \"{A B}\" REBOOT=ReallySuppress",
         true},
        {"Name=N\nFile=msiexec.exe\nArguments=/qn /i Package.MSI\n", L"install", true, L"/qn /i Package.MSI", true},
        {"Name=N\nFile=msiexec\nArguments=/qn /x {ABC}\n", L"install", true, L"/qn /x {ABC}", true},
        {"Name=N\nFile=msiexec\nArguments=/qn\n", L"install", true, L"/qn", false},
        {"Name=N\nFile=msiexec\nProductCode=ABC\n", L"install", false, L"", false},
        {"File=setup.exe\nArguments=/any\n", L"install", false, L"", false},
        {"Name=N\nArguments=/any\n", L"install", false, L"", false},
    };
    const auto runner = Runner();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        WriteSettings(std::string("[C]\n") + c.section);
        ComponentInfo info;
        ASSERT_EQ(c.valid, runner->ReadComponentInfo(settings, L"C", c.mode, &info));
        // After a refused section the content of info is not checked, so the last two columns of
        // those rows carry no meaning.
        if (!c.valid) continue;
        EXPECT_EQ(c.arguments, info.arguments);
        EXPECT_EQ(c.isMsiexec, info.isMsiexec);
    }
}

TEST_F(RunnerFixture, ComponentValuesAreNormalised) {
    WriteSettings(
        "[C]\nName=N\nFile=${SourceDir}\\setup.exe\nArguments=/dir ${SourceDir}\nURL=http://host/${SourceDir}\n"
        "ProductCode={ABC\nUpgradeCode=DEF}\nFailCodes=1603|0x643|| 017 |4294967295\nCheckExistence=File|0|x\n");
    const auto runner = Runner();
    ComponentInfo info;
    ASSERT_TRUE(runner->ReadComponentInfo(settings, L"C", L"install", &info));
    // File and Arguments both have ${SourceDir} replaced by the source folder, in contrast to the
    // URL below.
    EXPECT_EQ(source + L"\\setup.exe", info.file);
    EXPECT_EQ(L"/dir " + source, info.arguments);
    EXPECT_EQ(L"http://host/${SourceDir}", info.url);  // never expanded
    // A brace missing on either side is added: "{ABC" lacks the closing one and "DEF}" the opening
    // one, and both come out with a full pair.
    EXPECT_EQ(L"{ABC}", info.productCode);
    EXPECT_EQ(L"{DEF}", info.upgradeCode);
    // Elements are trimmed and read in C notation: 0x643 is 6*256 + 4*16 + 3 = 1603, and " 017 "
    // is octal for 15. The last one is the largest DWORD, so the parser must not stop at the
    // signed range. Duplicates are kept.
    EXPECT_EQ((std::vector<DWORD>{1603, 1603, 15, 0xFFFFFFFFu}), info.failCodes);  // an empty element names none
    EXPECT_EQ(L"File|0|x", info.checkExistence);

    // A number counts as true when it is above zero, so "2" is true and "-1" is false. Of the
    // words, yes and true count in any letter case, and only as the whole value: "yes!" is false.
    const std::pair<const char*, bool> booleans[] = {{"1", true},    {"2", true},  {"Yes", true},
                                                     {"TRUE", true}, {"0", false}, {"-1", false},
                                                     {"on", false},  {"", false},  {"yes!", false}};
    for (const auto& [text, expected] : booleans) {
        SCOPED_TRACE(text);
        WriteSettings(std::string("[C]\nName=N\nFile=setup.exe\nForceRun=") + text + "\nProgramCompatibility=" + text +
                      "\n");
        // The same info is filled again for each row, so the step from "TRUE" to "0" also shows
        // that a false value overwrites an earlier true one.
        ASSERT_TRUE(runner->ReadComponentInfo(settings, L"C", L"install", &info));
        EXPECT_EQ(expected, info.forceRun);
        EXPECT_EQ(expected, info.programCompatibility);
    }
}

// With no fail codes the installer's exit code is the result. With a list, a listed code is
// returned and any other becomes 0, so 3010 against "1603|0x643" gives 0. One bad element drops
// the whole list: for "1603|abc" the exit code 5 stays 5, whereas a list reduced to 1603 would
// have turned it into 0.
TEST_F(RunnerFixture, ExitCodesCountThroughTheFailCodes) {
    ASSERT_TRUE(::CopyFileW(InstallerDouble().c_str(), (source + L"\\Setup.exe").c_str(), FALSE));
    struct Case {
        const char* file;  // with the arguments below
        const char* failCodes;
        // Kept as text because it is pasted behind "/exit=" in the arguments. The last row uses
        // this to append "/x {...}", which gives msiexec a target, so that the run gets as far as
        // the launch.
        const char* exitCode;
        DWORD expected;
    };
    const Case cases[] = {
        {"Setup.exe", "", "3010", 3010},
        {"Setup.exe", "1603|0x643", "1603", 1603},
        {"Setup.exe", "1603|0x643", "3010", 0},
        {"Setup.exe", "1603", "0", 0},
        {"Setup.exe", "", "0", 0},
        // A list that is not wholly exit codes is not applied: the installer's own exit code stands.
        {"Setup.exe", "abc", "1603", 1603},
        {"Setup.exe", "99999999999", "1603", 1603},
        {"Setup.exe", "-1", "1603", 1603},
        {"Setup.exe", "0x", "1603", 1603},
        {"Setup.exe", "08", "1603", 1603},
        {"Setup.exe", "|", "1603", 1603},
        {"Setup.exe", "1603|abc", "5", 5},
        // A Windows Installer program that is missing when it is to start: that launch error stays a failure
        // whatever the fail codes say.
        {"C:\\Missing\\msiexec.exe", "1603", "0 /x {5A1C2E10-0000-0000-0000-000000000000}", ERROR_FILE_NOT_FOUND},
    };
    const auto runner = Runner();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failCodes) + " " + c.exitCode);
        WriteSettings(std::string("[C]\nName=N\nFile=") + c.file + "\nArguments=/exit=" + c.exitCode +
                      "\nFailCodes=" + c.failCodes + "\n");
        // For the missing msiexec.exe the launch error is not in the list "1603". Had it been
        // treated like an exit code, the result would have been 0, a success for a program that
        // did not start.
        EXPECT_EQ(c.expected, runner->RunInstaller(L"C", L"install"));
    }
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunProgram status: Process returned with exit code 3010."));
    EXPECT_TRUE(
        HasMessage(messages, L"InstallUtility::RunProgram failed: File \"C:\\Missing\\msiexec.exe\" does not exist."));
    EXPECT_TRUE(HasMessage(messages,
                           L"InstallUtility::ReadComponentInfo status: FailCodes element '0x' is no exit "
                           L"code; the list is ignored and the installer's exit code counts as it is."));
}

TEST_F(RunnerFixture, InstallersAreFoundBesideTheBundleThenBesideTheSettingsFile) {
    // The settings file lies in a folder of its own; a name that climbs out of the source folder finds nothing.
    const std::wstring elsewhere = temp / L"Elsewhere";
    MakeFolders(elsewhere);
    MakeFolders(source + L"\\Sub");
    const std::wstring ownSettings = elsewhere + L"\\AdditionalSettings.ini";
    ASSERT_TRUE(::CopyFileW(InstallerDouble().c_str(), (source + L"\\Sub\\InSource.exe").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(InstallerDouble().c_str(), (elsewhere + L"\\InSettings.exe").c_str(), FALSE));
    // This file really exists one level above Elsewhere, so "..\Outside.exe" would be found from
    // the settings folder if climbing were allowed. The failure expected below therefore comes
    // from the refusal and not from an absent file.
    ASSERT_TRUE(::CopyFileW(InstallerDouble().c_str(), (temp / L"Outside.exe").c_str(), FALSE));
    WriteBytes(ownSettings,
               "[Source]\nName=S\nFile=Sub\\InSource.exe\nArguments=/s\n"
               "[Settings]\nName=T\nFile=InSettings.exe\nArguments=/t\n"
               "[Climb]\nName=C\nFile=..\\Outside.exe\nArguments=/c\n");

    // Set up by hand because the settings folder has to differ from the source folder; otherwise
    // the two search places could not be told apart.
    auto runner = std::make_unique<CustomInstallUtility>(environment, logger);
    // Passed with a trailing backslash, while the paths expected below have a single separator, so
    // the runner has to cope with both spellings.
    ASSERT_TRUE(runner->SetSourceDir(source + L"\\"));
    ASSERT_TRUE(runner->SetSettingsFilePath(ownSettings));
    const std::wstring before = [] {
        wchar_t folder[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, folder);
        return std::wstring(folder);
    }();

    EXPECT_EQ(0u, runner->RunInstaller(L"Source", L"install"));
    EXPECT_EQ(0u, runner->RunInstaller(L"Settings", L"install"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, runner->RunInstaller(L"Climb", L"install"));

    const auto calls = Calls();
    // Three runs but two launches: the climbing name must fail before anything is started. The
    // assertion also guards the indexing that follows.
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(source + L"\\Sub\\InSource.exe", calls[0].program);
    EXPECT_EQ(source + L"\\Sub", calls[0].folder);  // run from its own folder
    EXPECT_EQ(L"/s", calls[0].arguments);
    EXPECT_EQ(elsewhere + L"\\InSettings.exe", calls[1].program);
    EXPECT_EQ(elsewhere, calls[1].folder);
    EXPECT_TRUE(HasMessage(Messages(),
                           L"InstallUtility::RunInstaller failed: The installer does not exist in either the source "
                           L"directory or the settings file directory and the URL was not specified."));
    wchar_t after[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_EQ(before, after);  // set back
}

// An empty name, an unreadable section and an unresolved target are refused before any launch. The
// last two share ERROR_UNIDENTIFIED_ERROR, so the log messages at the end are what proves which
// step failed.
TEST_F(RunnerFixture, RunnerFailuresHaveTheirOwnResults) {
    WriteSettings("[NoName]\nFile=setup.exe\n[MsiexecWithoutTarget]\nName=N\nFile=msiexec\nArguments=/qn\n");
    auto runner = Runner();
    EXPECT_EQ(ERROR_INVALID_PARAMETER, runner->RunInstaller(L"", L"install"));
    EXPECT_EQ(ERROR_UNIDENTIFIED_ERROR, runner->RunInstaller(L"NoName", L"install"));
    EXPECT_EQ(ERROR_UNIDENTIFIED_ERROR, runner->RunInstaller(L"Missing", L"install"));
    // msiexec with arguments that name neither a package nor a product code has no target.
    WriteSettings("[C]\nName=N\nFile=msiexec\nArguments=/qn /i {\n");
    // The section itself is complete and reads without error; the lone "{" is no product code, so
    // it is GetOutputFilePath that fails.
    EXPECT_EQ(ERROR_UNIDENTIFIED_ERROR, runner->RunInstaller(L"C", L"install"));

    // No setter has succeeded on this runner, so RunInstaller stops at the empty settings path.
    // The setters report a missing folder, a missing file and an empty log path by returning
    // false.
    CustomInstallUtility unset{environment, logger};
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, unset.RunInstaller(L"C", L"install"));
    EXPECT_FALSE(unset.SetSourceDir(temp / L"Missing"));
    EXPECT_FALSE(unset.SetSettingsFilePath(temp / L"Missing.ini"));
    EXPECT_FALSE(unset.SetLogDirectoryPath(L""));
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunInstaller failed: installerName is empty."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunInstaller failed: ReadComponentInfo returned false."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunInstaller failed: GetOutputFilePath returned false."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::RunInstaller failed: settingsFilePath is empty."));
}

// The reinstall properties are appended first and the log option last. Each part is left out if
// the command already has it, in any letter case. REINSTALLMODE=a does not pass for REINSTALL: the
// given mode stays and only REINSTALL=ALL is added. Either /L*V or /log suppresses the second log
// option.
TEST_F(RunnerFixture, WindowsInstallerCommandsGetReinstallAndLogOptions) {
    struct Case {
        const wchar_t* arguments;
        bool reinstall;
        std::wstring expected;
    };
    // The log is named after the component, and the path is quoted because "Component A" contains
    // a blank.
    const std::wstring log = L" /l*v \"" + logs + L"\\Component A.log\"";
    const Case cases[] = {
        {L"/qn /i a.msi", false, L"/qn /i a.msi" + log},
        {L"/qn /i a.msi", true, L"/qn /i a.msi REINSTALL=ALL REINSTALLMODE=vomus" + log},
        {L"/qn /i a.msi reinstall=ALL", true, L"/qn /i a.msi reinstall=ALL REINSTALLMODE=vomus" + log},
        {L"/qn /i a.msi REINSTALLMODE=a", true, L"/qn /i a.msi REINSTALLMODE=a REINSTALL=ALL" + log},
        {L"/qn /i a.msi /L*V x.log", false, L"/qn /i a.msi /L*V x.log"},
        {L"/qn /i a.msi /log x.log", true, L"/qn /i a.msi /log x.log REINSTALL=ALL REINSTALLMODE=vomus"},
    };
    const auto runner = Runner();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ComponentInfo info;
        info.name = L"Component A";
        info.arguments = c.arguments;
        // Set by hand because ReadComponentInfo, which normally decides it, is not called here.
        info.isMsiexec = true;
        runner->AddToArguments(&info, c.reinstall);
        EXPECT_EQ(c.expected, info.arguments);
    }
    EXPECT_TRUE(HasMessage(Messages(), L"InstallUtility::AddToArguments status: Did not add the REINSTALL property."));

    // Not a Windows Installer command: nothing is added. A name that is no plain file name gets no log.
    ComponentInfo setup;
    setup.name = L"Setup";
    setup.arguments = L"/quiet";
    // Here isMsiexec keeps its default, and even a requested reinstall leaves the arguments alone:
    // an ordinary setup program would not understand Windows Installer properties.
    runner->AddToArguments(&setup, true);
    EXPECT_EQ(L"/quiet", setup.arguments);
    ComponentInfo climbing;
    // Used as a file name, this would put the log outside the log folder.
    climbing.name = L"..\\..\\Elsewhere";
    climbing.arguments = L"/qn /i a.msi";
    climbing.isMsiexec = true;
    runner->AddToArguments(&climbing, false);
    EXPECT_EQ(L"/qn /i a.msi", climbing.arguments);
    ComponentInfo quoted;
    // The quote would close the quoted log path early, and msiexec would then read "/qn /x {X" as
    // switches of its own.
    quoted.name = L"Evil\" /qn /x {X";
    quoted.arguments = L"/qn /i a.msi";
    quoted.isMsiexec = true;
    runner->AddToArguments(&quoted, false);
    EXPECT_EQ(L"/qn /i a.msi", quoted.arguments);
}

// The target is returned without its quotes, so "My Package.msi" keeps its blank and can be used
// as a path. The extension matches in any letter case, and a log file such as x.log is not
// mistaken for the target. When nothing is found the target is empty.
TEST_F(RunnerFixture, MsiexecTargetsAreThePackageOrTheProductCode) {
    struct Case {
        const wchar_t* arguments;
        bool found;
        const wchar_t* target;
    };
    const Case cases[] = {
        {L"/qn /i \"My Package.msi\" REBOOT=ReallySuppress", true, L"My Package.msi"},
        {L"/qn /x {ABC} /l*v x.log", true, L"{ABC}"},
        {L"/i sub\\a.MSI", true, L"sub\\a.MSI"},
        {L"/qn /i {", false, L""},
        {L"", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::wstring target;
        EXPECT_EQ(c.found, InstallUtility::GetMsiexecTarget(c.arguments, &target));
        EXPECT_EQ(c.target, target);
    }
}

// The inner block limits the life of both runners, so the folder can be checked while they exist
// and again after they are destroyed. The test stops at GetOutputFilePath and does not call
// RunInstaller.
TEST_F(RunnerFixture, DownloadsGoToAPrivateFolderOfTheRunThatGoesWithIt) {
    WriteSettings(
        "[C]\nName=N\nFile=Sub\\Fetched.exe\nURL=http://127.0.0.1:9/x\n[Climb]\nName=N\nFile=..\\..\\Up.exe\n");
    std::wstring folder;
    {
        const auto runner = Runner();
        const auto other = Runner();
        ComponentInfo info;
        ASSERT_TRUE(runner->ReadComponentInfo(settings, L"C", L"install", &info));
        std::wstring path;
        ASSERT_TRUE(runner->GetOutputFilePath(info, &path));
        folder = runner->GetDownloadFolder();
        EXPECT_EQ(folder + L"\\Sub\\Fetched.exe", path);
        // Cutting off the last element shows that the folder lies directly in the temporary folder
        // and not deeper.
        EXPECT_EQ(Utility::GetTempPath(), folder.substr(0, folder.find_last_of(L'\\')));
        EXPECT_TRUE(Utility::IsDirectory(folder));

        ASSERT_TRUE(runner->ReadComponentInfo(settings, L"Climb", L"install", &info));
        ASSERT_TRUE(runner->GetOutputFilePath(info, &path));
        EXPECT_EQ(folder + L"\\Up.exe", path);  // kept inside under its last element

        ASSERT_TRUE(other->GetOutputFilePath(info, &path));
        // Two runners alive at the same time must not share a folder, or one could overwrite or
        // remove what the other fetched.
        EXPECT_NE(folder, other->GetDownloadFolder());
        WriteBytes(path, "left behind");

        // Only msiexec's target can be a product code; a file named like one is looked for like any file.
        WriteSettings("[Braces]\nName=N\nFile={5A1C2E10-0000-0000-0000-000000000000}\nURL=http://127.0.0.1:9/x\n");
        ASSERT_TRUE(runner->ReadComponentInfo(settings, L"Braces", L"install", &info));
        ASSERT_TRUE(runner->GetOutputFilePath(info, &path));
        EXPECT_EQ(folder + L"\\{5A1C2E10-0000-0000-0000-000000000000}", path);
    }
    EXPECT_FALSE(Exists(folder));
}

// The installer runs with its own folder as the current directory, which is set back afterwards; a folder that
// is the current one already, in any letter case, is left as it is.
TEST_F(RunnerFixture, TheInstallerRunsInItsOwnFolder) {
    ASSERT_TRUE(::CopyFileW(InstallerDouble().c_str(), (source + L"\\Setup.exe").c_str(), FALSE));
    WriteSettings("[C]\nName=N\nFile=Setup.exe\nArguments=/quiet\n");
    // The current directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    wchar_t saved[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    const auto runner = Runner();
    const auto currentDirectory = [] {
        wchar_t folder[MAX_PATH] = {};
        ::GetCurrentDirectoryW(MAX_PATH, folder);
        return std::wstring(folder);
    };
    // The same folder in different letters: a case-sensitive comparison would take it for another
    // one and change the directory needlessly.
    std::wstring sourceInCapitals = source;
    ::CharUpperBuffW(sourceInCapitals.data(), static_cast<DWORD>(sourceInCapitals.size()));
    for (const std::wstring& start : {std::wstring(L"C:\\"), sourceInCapitals}) {
        SCOPED_TRACE(start);
        ASSERT_TRUE(::SetCurrentDirectoryW(start.c_str()));
        const size_t before = Messages().size();
        EXPECT_EQ(0u, runner->RunInstaller(L"C", L"install"));
        EXPECT_EQ(start, currentDirectory());
        const auto messages = Messages();
        const bool changed =
            HasMessage(std::vector<std::wstring>(messages.begin() + before, messages.end()),
                       L"InstallUtility::RunInstaller status: Setting current directory to " + source + L".");
        EXPECT_EQ(start == L"C:\\", changed);
    }
    ::SetCurrentDirectoryW(saved);
    // The first launch began in C:\, yet the double recorded the source folder, so the change took
    // effect before the process started.
    EXPECT_EQ(source, Calls().at(0).folder);
}

// Whatever follows "=" becomes ***, up to the next blank or, for a quoted value, the closing
// quote. The rest, including double blanks and quoted paths without "=", stays as written. Names
// are not judged, so even /exit=3 is masked.
TEST_F(RunnerFixture, LaunchLinesHideValues) {
    struct Case {
        const wchar_t* text;
        const wchar_t* masked;
    };
    const Case arguments[] = {
        {L"/qn /i a.msi PIDKEY=1234-5678 /l*v \"C:\\a b.log\"", L"/qn /i a.msi PIDKEY=*** /l*v \"C:\\a b.log\""},
        {L"PASSWORD=\"two words\"  /quiet", L"PASSWORD=***  /quiet"},
        {L"/exit=3", L"/exit=***"},
        {L"", L""},
    };
    for (const auto& c : arguments) EXPECT_EQ(c.masked, Utility::MaskArgumentValues(c.text)) << c.text;

    ASSERT_TRUE(::CopyFileW(InstallerDouble().c_str(), (source + L"\\Setup.exe").c_str(), FALSE));
    WriteSettings("[C]\nName=N\nFile=Setup.exe\nArguments=/quiet SECRET=hunter2\n");
    EXPECT_EQ(0u, Runner()->RunInstaller(L"C", L"install"));
    // Masking applies to the log text only; the installer must still receive the real value.
    EXPECT_EQ(L"/quiet SECRET=hunter2", Calls().at(0).arguments);
    // Searches each message of the run, because the arguments could reach the log from more than
    // the launch line.
    for (const auto& message : Messages()) EXPECT_EQ(std::wstring::npos, message.find(L"hunter2")) << message;
}
