/*
 * Drives AdditionalSettingsFile with ini files, some kept as test data and some written into a
 * scratch folder, and checks result codes, values and log lines. A reader goes through Initialize,
 * which picks the path, then Read, which takes the bundle's component ids, the action, the run's
 * silence and the Settings file's RemoveShared value; only then do the getters and
 * IterateComponents answer from the file. S_FALSE says that no file is in use and that the answers
 * are the run's own or empty; a failure code says that a step was left out or that the file could
 * not be used. A table for the path helper CollapseDoubledBackslashes closes the tests.
 */
#include <gtest/gtest.h>

#include "config/AdditionalSettingsFile.h"
#include "config/PathHelpers.h"
#include "LogRecorder.h"
#include "ScratchFiles.h"
#include "ResultCodes.h"

using test_support::DataFilePath;
using test_support::LogRecorder;
using test_support::ScratchFolder;

namespace {

using test_support::H;
constexpr SetupAction kInstall = SETUP_ACTION_INSTALL;
constexpr SetupAction kUninstall = SETUP_ACTION_UNINSTALL;
using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
using Ids = std::vector<std::wstring>;

// A plain copy of what the reader tells about one component, so that a test can compare a whole
// list with one EXPECT_EQ instead of asserting inside the callback.
struct Component {
    std::wstring id;
    int reboot;
    bool requested;
    Pairs properties;
    // The generated comparison goes member by member, and properties is a vector, so the order of
    // the MSI properties counts too.
    bool operator==(const Component&) const = default;
};

// Collects the components through the callback, in the order in which they are handed out. The
// callback returns S_OK so that the loop goes on. The result of IterateComponents itself is
// dropped, which is why the tests assert a successful Read before they call this.
std::vector<Component> Components(const AdditionalSettingsFile& file) {
    std::vector<Component> result;
    file.IterateComponents(
        [&](const AdditionalComponentSettings& c) {
            result.push_back({c.GetComponentId(), c.GetRebootType(), c.IsComponentRequested(), c.GetMSIProperties()});
            return S_OK;
        },
        nullptr);
    return result;
}

// The order matters: results are expected in this order, whatever the order of the sections. The
// last id has no entry in the expected lists, since an id without a section gives no component.
const Ids kBundleIds = {L"NARV64", L"NARV32", L"Voices", L"VCRedist2015x86"};

}  // namespace

