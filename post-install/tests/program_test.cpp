// Runs the real Tidewell.exe as the bundle does and checks the files, registry values, log lines and exit code
// it leaves. Each test uses a product name of its own, so its data folder under ProgramData and its registry
// keys belong to it alone; both are removed at the end.
#include "ProductFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tidewell_test;

// One install run is checked from four sides: the INI files it changed, the files it must not
// create, the kept copy with the registry entry, and the log. The settings deliberately mix valid
// entries with malformed and escaping ones, so the test also shows that a bad entry is passed over
// without stopping those after it.
TEST_F(ProductFixture, InstallAppliesEverySectionToEveryLanguage) {
    // An absolute target must not be written either.
    const std::wstring absolute = temp / L"Absolute.ini";
    // Adds one more entry in the form file|section|key|value before the run. The kept copy is
    // compared with this changed file further down, so the line has to come before the program
    // starts.
    WritePrivateProfileStringW(L"Configuration Changes", L"Absolute", (absolute + L"|S|K|V").c_str(), settings.c_str());

    // Only the source folder is given. The program finds the settings file through it, as the
    // status entry checked below shows. The assertion is fatal because everything after it reads
    // what this run left behind.
    ASSERT_EQ(0u, RunTidewell(Arguments(L"install", L"--sourcedir " + Quote(source))));

    const std::wstring scripts = dataRoot + L"\\Scripts\\";
    const std::wstring data = dataRoot + L"\\Settings\\";
    // Key assignments go to Default.jkm under Scripts, while the keyboard layout goes to
    // Default.nrv under Settings. Only deu and fra are in this loop, since enu has no scripts
    // folder and is checked separately.
    for (const std::wstring& lang : std::vector<std::wstring>{L"deu", L"fra"}) {
        SCOPED_TRACE(lang);
        const std::wstring jkm = scripts + lang + L"\\Default.jkm";
        EXPECT_EQ(L"SayTime", IniValue(jkm, L"Keys", L"Ctrl+F1"));
        EXPECT_EQ(L"SayDateTwice", IniValue(jkm, L"Keys", L"Ctrl+F2"));  // both entries applied, in file order
        // The Add entry for this key has five tokens where four are required. It is refused as a
        // whole, not cut to fit, so the key must not appear at all.
        EXPECT_EQ(Absent, IniValue(jkm, L"Keys", L"Ctrl+F3"));
        EXPECT_EQ(Absent, IniValue(jkm, L"Keys", L"Alt+F4"));
        // An assignment that no entry mentions must survive the changes made around it.
        EXPECT_EQ(L"KeptScript", IniValue(jkm, L"Keys", L"Ctrl+F9"));
        EXPECT_EQ(L"Laptop", IniValue(data + lang + L"\\Default.nrv", L"options", L"KeyboardType"));
    }
    // Configuration changes need no scripts folder, so enu receives them like the other two
    // languages.
    for (const std::wstring& lang : std::vector<std::wstring>{L"deu", L"fra", L"enu"}) {
        SCOPED_TRACE(lang);
        EXPECT_EQ(L"55", IniValue(data + lang + L"\\Default.nrv", L"Speech", L"Rate"));
        // The value itself contains a bar. Here the fourth token keeps the rest of the entry, so
        // `a|b` arrives whole, whereas an Add entry with a fifth token is refused.
        EXPECT_EQ(L"a|b", IniValue(data + lang + L"\\Custom.ini", L"Section", L"Joined"));
    }
    // enu has no scripts folder: its key assignments fail, the other languages go on.
    EXPECT_EQ(L"Desktop", IniValue(data + L"enu\\Default.nrv", L"options", L"KeyboardType"));
    // The failed assignments must not create the missing folder as a side effect.
    EXPECT_FALSE(Exists(scripts + L"enu"));

    // fra is left out because it has no ConfigNames.ini; its absence is checked after the loop.
    for (const std::wstring& lang : std::vector<std::wstring>{L"deu", L"enu"}) {
        SCOPED_TRACE(lang);
        const std::wstring names = data + lang + L"\\ConfigNames.ini";
        EXPECT_EQ(L"Laptop Config", IniValue(names, L"ConfigNames", L"Laptop"));
        // An entry without an equals sign is stored with an empty value. IniValue returns an empty
        // text for that and Absent for a missing key, so this line proves that the key was
        // written.
        EXPECT_EQ(L"", IniValue(names, L"ConfigNames", L"NoEquals"));
        EXPECT_EQ(L"Default", IniValue(names, L"ConfigNames", L"Default"));
        EXPECT_EQ(L"Example", IniValue(names, L"Domains", L"example.org"));
    }
    EXPECT_FALSE(Exists(data + L"fra\\ConfigNames.ini"));  // never created
    EXPECT_EQ(L"12", IniValue(data + L"VoiceProfiles\\Eloquent.ini", L"Voice", L"Pitch"));

    // These are the places where climbing entries would land if they were followed. Three steps up
    // from `Scripts\deu` lead above dataRoot, which is why productRoot is searched as well.
    EXPECT_FALSE(Exists(productRoot + L"\\Escaped.jkm"));
    EXPECT_FALSE(Exists(productRoot + L"\\Escaped.ini"));
    EXPECT_FALSE(Exists(dataRoot + L"\\Escaped.ini"));
    EXPECT_FALSE(Exists(absolute));

    // The kept copy must match byte for byte, including the entry added at the start, because
    // repair and uninstall later read it in place of the original.
    EXPECT_EQ(ReadBytes(settings), ReadBytes(info + L"\\AdditionalSettings.ini"));
    EXPECT_EQ(OwnVersion, RegistryString(componentsKey, L"Tidewell"));

    const auto messages = Messages();
    const std::wstring ka = L"AdditionalSettingsFile::ProcessKeyAssignmentsForLanguage";
    // The run's status entry, one message over several lines. The Locale folder lists deu, fra and en-US:
    // three-letter names only, in the order the file system lists them, English added at the end.
    const auto status = std::find_if(messages.begin(), messages.end(),
                                     [](const std::wstring& m) { return m.starts_with(L"App::Run status:\n"); });
    // The iterator is dereferenced below, so a missing status entry has to end the test here.
    ASSERT_NE(messages.end(), status);
    // LogMessages joins continuation lines with "\n", so the multi-line entry can be compared as
    // one text.
    const std::wstring statusHead = L"App::Run status:\n    Mode: install\n    Source Directory: " + source +
                                    L"\n    Additional Settings File: " + settings + L"\n    Product: " + product +
                                    L"\n    Product Version: " + version + L"\n    Product Languages: ";
    const std::wstring statusTail = L"\n    Product Full Version: " + OwnVersion;
    // Accepts deu and fra in either order, since the file system decides it, but enu must come
    // last and en-US must not appear.
    EXPECT_TRUE(*status == statusHead + L"deu|fra|enu" + statusTail ||
                *status == statusHead + L"fra|deu|enu" + statusTail)
        << std::string(status->begin(), status->end());
    // HasMessage compares whole messages, so a change to a single word or punctuation mark in the
    // program's log breaks this list. The order of the messages is not checked.
    const std::vector<std::wstring> expectedMessages = {
        L"App::CreateComponentsRegistryEntry status: Wrote the Tidewell entry to [HKEY_LOCAL_MACHINE\\" +
            componentsKey + L"], value: " + OwnVersion + L".",
        L"AdditionalSettingsFile::Process status: Processing the additional settings file '" + settings + L"'.",
        L"AdditionalSettingsFile::InstallAdditionalComponents status: No additional components were specified.",
        ka +
            L"(deu) status: Adding an assignment for the script 'SayTime' to the key 'Ctrl+F1' to the 'Keys' "
            L"section of '" +
            scripts + L"deu\\Default.jkm'.",
        ka + L"(fra) status: The format of the Add entry 'Default.jkm|Keys|Ctrl+F3|a|b' is not valid. 4 tokens "
             L"are required. 5 tokens are present.",
        ka + L"(deu) status: Removing the key assignment 'Alt+F4' from the 'Keys' section of '" + scripts +
            L"deu\\Default.jkm'.",
        ka + L"(deu) status: The format of the Remove entry 'Default.jkm|Keys' is not valid. 3 tokens are required. "
             L"2 tokens are present.",
        ka + L"(deu) status: Setting the keyboard layout to 'Laptop'.",
        ka + L"(deu) status: The entry 'Broken' is invalid. Both key and value are required.",
        ka + L"(enu) failed: The scripts directory could not be found.",
        L"AdditionalSettingsFile::ProcessConfigurationChangesForLanguage(enu) status: The format of the entry "
        L"'Default.nrv|Speech' is not valid. 4 tokens are required. 2 tokens are present.",
        L"AdditionalSettingsFile::ProcessConfigurationChangesForLanguage(deu) status: Setting the setting 'Joined' "
        L"to the value 'a|b' in the 'Section' section of '" +
            data + L"deu\\Custom.ini'.",
        L"AdditionalSettingsFile::ProcessConfigNamesForLanguage(fra) failed: because ConfigNames.ini could not be "
        L"found.",
        L"AdditionalSettingsFile::ProcessDomainsForLanguage(fra) failed: ConfigNames.ini could not be found.",
        L"AdditionalSettingsFile::ProcessConfigNamesForLanguage(deu) status: Adding the entry 'NoEquals=' to the "
        L"ConfigNames section of ConfigNames.ini.",
        L"AdditionalSettingsFile::ProcessDomainsForLanguage(enu) status: Adding the entry 'example.org=Example' to "
        L"the Domains section of ConfigNames.ini.",
        L"AdditionalSettingsFile::ProcessVoiceProfilesChangesstatus: Setting the setting 'Pitch' to the value '12' "
        L"in the 'Voice' section of '" +
            data + L"VoiceProfiles\\Eloquent.ini'.",
        L"AdditionalSettingsFile::ProcessDevices status: No device changes were specified.",
        L"AdditionalSettingsFile::ProcessAppConfiguration status: No Application Configuration changes were "
        L"specified.",
        L"AdditionalSettingsFile::InstallAdditionalSettingsFile status: Copied the settings file '" + settings +
            L"' to '" + info + L"\\AdditionalSettings.ini'.",
        L"App::Run status: Returning EXIT_SUCCESS.",
    };
    for (const auto& expected : expectedMessages) {
        EXPECT_TRUE(HasMessage(messages, expected)) << std::string(expected.begin(), expected.end());
    }
    // The refusal names the entry as written and the folder it had to stay in, so the log tells
    // which line of the settings file was skipped.
    EXPECT_TRUE(HasMessage(messages, ka +
                                         L"(deu) status: The file '..\\..\\..\\Escaped.jkm' does not name a file "
                                         L"inside '" +
                                         scripts + L"deu'. The entry is skipped."));
    // Matches only part of the message, leaving out the folder named after it.
    EXPECT_TRUE(HasMessageContaining(messages, L"The file '" + absolute + L"' does not name a file inside"));
}

// The command line gives product, log and source but neither `-v` nor `-fv`, so the program has to
// work out both versions itself. It also uses the slash form of the options, where other tests use
// dashes.
TEST_F(ProductFixture, VersionsComeFromTheProgramsVersionResource) {
    ASSERT_EQ(0u, RunTidewell(L"/p " + product + L" /ld " + Quote(log) + L" /s " + Quote(source)));
    EXPECT_EQ(OwnVersion, RegistryString(componentsKey, L"Tidewell"));  // the data folder named after the major
    // The value is found only if the major version the program derived leads to the same data
    // folder that the test reads.
    EXPECT_EQ(L"55", IniValue(dataRoot + L"\\Settings\\deu\\Default.nrv", L"Speech", L"Rate"));
    EXPECT_TRUE(HasMessage(Messages(),
                           L"App::GetProductFullVersion status: Getting Product Full Version from the "
                           L"Tidewell component."));
}

// Runs uninstall three times against different installed versions. The kept copy, the
// configuration key and the registry entry together show whether a run acted or stepped aside.
TEST_F(ProductFixture, UninstallRemovesTheCopyTheEntryAndAppConfiguration) {
    // The copy is put in place by hand, so the test does not depend on an install run having
    // worked.
    const std::wstring kept = info + L"\\AdditionalSettings.ini";
    MakeFolders(info);
    CopyFile(settings.c_str(), kept.c_str(), FALSE);
    // Taken before any run, to show at the end that uninstall does not undo key assignments in the
    // scripts.
    const std::string jkmBefore = ReadBytes(dataRoot + L"\\Scripts\\deu\\Default.jkm");

    struct Case {
        const wchar_t* installed;
        bool skipped;
    };
    // The order matters: all cases share one kept copy, and the last one deletes it. A skipped
    // case placed after it would find the copy gone and fail.
    const Case cases[] = {
        {L"2020.2008.0.0", true},  // installed by a newer program: skipped
        {nullptr, true},           // no entry: nothing to uninstall
        {L"2020.1.0.0", false},    // older entry: carried out
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed ? c.installed : L"(none)");
        // Clears what the previous case left in the registry, so that the installed version is
        // exactly the one this case sets, or none.
        DeleteKeyTree(L"SOFTWARE\\Orinthal\\" + product);
        if (c.installed) SetRegistryString(componentsKey, L"Tidewell", c.installed);
        // Created anew for each case, because its survival or removal is one of the signs that the
        // run acted.
        CreateKey(appConfigurationKey);
        // With the old log gone, the messages read below can only come from this run.
        DeleteFile(log.c_str());

        // A skipped uninstall also exits with 0, so the exit code cannot tell the cases apart and
        // the checks below have to.
        EXPECT_EQ(0u, RunTidewell(Arguments(L"uninstall")));

        const auto messages = Messages();
        EXPECT_EQ(c.skipped, Exists(kept));
        EXPECT_EQ(c.skipped, KeyExists(appConfigurationKey));
        // The newer program's entry must stay untouched. In the other two cases nothing may
        // remain: there was no entry to begin with, or the run deleted the older one.
        EXPECT_EQ(c.installed && c.skipped ? std::wstring(c.installed) : Absent,
                  RegistryString(componentsKey, L"Tidewell"));
        // A skipped run ends early, without the closing success message, although its exit code is
        // 0.
        EXPECT_EQ(!c.skipped, HasMessage(messages, L"App::Run status: Returning EXIT_SUCCESS."));
        // Both kinds of skip look alike on disk, so the log has to show which reason applied.
        if (!c.installed) {
            EXPECT_TRUE(HasMessage(messages,
                                   L"App::ShouldIgnoreUninstallRequest status: Failed to get the installed "
                                   L"product version."));
        } else if (c.skipped) {
            EXPECT_TRUE(HasMessage(messages,
                                   L"App::ShouldIgnoreUninstallRequest status: The version being "
                                   L"uninstalled (" +
                                       OwnVersion +
                                       L") is older than the currently installed "
                                       L"version (" +
                                       c.installed + L"). Skipping uninstall."));
        }
    }

    // The run that was carried out used the kept copy, left the data alone and removed the emptied folders.
    const auto messages = Messages();
    // The uninstall command line named no settings file, so this message shows that the program
    // found the kept copy by itself.
    EXPECT_TRUE(HasMessage(messages,
                           L"AdditionalSettingsFile::Process status: Processing the additional settings "
                           L"file '" +
                               kept + L"'."));
    EXPECT_TRUE(HasMessage(messages,
                           L"AdditionalSettingsFile::UninstallAdditionalSettingsFile status: Deleting the "
                           L"settings file '" +
                               kept + L"'."));
    EXPECT_TRUE(HasMessage(messages,
                           L"App::DeleteAppConfigurationKey status: Deleted the registry key "
                           L"[HKEY_LOCAL_MACHINE\\" +
                               appConfigurationKey + L"]."));
    EXPECT_TRUE(HasMessage(messages,
                           L"App::DeleteComponentsRegistryEntry status: Deleted the Tidewell entry from "
                           L"[HKEY_LOCAL_MACHINE\\" +
                               componentsKey + L"]."));
    // Removal goes from the information folder up to its parent and must stop there, leaving the
    // scratch folder that contains them.
    EXPECT_FALSE(Exists(info));
    EXPECT_FALSE(Exists(temp / L"Information"));
    EXPECT_TRUE(Exists(temp.path()));
    EXPECT_EQ(jkmBefore, ReadBytes(dataRoot + L"\\Scripts\\deu\\Default.jkm"));
}