TEST(AdditionalSettingsFile, ReadsOptionsAndComponentSectionsFromAnsiAndUtf16Files) {
    // Both files must give the same answers except for INSTALLDIR. The second path has letters
    // outside ASCII, so text decoded in the wrong way fails the comparison below.
    const struct {
        const wchar_t* file;
        const wchar_t* installDir;
    } files[] = {
        {L"AdditionalSettings.ini", L"D:\\Apps\\Sample"},
        {L"AdditionalSettingsUnicode.ini", L"D:\\Programme\\Beispiel Stra\u00dfe \u00e9"},
    };
    for (const auto& f : files) {
        // The length of the name is enough to tell the rows apart in a failure: 22 for the first
        // file, 29 for the second.
        SCOPED_TRACE(std::wstring(f.file).size());
        LogRecorder logger;
        AdditionalSettingsFile settings;
        ASSERT_EQ(S_OK, settings.Initialize(DataFilePath(f.file).c_str(), L"", &logger));
        // The run's values are the opposite of what the file is expected to say: not silent
        // against a true SilentInstall, and true against a false RemoveShared. A getter that
        // answered from the arguments would fail. The action has to be uninstall, because an
        // install does not read RemoveShared.
        ASSERT_EQ(S_OK, settings.Read(kBundleIds, kUninstall, false, true));

        bool flag = false;
        EXPECT_EQ(S_OK, settings.IsSilentInstall(&flag));
        EXPECT_TRUE(flag);
        EXPECT_EQ(S_OK, settings.IsRebootRequested(&flag));
        EXPECT_TRUE(flag);
        EXPECT_EQ(S_OK, settings.IsRemoveShared(&flag));
        EXPECT_FALSE(flag);
        EXPECT_EQ(S_OK, settings.ShouldDisplayRemoveUserSettings(&flag));
        EXPECT_FALSE(flag);
        Ids languages;
        EXPECT_EQ(S_OK, settings.GetLanguages(&languages));
        EXPECT_EQ((Ids{L"enu", L"deu", L"fra"}), languages);
        std::wstring uiLanguage;
        EXPECT_EQ(S_OK, settings.GetInstallerUILanguage(&uiLanguage));
        EXPECT_EQ(L"deu", uiLanguage);

        // In the order of the Ids; section names match in any case; unknown sections and Ids without one are left.
        const std::vector<Component> expected = {
            {L"NARV64", REBOOT_TYPE_IMMEDIATE, true, {{L"INSTALLDIR", f.installDir}, {L"LICENSEKEY", L"ABC=DEF"}}},
            {L"NARV32", REBOOT_TYPE_NONE, true, {}},
            {L"Voices", REBOOT_TYPE_INVALID, false, {}},  // an unknown reboot name is no reboot type, no error
        };
        // LICENSEKEY shows that a property is split at its first equals sign: the rest, ABC=DEF,
        // is the value and keeps its own equals sign.
        EXPECT_EQ(expected, Components(settings));

        EXPECT_TRUE(logger.Has(L"The SilentInstall option in AdditionalSettings.ini is true."));
        EXPECT_TRUE(logger.Has(L"The RebootRequested option in AdditionalSettings.ini is true."));
        EXPECT_TRUE(logger.Has(L"The RemoveShared option in AdditionalSettings.ini is false."));
        // The log line is expected with DEU although the getter above answers deu.
        EXPECT_TRUE(logger.Has(L"The InstallerUILanguage option in AdditionalSettings.ini is DEU."));
        // The reboot type is logged as a number, so the unknown name appears as 0, and an empty
        // property list leaves nothing after the last colon.
        EXPECT_TRUE(
            logger.Has(L"The following settings were defined for the component Voices in the Additional Settings File\n"
                       L"    Component Requested: false\n    Reboot Type: 0\n    MSI Properties: "));
        // The unknown reboot name and the unknown sections must not count as errors in the log.
        EXPECT_EQ(0u, logger.CountErrors());
    }
}

// RemoveShared has three sources with a fixed rank: on uninstall the key in the file comes first,
// and without it the value is true if the run is silent or the Settings file says so; on install
// the Settings file alone decides.
TEST(AdditionalSettingsFile, RemoveSharedAndRemoveUserSettingsAreReadForUninstallOnly) {
    ScratchFolder scratch;
    // The first four members are the input: the text of the options section and the arguments of
    // Read. The last two are the expected answers.
    struct Case {
        std::string options;
        SetupAction action;
        bool silent, settingsRemoveShared;
        bool removeShared, displayRemoveUserSettings;
    };
    // A key beats both other sources: in the fourth row RemoveShared=0 gives false although the
    // run is silent and the Settings file says true. ShouldDisplayRemoveUserSettings is false in
    // one row alone, the uninstall whose file sets it to 0. A missing key, or an install with that
    // same 0, answers true.
    const Case cases[] = {
        // Install: the keys are not read; the Settings file's value stands.
        {"RemoveShared=1\r\nShouldDisplayRemoveUserSettings=0\r\n", kInstall, false, false, false, true},
        {"RemoveShared=0\r\n", kInstall, false, true, true, true},
        // Uninstall with the keys.
        {"RemoveShared=1\r\nShouldDisplayRemoveUserSettings=0\r\n", kUninstall, false, false, true, false},
        {"RemoveShared=0\r\n", kUninstall, true, true, false, true},
        // Uninstall without them: silent (also through SilentInstall) or the Settings file make it true.
        {"Language=enu\r\n", kUninstall, false, false, false, true},
        {"Language=enu\r\n", kUninstall, true, false, true, true},
        {"Language=enu\r\n", kUninstall, false, true, true, true},
        {"SilentInstall=1\r\n", kUninstall, false, false, true, true},
        // A run made silent elsewhere stays silent though the option says 0: still true.
        {"SilentInstall=0\r\n", kUninstall, true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.options << " action " << c.action << " silent " << c.silent << " settings "
                                        << c.settingsRemoveShared);
        const std::wstring path = scratch / L"AdditionalSettings.ini";
        // The same path is written again for each row and read by a new reader, so no value of an
        // earlier row can be carried over.
        test_support::WriteAnsi(path, "[options]\r\n" + c.options);
        AdditionalSettingsFile settings;
        // The logger is optional: with a null one the reader gives the same codes and writes no
        // lines.
        ASSERT_EQ(S_OK, settings.Initialize(path.c_str(), L"", nullptr));
        ASSERT_EQ(S_OK, settings.Read(kBundleIds, c.action, c.silent, c.settingsRemoveShared));
        bool flag = false;
        EXPECT_EQ(S_OK, settings.IsRemoveShared(&flag));
        EXPECT_EQ(c.removeShared, flag);
        EXPECT_EQ(S_OK, settings.ShouldDisplayRemoveUserSettings(&flag));
        EXPECT_EQ(c.displayRemoveUserSettings, flag);
    }
}