TEST_F(ProductFixture, UninstallRemovesTheEmptiedFoldersOfAFolderGivenWithATrailingBackslash) {
    // The bundle passes the folder with doubled backslashes and one at the end.
    MakeFolders(info);
    CopyFile(settings.c_str(), (info + L"\\AdditionalSettings.ini").c_str(), FALSE);
    // The installed version equals the one being uninstalled, so the request is not skipped as
    // older.
    SetRegistryString(componentsKey, L"Tidewell", OwnVersion);
    // The text ends in two backslashes and a quote. Under the Windows argument rules that pair
    // becomes one backslash and the quote closes the argument, so the program receives
    // `...\Information\\Product-2020\`. A single backslash there would escape the quote instead.
    const std::wstring doubled = L"\"" + temp / L"Information" + L"\\\\Product-2020\\\\\"";

    // The options are spelled out here so that the folder reaches the command line in exactly this
    // raw form.
    EXPECT_EQ(0u, RunTidewell(L"-m uninstall -p " + product + L" -v " + version + L" -fv " + OwnVersion + L" -ld " +
                              Quote(log) + L" -i " + doubled));

    // The parent must be named without the doubled or trailing separators. Merely cutting at the
    // last backslash would yield the same folder again, and Information would be left behind.
    EXPECT_TRUE(HasMessage(Messages(),
                           L"AdditionalSettingsFile::UninstallAdditionalSettingsFile status: Deleting the "
                           L"directory '" +
                               temp / L"Information" + L"'."));
    EXPECT_FALSE(Exists(info));
    EXPECT_FALSE(Exists(temp / L"Information"));
}

// Both runs start with the same kept copy in place and differ only in their mode, so the mode
// alone decides whether the copy is used.
TEST_F(ProductFixture, RepairFindsTheKeptCopyAndInstallDoesNot) {
    MakeFolders(info);
    CopyFile(settings.c_str(), (info + L"\\AdditionalSettings.ini").c_str(), FALSE);
    const std::wstring names = dataRoot + L"\\Settings\\deu\\ConfigNames.ini";

    // A plain install without source folder or settings file has nothing to process.
    EXPECT_EQ(0u, RunTidewell(Arguments(L"install")));
    EXPECT_EQ(Absent, IniValue(names, L"ConfigNames", L"Laptop"));
    // Has to be checked before the repair run, which logs such messages to the same file.
    EXPECT_FALSE(HasMessageContaining(Messages(), L"AdditionalSettingsFile::"));
    // The registry entry is written even when there are no settings to process.
    EXPECT_EQ(OwnVersion, RegistryString(componentsKey, L"Tidewell"));

    // The capital letter is deliberate: the mode is accepted whatever its case.
    EXPECT_EQ(0u, RunTidewell(Arguments(L"Repair")));
    EXPECT_EQ(L"Laptop Config", IniValue(names, L"ConfigNames", L"Laptop"));
    // The kept copy is not copied onto itself.
    EXPECT_FALSE(HasMessageContaining(Messages(), L"could not be copied"));
    // In a repair the settings file found and the place to keep it are the same path, so the copy
    // step must notice this and not report a failure.
    EXPECT_TRUE(HasMessageContaining(Messages(), L"is the kept copy already."));
    // Without a source folder this step fails, yet the repair still exits with 0 because other
    // steps succeeded.
    EXPECT_TRUE(HasMessage(Messages(),
                           L"AdditionalSettingsFile::InstallAdditionalComponentsfailed: "
                           L"CustomInstallUtility::SetSourceDir returned false."));
}