// The run's silence is only the default. Without the key it is the answer; with the key the file
// decides in both directions, so a silent run can be told false and a run that is not silent can
// be told true.
TEST(AdditionalSettingsFile, SilentInstallDefaultsToTheRunsSilenceAndComponentRequestedToTrue) {
    ScratchFolder scratch;
    const std::wstring path = scratch / L"AdditionalSettings.ini";
    // The last row covers two rules at once: section and key names match in any case, and a number
    // other than 0, here 2, reads as true.
    const struct {
        std::string text;
        bool silent, expected;
    } cases[] = {
        {"[options]\r\nLanguage=enu\r\n", true, true},       {"[options]\r\nLanguage=enu\r\n", false, false},
        {"[options]\r\nSilentInstall=0\r\n", true, false},    // the reader tells; it never turns a silent run off
        {"[options]\r\nSilentInstall=yes\r\n", true, false},  // no number reads as 0
        {"[OPTIONS]\r\nsilentinstall=2\r\n", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The section leaves out ComponentRequested and MSIProperties, so the component below must
        // come out as requested and without properties. The other bundle ids have no section and
        // must not appear.
        test_support::WriteAnsi(path, c.text + "[NARV64]\r\nReboot=defer\r\n");
        AdditionalSettingsFile settings;
        ASSERT_EQ(S_OK, settings.Initialize(path.c_str(), L"", nullptr));
        ASSERT_EQ(S_OK, settings.Read(kBundleIds, kInstall, c.silent, false));
        // Starts as the opposite of the expected answer, so a getter that returns S_OK without
        // writing its out value is caught.
        bool silent = !c.expected;
        EXPECT_EQ(S_OK, settings.IsSilentInstall(&silent));
        EXPECT_EQ(c.expected, silent);
        const std::vector<Component> expected = {{L"NARV64", REBOOT_TYPE_DEFER, true, {}}};
        EXPECT_EQ(expected, Components(settings));
    }
}

// The file is optional, so a missing one is a success with its own code. Callers that test with
// SUCCEEDED go on with usable values, and callers that need to know can compare with S_FALSE.
TEST(AdditionalSettingsFile, WithoutAFileEveryAnswerIsSFalseWithTheRunsValues) {
    ScratchFolder scratch;
    LogRecorder logger;
    AdditionalSettingsFile settings;
    ASSERT_EQ(S_FALSE, settings.Initialize((scratch / L"AdditionalSettings.ini").c_str(), L"", &logger));
    // The path is not kept when the file does not exist, so an empty path also tells that no file
    // is in use.
    EXPECT_TRUE(settings.GetPath().empty());
    bool flag = false;
    EXPECT_EQ(S_FALSE, settings.IsSilentInstall(&flag));  // also before Read
    // Read has no file to open here but still takes the run's values. They are what the getters
    // below answer with: silent and RemoveShared are both true because of these arguments.
    ASSERT_EQ(S_FALSE, settings.Read(kBundleIds, kUninstall, true, true));
    EXPECT_EQ(S_FALSE, settings.IsSilentInstall(&flag));
    EXPECT_TRUE(flag);
    // Set to true first, because the expected answer is false and an untouched flag would
    // otherwise pass. The lists and strings below start with x for the same reason: the getters
    // must empty them.
    flag = true;
    EXPECT_EQ(S_FALSE, settings.IsRebootRequested(&flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(S_FALSE, settings.IsRemoveShared(&flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(S_FALSE, settings.ShouldDisplayRemoveUserSettings(&flag));
    EXPECT_TRUE(flag);
    Ids languages{L"x"};
    EXPECT_EQ(S_FALSE, settings.GetLanguages(&languages));
    EXPECT_TRUE(languages.empty());
    std::wstring uiLanguage = L"x";
    EXPECT_EQ(S_FALSE, settings.GetInstallerUILanguage(&uiLanguage));
    EXPECT_TRUE(uiLanguage.empty());
    int calls = 0;
    // Without a file the callback must not run at all, not even once with default settings.
    EXPECT_EQ(S_FALSE, settings.IterateComponents(
                           [&](const AdditionalComponentSettings&) {
                               ++calls;
                               return S_OK;
                           },
                           &logger));
    EXPECT_EQ(0, calls);
    // A missing file is a normal case and leaves no line in the log, neither from Initialize and
    // Read nor from the getters.
    EXPECT_TRUE(logger.record.Lines().empty());
}

TEST(AdditionalSettingsFile, MisuseAndBadContentFailWithTheirCodes) {
    ScratchFolder scratch;
    LogRecorder logger;
    AdditionalSettingsFile settings;
    // Before Initialize no file is in use: the getters answer S_FALSE, Read has its own code.
    bool flag = true;
    EXPECT_EQ(S_FALSE, settings.IsSilentInstall(&flag));
    EXPECT_FALSE(flag);
    // A null and an empty path are both refused, and a refused Initialize leaves the reader as it
    // was. So Read below still answers with its code for a missing Initialize, and a later
    // Initialize with a good path works on the same object.
    EXPECT_EQ(E_INVALIDARG, settings.Initialize(nullptr, L"", &logger));
    EXPECT_EQ(E_INVALIDARG, settings.Initialize(L"", L"", &logger));
    EXPECT_EQ(H(0x8A280138), settings.Read(kBundleIds, kInstall, false, false));

    ASSERT_EQ(S_OK, settings.Initialize(DataFilePath(L"AdditionalSettings.ini").c_str(), L"", &logger));
    // An empty id list has its own code. This Read fails before the file counts as read, so the
    // reader is now initialized but unread, the state that the getters below need for their
    // failure codes.
    EXPECT_EQ(H(0x8A280139), settings.Read({}, kInstall, false, false));
    // Each getter has its own code for being called too early, so the code alone tells which call
    // was wrong.
    const struct {
        HRESULT (AdditionalSettingsFile::*getter)(bool*) const;
        HRESULT code;
    } getters[] = {
        {&AdditionalSettingsFile::IsSilentInstall, H(0x8A280140)},
        {&AdditionalSettingsFile::IsRebootRequested, H(0x8A280404)},
        {&AdditionalSettingsFile::IsRemoveShared, H(0x8A280148)},
        {&AdditionalSettingsFile::ShouldDisplayRemoveUserSettings, H(0x8A280150)},
    };
    // The inner parentheses are needed: a call binds tighter than the member pointer operator.
    for (const auto& g : getters) EXPECT_EQ(g.code, (settings.*g.getter)(&flag));
    Ids languages;
    std::wstring text;
    EXPECT_EQ(H(0x8A280403), settings.GetLanguages(&languages));
    EXPECT_EQ(H(0x8A280400), settings.GetInstallerUILanguage(&text));
    EXPECT_EQ(H(0x8A280141),
              settings.IterateComponents([](const AdditionalComponentSettings&) { return S_OK; }, nullptr));
    // The sentence is shared by the getters. The code looked for here is the one of
    // IsRebootRequested from the table.
    EXPECT_TRUE(
        logger.HasWithCode(L"A function was called before the additional settings file has been read.", H(0x8A280404)));
    // A blank id inside a list is an invalid argument, unlike the empty list above, which has a
    // code of its own.
    EXPECT_EQ(E_INVALIDARG, settings.Read({L"NARV64", L""}, kInstall, false, false));

    // A property list without "=" fails the whole read.
    const std::wstring path = scratch / L"Bad.ini";
    // The bar separates properties, so this value holds A=1, which is fine, and B, which has no
    // equals sign.
    test_support::WriteAnsi(path, "[options]\r\nSilentInstall=1\r\n[NARV64]\r\nMSIProperties=A=1|B\r\n");
    AdditionalSettingsFile bad;
    ASSERT_EQ(S_OK, bad.Initialize(path.c_str(), L"", &logger));
    EXPECT_EQ(H(0x8A280A16), bad.Read(kBundleIds, kInstall, false, false));
    // Nothing of a failed read is kept: SilentInstall=1 stands before the bad section, yet the
    // getter answers as if Read had not been called.
    EXPECT_EQ(H(0x8A280140), bad.IsSilentInstall(&flag));

    // A folder where the file is expected: it exists but cannot be opened as a file.
    const std::wstring folder = scratch / L"AdditionalSettings.ini";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    AdditionalSettingsFile folderFile;
    ASSERT_EQ(S_OK, folderFile.Initialize(folder.c_str(), L"", &logger));
    // Initialize only finds that the path exists, so the folder passes there. Opening it is left
    // to Read, which has to report the failure.
    EXPECT_EQ(H(0x8A280149), folderFile.Read(kBundleIds, kInstall, false, false));
    EXPECT_TRUE(logger.Has(L"Could not open the additional settings file."));
}

// A file the profile functions cannot read would answer every option with its default: a silent install of
// the wrong kind. Such a file fails the read instead.
TEST(AdditionalSettingsFile, PathsTheProfileFunctionsCannotReadFailTheRead) {
    ScratchFolder scratch;
    LogRecorder logger;
    const std::wstring longPath = scratch.LongFolder() + L"\\AdditionalSettings.ini";
    // The content is that of the good data file, so only the length of the path can be the reason
    // for the failed read.
    ASSERT_TRUE(::CopyFileW(DataFilePath(L"AdditionalSettings.ini").c_str(), longPath.c_str(), FALSE));
    // Both paths pass Initialize, so Read has to refuse them. NUL is a reserved device name in
    // Windows and has no ini content.
    for (const std::wstring& path : {longPath, scratch / L"NUL"}) {
        SCOPED_TRACE(path.size());
        AdditionalSettingsFile settings;
        ASSERT_EQ(S_OK, settings.Initialize(path.c_str(), L"", &logger));
        EXPECT_EQ(H(0x8A280149), settings.Read(kBundleIds, kInstall, false, false));
        bool silent = false;
        // The getter must fail here. An S_OK with false would turn an unreadable file into an
        // answer about the run's silence.
        EXPECT_EQ(H(0x8A280140), settings.IsSilentInstall(&silent));
    }
}

TEST(AdditionalSettingsFile, ValuesAreReadUpToTheirBufferAndCutBeyond) {
    ScratchFolder scratch;
    const std::wstring path = scratch / L"Bounds.ini";
    const struct {
        size_t languageLength, propertiesLength;
        size_t expectedLanguage, expectedValue;
    } cases[] = {
        {99, 999, 99, 997},    // Language fits 100, MSIProperties 1000 (terminator included)
        {150, 1500, 99, 997},  // longer values are cut
    };
    for (const auto& c : cases) {
        // propertiesLength counts the whole value with its leading P=, hence the minus 2. With 999
        // the file holds 997 letters and they all come back. With 1500 it holds 1498, and the cut
        // after 999 characters leaves P= and 997 letters.
        test_support::WriteAnsi(
            path, "[options]\r\nLanguage=" + std::string(c.languageLength, 'l') +
                      "\r\n[NARV64]\r\nMSIProperties=P=" + std::string(c.propertiesLength - 2, 'v') + "\r\n");
        AdditionalSettingsFile settings;
        ASSERT_EQ(S_OK, settings.Initialize(path.c_str(), L"", nullptr));
        ASSERT_EQ(S_OK, settings.Read(kBundleIds, kInstall, false, false));
        Ids languages;
        settings.GetLanguages(&languages);
        // The size is asserted before the first element is used, so a failed getter, whose code is
        // not looked at above, ends the test here instead of reading past the end.
        ASSERT_EQ(1u, languages.size());
        EXPECT_EQ(c.expectedLanguage, languages[0].size());
        const auto components = Components(settings);
        ASSERT_EQ(1u, components.size());
        ASSERT_EQ(1u, components[0].properties.size());
        EXPECT_EQ(c.expectedValue, components[0].properties[0].second.size());
    }
}

TEST(AdditionalSettingsFile, CopyToCopiesTheExampleFile) {
    ScratchFolder scratch;
    LogRecorder logger;
    AdditionalSettingsFile settings;
    // Before Initialize there is no example path, and CopyTo answers with a code of its own.
    EXPECT_EQ(H(0x8A280200), settings.CopyTo((scratch / L"Out.ini").c_str()));

    ASSERT_EQ(S_OK, settings.Initialize(DataFilePath(L"AdditionalSettings.ini").c_str(),
                                        DataFilePath(L"Example.ini").c_str(), &logger));
    const std::wstring target = scratch / L"Out.ini";
    // The target exists already, so the copy has to replace it. The three bytes written here are
    // fewer than the size asked for below, so a file left as it was would be noticed.
    test_support::WriteAnsi(target, "old");
    EXPECT_EQ(S_OK, settings.CopyTo(target.c_str()));
    raii::UniqueFileHandle copy{
        ::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_TRUE(static_cast<bool>(copy));
    EXPECT_LT(10u, ::GetFileSize(copy.get(), nullptr));
    copy.reset();
    EXPECT_EQ(E_INVALIDARG, settings.CopyTo(L""));
    // The target's folder does not exist. The Windows error 3 in the expected log line is
    // ERROR_PATH_NOT_FOUND; CopyTo does not create the folder.
    EXPECT_EQ(H(0x8A280A40), settings.CopyTo((scratch / L"NoFolder\\Out.ini").c_str()));
    EXPECT_TRUE(logger.HasWithCode(
        L"Failed to copy example additionalsettings file to extracted additionalsettings file. Error: 3",
        H(0x8A280A40)));

    // Without a file in use the example can still be extracted.
    AdditionalSettingsFile none;
    ASSERT_EQ(S_FALSE,
              none.Initialize((scratch / L"Missing.ini").c_str(), DataFilePath(L"Example.ini").c_str(), nullptr));
    // The S_FALSE of Initialize is about the settings file only. The path of the example is kept
    // all the same.
    EXPECT_EQ(S_OK, none.CopyTo((scratch / L"Out2.ini").c_str()));
}

// The loop itself is tested on its own (config_iteration_test): here, that every component goes through it with
// the reader's lines.
TEST(AdditionalSettingsFile, IterateComponentsLogsItsOwnLines) {
    AdditionalSettingsFile settings;
    ASSERT_EQ(S_OK, settings.Initialize(DataFilePath(L"AdditionalSettings.ini").c_str(), L"", nullptr));
    ASSERT_EQ(S_OK, settings.Read(kBundleIds, kInstall, false, false));
    LogRecorder logger;
    int calls = 0;
    // The callback answers 2 for the first two components and E_FAIL for the third. A success code
    // other than S_OK is logged and the loop goes on; the failure is logged and becomes the
    // result.
    EXPECT_EQ(E_FAIL, settings.IterateComponents(
                          [&](const AdditionalComponentSettings&) { return ++calls == 3 ? E_FAIL : 2; }, &logger));
    EXPECT_EQ(3, calls);  // every component of the file
    EXPECT_TRUE(logger.HasWithCode(L"Continuing IterateComponents on Success Code.", 2));
    EXPECT_TRUE(logger.HasWithCode(L"Stopping IterateComponents on Error Code.", E_FAIL));

    // After Reset no file is in use any more.
    settings.Reset();
    bool flag = false;
    EXPECT_EQ(S_FALSE, settings.IsSilentInstall(&flag));
    EXPECT_EQ(S_FALSE, settings.IterateComponents([](const AdditionalComponentSettings&) { return S_OK; }, nullptr));
}

TEST(InstallationInformationPath, DoubledBackslashesCollapseButAUncPrefixStays) {
    // Each pair becomes one backslash, but runs are not reduced further: three after the drive
    // give two, one from the pair and one left over. At the start two stay two and four become
    // two, so a share gets the same prefix whether it was stored doubled or not.
    const struct {
        const wchar_t* stored;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\\\ProgramData\\\\Sample\\\\Install\\\\", L"C:\\ProgramData\\Sample\\Install\\"},
        {L"C:\\ProgramData\\Sample", L"C:\\ProgramData\\Sample"},
        {L"\\\\server\\share\\Install", L"\\\\server\\share\\Install"},
        {L"\\\\\\\\server\\\\share\\\\Install\\\\", L"\\\\server\\share\\Install\\"},
        {L"\\\\?\\C:\\Long\\Path", L"\\\\?\\C:\\Long\\Path"},
        {L"C:\\\\\\Three", L"C:\\\\Three"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, config::CollapseDoubledBackslashes(c.stored)) << c.expected;
}