// The settings file exists and only the source folder is missing, so the failure can come from
// nothing but the folder. Unlike a single failing step, this stops the processing as a whole.
TEST_F(ProductFixture, FailedProcessingExitsWithOne) {
    EXPECT_EQ(1u, RunTidewell(Arguments(L"install", L"-s " + Quote(temp / L"Missing") + L" -a " + Quote(settings))));
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages, L"AdditionalSettingsFile::Process failed: sourceDir is not a directory."));
    EXPECT_TRUE(HasMessage(messages, L"App::Run status: Returning EXIT_FAILURE."));
    EXPECT_EQ(OwnVersion, RegistryString(componentsKey, L"Tidewell"));  // written before processing
}

TEST_F(ProductFixture, AdditionalComponentsAreNotRunYetAndAbsentSectionsAreNothingToDo) {
    // Replaces the fixture's settings with a file that has just these two sections, so each
    // remaining step meets an absent section.
    WriteBytes(settings, "[options]\r\nAdditionalComponents=Extra\r\n[Extra]\r\nInstaller=Extra.msi\r\n");
    // Every step but the copy fails or has nothing to do; the copy succeeds, so the run succeeds.
    EXPECT_EQ(0u, RunTidewell(Arguments(L"install", L"-s " + Quote(source))));
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages,
                           L"AdditionalSettingsFile::InstallAdditionalComponents status: Running installer "
                           L"Extra."));
    EXPECT_TRUE(HasMessage(messages,
                           L"AdditionalSettingsFile::InstallAdditionalComponents failed: All additional "
                           L"components installers failed."));
    EXPECT_TRUE(Exists(info + L"\\AdditionalSettings.ini"));
    // An absent section must be logged as a status, not as a failure, so that a small settings
    // file does not fill the log with errors.
    for (const std::wstring& nothing : std::vector<std::wstring>{
             L"ProcessKeyAssignments status: No key assignment or keyboard layout changes were specified.",
             L"ProcessConfigurationChanges status: No configuration changes were specified.",
             L"ProcessConfigNames status: No ConfigNames changes were specified.",
             L"ProcessDomains status: No Domains changes were specified.",
             L"ProcessVoiceProfilesChanges status: No Voice Profiles changes were specified.",
             L"ProcessDevices status: No device changes were specified.",
             L"ProcessAppConfiguration status: No Application Configuration changes were specified."}) {
        EXPECT_TRUE(HasMessage(messages, L"AdditionalSettingsFile::" + nothing));
    }
}

// The three command lines name a version without a product, end in an option that lacks its value,
// and follow `-s` with another option instead of a folder.
TEST(Program, CommandLineErrorsExitWithOneAndLogNothing) {
    ScratchFolder temp;
    const std::wstring log = temp / L"Tidewell.log";
    const std::vector<std::wstring> commandLines = {L"--version 2020 --log " + Quote(log),
                                                    L"-p NARV --log " + Quote(log) + L" --mode",
                                                    L"-p NARV -ld " + Quote(log) + L" -s -x"};
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(arguments);
        // Tidewell.log in the temporary folder is also where a run without a log option writes.
        // Passing the scratch folder therefore lets one check cover both the named log and the
        // default one.
        EXPECT_EQ(1u, RunTidewell(arguments, temp.path()));
        EXPECT_FALSE(Exists(log));
    }
}

TEST(Program, ARunWithoutArgumentsWritesItsEntryUnderTheUnexpandedProductKey) {
    ScratchFolder temp;
    // `${Product}` is meant literally: given no product, the program uses this placeholder text as
    // the name. The key is therefore the same on every run, and the test removes it itself.
    const std::wstring key = L"SOFTWARE\\Orinthal\\${Product}";
    EXPECT_EQ(0u, RunTidewell(L"", temp.path()));
    EXPECT_TRUE(KeyExists(key + L"\\" + OwnMajor + L"\\Components"));

    const auto messages = LogMessages(temp / L"Tidewell.log");  // the log went to the temporary folder
    // No mode was given, so this shows that install is the default.
    EXPECT_TRUE(HasMessageContaining(messages, L"    Mode: install\n"));
    // Stops after the product because the version and the rest of the key follow in the message.
    EXPECT_TRUE(HasMessageContaining(messages,
                                     L"App::CreateComponentsRegistryEntry status: Wrote the Tidewell entry to "
                                     L"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Orinthal\\${Product}\\"));
    EXPECT_TRUE(HasMessage(messages, L"App::Run status: Returning EXIT_SUCCESS."));
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, key.c_str());
}
