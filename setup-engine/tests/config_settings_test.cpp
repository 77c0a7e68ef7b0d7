/*
 * Drives a settings-file reader through its whole life: Initialize on a path with a logger,
 * ReadBySetupAction or ReadBySetupType, then the getters and iterations, and finally Uninitialize.
 * The input is either a sample Settings.ini or a small file written to a scratch folder, so the
 * expected tables depend on the sample's content. Failures are checked by HRESULT, by the lines
 * caught in a LogRecorder and, where it matters, by the current error object, which is first set
 * to a marker. The tests at the end call the parsing helpers directly, without the fixture, and
 * pin down the rules that the reader's results rest on.
 */
#include <gtest/gtest.h>

#include "config/IniHelpers.h"
#include "config/SettingsFile.h"
#include "config/SetupTypeName.h"
#include "CurrentErrorProbe.h"
#include "LogRecorder.h"
#include "ScratchFiles.h"
#include "ResultCodes.h"

using setup_test::GetCurrentError;
using test_support::DataFilePath;
using test_support::LogRecorder;
using test_support::ScratchFolder;

namespace {

using test_support::H;

// Plain copy of what an iteration hands to its callback, so that a whole component list can be
// compared in one expectation.
struct Component {
    std::wstring id;
    int reboot;
    std::vector<std::pair<std::wstring, std::wstring>> properties;
    // The vector comparison is ordered, so two components with the same properties in a different
    // sequence count as different.
    bool operator==(const Component&) const = default;
};

// The result of IterateComponents is dropped here, so an iteration that fails shows up only as a
// short or empty list.
std::vector<std::wstring> ComponentIds(const SettingsFile& file) {
    std::vector<std::wstring> ids;
    file.IterateComponents(
        [&](const StandardComponentSettings& c) {
            ids.push_back(c.GetComponentId());
            // Any error code returned here would end the iteration early; S_OK lets it reach the
            // last component.
            return S_OK;
        },
        nullptr);
    return ids;
}

// Like ComponentIds, but keeps reboot type and properties too. The values are stored in the
// vector, so they can be used after the iteration has ended.
std::vector<Component> Components(const SettingsFile& file) {
    std::vector<Component> result;
    file.IterateComponents(
        [&](const StandardComponentSettings& c) {
            result.push_back({c.GetComponentId(), c.GetRebootType(), c.GetMSIProperties()});
            return S_OK;
        },
        nullptr);
    return result;
}

class SettingsFileTest : public testing::Test {
protected:
    // A failed ASSERT leaves only Open, not the test that called it, so the test body carries on
    // with unopened settings.
    void Open(const std::wstring& path) { ASSERT_EQ(S_OK, settings.Initialize(path.c_str(), &logger)); }
    // Runs after each fixture test, including those where Initialize failed or the test already
    // called Uninitialize, so Uninitialize must tolerate both.
    void TearDown() override { settings.Uninitialize(); }

    // Declared before settings and therefore destroyed after it: the logger pointer handed over in
    // Open stays valid for the whole life of settings.
    LogRecorder logger;
    SettingsFile settings;
};

}  // namespace

// One open file is read six times in a row. Each read must replace the previous result completely:
// the first row yields three ids and the second exactly two, so a leftover Voices would fail the
// comparison.
TEST_F(SettingsFileTest, ReadBySetupActionPicksTheActionsSectionOrItsSilentVariant) {
    struct Case {
        int action;
        bool silent;
        std::vector<std::wstring> ids;
        bool removeShared;
    };
    const Case cases[] = {
        {1, false, {L"NARV64", L"Voices", L"VCRedist2015x86"}, false},
        {1, true, {L"NARV64", L"VCRedist2015x86"}, false},  // [silent] exists; RemoveShared absent means no
        {2, false, {L"NARV64", L"Voices"}, true},           // "YES" in any case
        {2, true, {L"NARV64", L"Voices"}, true},            // no [silentrepair]: the plain section
        {3, false, {L"NARV64", L"Voices", L"VCRedist2015x86"}, true},
        {3, true, {L"NARV64"}, false},  // [silentuninstall], "No"
    };
    Open(DataFilePath(L"Settings.ini"));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << (c.silent ? " silent" : ""));
        ASSERT_EQ(S_OK, settings.ReadBySetupAction(static_cast<SetupAction>(c.action), c.silent));
        EXPECT_EQ(c.ids, ComponentIds(settings));
        // Starts as the opposite of the expected value, so a getter that returned S_OK without
        // writing its output would be caught.
        bool flag = !c.removeShared;
        EXPECT_EQ(S_OK, settings.GetRemoveShared(&flag));
        EXPECT_EQ(c.removeShared, flag);
        EXPECT_EQ(S_OK, settings.IsSilent(&flag));
        // The requested silence is reported back even when the plain section was used: action 2
        // with silent set reads the plain section and still gives true.
        EXPECT_EQ(c.silent, flag);
        SetupAction action = SETUP_ACTION_NONE;
        EXPECT_EQ(S_OK, settings.GetSetupAction(&action));
        EXPECT_EQ(c.action, action);
        RequiredPlatform platform{};
        EXPECT_EQ(S_OK, settings.GetRequiredPlatform(&platform));
        EXPECT_EQ(REQUIRED_PLATFORM_X64, platform);  // "X64" in capitals
    }
}

// Actions 4 to 9 are accepted but have no section to read, so the read succeeds with an empty
// component list and RemoveShared off. Values outside 1 to 9 are refused with an error code.
TEST_F(SettingsFileTest, ActionsWithoutSectionReadNothingAndOthersAreRejected) {
    Open(DataFilePath(L"Settings.ini"));
    for (int action = 4; action <= 9; ++action) {
        SCOPED_TRACE(action);
        ASSERT_EQ(S_OK, settings.ReadBySetupAction(static_cast<SetupAction>(action), true));
        EXPECT_TRUE(ComponentIds(settings).empty());
        SetupAction stored = SETUP_ACTION_NONE;
        EXPECT_EQ(S_OK, settings.GetSetupAction(&stored));
        EXPECT_EQ(action, stored);
        // Set to true beforehand, so the false expected below has to come from the getter.
        bool removeShared = true;
        EXPECT_EQ(S_OK, settings.GetRemoveShared(&removeShared));
        EXPECT_FALSE(removeShared);
    }
    // The read returned S_OK, yet the log carries an error code for it: the log is the only place
    // where the skipped section is visible.
    EXPECT_TRUE(
        logger.HasWithCode(L"Setup Action is not supported in the settings file. Setup Action: 4", H(0x8A280A0C)));
    EXPECT_TRUE(
        logger.HasWithCode(L"Unsupported setup action while reading settings file. Skip reading settings file. "
                           L"SetupAction: 9, IsSilent: true",
                           H(0x8A280A0C)));
    // The values just below and just above the accepted range, and a negative one. The loop above
    // ended with a successful read of action 9, so the getter can only fail here if the refused
    // read has cleared that earlier result.
    for (int action : {0, 10, -1}) {
        EXPECT_EQ(H(0x8A280066), settings.ReadBySetupAction(static_cast<SetupAction>(action), false));
        bool flag = false;
        EXPECT_EQ(H(0x8A280078), settings.IsSilent(&flag));  // a failed read leaves nothing read
    }
}

// Here silence describes the section that was actually read, not the request. SilentNetworkRepair
// without a silent request gives true, while REPAIR with one falls back to the plain section and
// gives false. ReadBySetupAction differs: it reports the request itself.
TEST_F(SettingsFileTest, ReadBySetupTypeTakesSilenceAndActionFromTheSectionRead) {
    struct Case {
        const wchar_t* name;
        bool silentRequest;
        std::vector<std::wstring> ids;
        bool silent;
        int action;
    };
    const Case cases[] = {
        {L"Workstation", false, {L"NARV64", L"VCRedist2015x86"}, false, 1},  // blank list items are skipped
        {L"workstation", true, {L"VCRedist2015x86"}, true, 1},               // [silentworkstation]
        {L"SilentNetworkRepair", false, {L"NARV64"}, true, 2},
        {L"Default", true, {L"NARV64", L"VCRedist2015x86"}, true, 1},  // [silent]
        {L"uninstall", false, {L"NARV64", L"Voices", L"VCRedist2015x86"}, false, 3},
        {L"REPAIR", true, {L"NARV64", L"Voices"}, false, 2},  // no silent variant: plain section
    };
    Open(DataFilePath(L"Settings.ini"));
    for (const auto& c : cases) {
        // The trace names a row by the length of its type name: 19 is SilentNetworkRepair, and the
        // two rows of length 11 are told apart by the silent suffix.
        SCOPED_TRACE(testing::Message() << std::wstring(c.name).size() << (c.silentRequest ? " silent" : ""));
        ASSERT_EQ(S_OK, settings.ReadBySetupType(c.name, c.silentRequest));
        EXPECT_EQ(c.ids, ComponentIds(settings));
        bool silent = !c.silent;
        EXPECT_EQ(S_OK, settings.IsSilent(&silent));
        EXPECT_EQ(c.silent, silent);
        SetupAction action = SETUP_ACTION_NONE;
        EXPECT_EQ(S_OK, settings.GetSetupAction(&action));
        EXPECT_EQ(c.action, action);
    }
}

// Covers an explicit reboot type, an explicit none and a missing key. The SERVER value a=b also
// shows that a property is split at its first equals sign only.
TEST_F(SettingsFileTest, ComponentSectionsGiveIdRebootAndPropertiesInFileOrder) {
    Open(DataFilePath(L"Settings.ini"));
    ASSERT_EQ(S_OK, settings.ReadBySetupAction(SETUP_ACTION_INSTALL, false));
    const std::vector<Component> expected = {
        {L"NARV64",
         REBOOT_TYPE_IMMEDIATE_FORCE,
         {{L"INSTALLDIR", L"C:\\Program Files\\Sample"}, {L"SERVER", L"a=b"}, {L"MODE", L"full"}}},
        {L"Voices", REBOOT_TYPE_NONE, {}},
        {L"VCRedist2015x86", REBOOT_TYPE_DEFER, {}},  // no Reboot key: defer
    };
    EXPECT_EQ(expected, Components(settings));
}

// Each row names a setup type whose section leads to one particular failure. Type 9 errors carry a
// section name in param1 and leave param2 empty; types 7 and 8 carry the key in param1 and the
// section holding it in param2. A missing setup type section and a missing component section share
// type 9 but have different codes.
TEST_F(SettingsFileTest, MissingAndInvalidEntriesFailWithTheirCodeAndErrorObject) {
    struct Case {
        const wchar_t* type;
        HRESULT expected;
        int errorType;
        const wchar_t* param1;
        const wchar_t* param2;
    };
    const Case cases[] = {
        {L"NoSuchType", H(0x8A280A0A), 9, L"NoSuchType", L""},
        {L"BareHeader", H(0x8A280A0A), 9, L"BareHeader", L""},  // a header without lines is no section
        {L"BrokenList", H(0x8A280A0D), 9, L"NoSuchSection", L""},
        {L"BareHeaderList", H(0x8A280A0D), 9, L"BareHeader", L""},
        {L"EmptyComponents", H(0x8A280A0E), 7, L"Components", L"EmptyComponents"},
        {L"NoComponentsKey", H(0x8A280A0E), 7, L"Components", L"NoComponentsKey"},
        {L"NoIdList", H(0x8A280A0F), 7, L"ComponentId", L"NoId"},
        {L"EmptyRebootList", H(0x8A280A11), 8, L"Reboot", L"EmptyReboot"},  // present but empty: not "defer"
        {L"BadRebootList", H(0x8A280A11), 8, L"Reboot", L"BadReboot"},
        {L"BadPropertiesList", H(0x8A280A16), 8, L"MSIProperties", L"BadProperties"},
        {L"EmptyRemoveShared", H(0x8A280A17), 8, L"RemoveShared", L"EmptyRemoveShared"},  // present but empty: not "no"
        {L"BadRemoveShared", H(0x8A280A17), 8, L"RemoveShared", L"BadRemoveShared"},
    };
    Open(DataFilePath(L"Settings.ini"));
    for (const auto& c : cases) {
        // Narrows the name character by character, which works because the names in the table are
        // plain ASCII.
        SCOPED_TRACE(testing::Message() << std::string(c.type, c.type + wcslen(c.type)));
        // Resets the error object for each row. Neighbouring rows can expect the same type and
        // code, as the two Reboot rows do, so an error left from the row before must not be
        // mistaken for a new one.
        setup_test::SetMarkerError();
        EXPECT_EQ(c.expected, settings.ReadBySetupType(c.type, false));
        const auto error = GetCurrentError();
        EXPECT_EQ(c.errorType, error.type);
        EXPECT_EQ(static_cast<int>(c.expected), error.code);
        EXPECT_EQ(c.param1, error.param1);
        EXPECT_EQ(c.param2, error.param2);
        SetupAction action = SETUP_ACTION_NONE;
        // The same code as before any read: after a failure no part of the section is offered, not
        // even the action derived from its name.
        EXPECT_EQ(H(0x8A280079), settings.GetSetupAction(&action));
    }
    // The recorder collects over all rows, so the messages can be checked once after the loop. A
    // broken component list leaves two lines with the same code, one for the component section and
    // one for the setup type that refers to it.
    EXPECT_TRUE(logger.HasWithCode(L"The Component Section, NoSuchSection, does not exist.", H(0x8A280A0D)));
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to read setup type settings from settings file. Setup Type: BrokenList, Setup Type "
                           L"Section: BrokenList",
                           H(0x8A280A0D)));
    // The message quotes the whole value, although its first pair is valid and only the nameless
    // second one is at fault.
    EXPECT_TRUE(logger.HasWithCode(
        L"Failed to parse and add MSI Properties from settings file. Component Section: BadProperties, "
        L"MSIProperties: GOOD=1|=orphan|LATER=2",
        H(0x8A280A16)));
    EXPECT_TRUE(logger.HasWithCode(
        L"The Setup Type Section, BadRemoveShared, has an invalid remove shared key. RemoveSharedValue: maybe",
        H(0x8A280A17)));
}

// The platform belongs to the file and not to a setup type, so a wrong value must fail the read
// whichever action is asked for.
TEST_F(SettingsFileTest, RequiredPlatformComesFromTheConfigurationSectionOnEveryRead) {
    ScratchFolder scratch;
    struct Case {
        std::string configuration;  // "" : no configuration section at all
        HRESULT expected;
        RequiredPlatform platform;
    };
    const Case cases[] = {
        {"", S_OK, REQUIRED_PLATFORM_ANY},
        {"[configuration]\r\nOther=1\r\n", S_OK, REQUIRED_PLATFORM_ANY},       // key absent
        {"[configuration]\r\nReqPlatform=\r\n", S_OK, REQUIRED_PLATFORM_ANY},  // key empty
        {"[configuration]\r\nReqPlatform=x86\r\n", S_OK, REQUIRED_PLATFORM_X86},
        {"[CONFIGURATION]\r\nreqplatform=X86\r\n", S_OK, REQUIRED_PLATFORM_X86},
        {"[configuration]\r\nReqPlatform=x64\r\n", S_OK, REQUIRED_PLATFORM_X64},
        {"[configuration]\r\nReqPlatform=amd64\r\n", H(0x8A280A14), REQUIRED_PLATFORM_INVALID},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        // Rows get separate files, Settings1.ini to Settings7.ini, so no row can see the content
        // of another.
        const std::wstring path = scratch / (L"Settings" + std::to_wstring(++n) + L".ini");
        // The fixed part gives action 1 a valid section and component to read, which leaves the
        // configuration text as the only possible cause of a failure.
        test_support::WriteAnsi(path,
                                c.configuration + "[default]\r\nComponents=Main\r\n[Main]\r\nComponentId=NARV64\r\n");
        SettingsFile file;
        ASSERT_EQ(S_OK, file.Initialize(path.c_str(), &logger));
        for (int action : {1, 4}) {  // a layout reads no setup type but still checks the platform
            setup_test::SetMarkerError();
            EXPECT_EQ(c.expected, file.ReadBySetupAction(static_cast<SetupAction>(action), false));
            RequiredPlatform platform{};
            if (SUCCEEDED(c.expected)) {
                EXPECT_EQ(S_OK, file.GetRequiredPlatform(&platform));
                EXPECT_EQ(c.platform, platform);
                // A successful read must not touch the error object, so the marker is still in
                // place.
                EXPECT_EQ(setup_test::kMarkerCode, GetCurrentError().code);
            } else {
                const auto error = GetCurrentError();
                EXPECT_EQ(8, error.type);
                EXPECT_EQ(L"ReqPlatform", error.param1);
                EXPECT_EQ(L"configuration", error.param2);
                EXPECT_TRUE(logger.HasWithCode(L"Failed to read configuration settings", c.expected));
            }
        }
        // TearDown only reaches the fixture's settings object; this local one is closed by the
        // loop itself.
        file.Uninitialize();
    }
}

TEST_F(SettingsFileTest, AFileThatIsNotThereStopsWithoutAnErrorObject) {
    ScratchFolder scratch;
    ::CreateDirectoryW((scratch / L"Settings.ini").c_str(), nullptr);
    // Set once before all the failing calls. The check near the end then proves that none of the
    // Initialize failures replaced it.
    setup_test::SetMarkerError();
    // Null arguments count as caller errors, while an empty path is treated like a file that
    // cannot be accessed and gets the settings file's own code.
    EXPECT_EQ(E_INVALIDARG, settings.Initialize(nullptr, &logger));
    EXPECT_EQ(E_INVALIDARG, settings.Initialize(DataFilePath(L"Settings.ini").c_str(), nullptr));
    EXPECT_EQ(H(0x8A280A0B), settings.Initialize(L"", &logger));
    EXPECT_TRUE(logger.HasWithCode(L"The Settings File path has a length of 0", H(0x8A280A0B)));
    const std::wstring missing = scratch / L"Missing.ini";
    EXPECT_EQ(H(0x8A280A0B), settings.Initialize(missing.c_str(), &logger));
    EXPECT_TRUE(logger.HasWithCode(L"Settings File could not be accessed. File: " + missing + L", AccessResult: -1",
                                   H(0x8A280A0B)));
    // A folder in place of the file is no settings file either.
    EXPECT_EQ(H(0x8A280A0B), settings.Initialize((scratch / L"Settings.ini").c_str(), &logger));
    EXPECT_EQ(setup_test::kMarkerCode, GetCurrentError().code);
    // After failed initialization each operation answers with its own code, so the result alone
    // tells which call came too early.
    EXPECT_EQ(H(0x8A280109), settings.ReadBySetupType(L"default", false));
    EXPECT_EQ(H(0x8A280110), settings.ReadBySetupAction(SETUP_ACTION_INSTALL, false));
    EXPECT_EQ(H(0x8A280111), settings.CopyTo((scratch / L"Out.ini").c_str()));
}

// A well-formed Settings.ini that the profile functions cannot read would report its sections missing.
TEST_F(SettingsFileTest, PathsTheProfileFunctionsCannotReadAreNotAccessible) {
    ScratchFolder scratch;
    const std::wstring longPath = scratch.LongFolder() + L"\\Settings.ini";
    // Asserted because the test depends on it: the file really exists at the long path, so the
    // refusal below is due to the path and not to a missing file.
    ASSERT_TRUE(::CopyFileW(DataFilePath(L"Settings.ini").c_str(), longPath.c_str(), FALSE));
    // NUL is a reserved device name in any folder. A bare file name is refused because the profile
    // functions look for it in the Windows directory instead of the current one.
    for (const std::wstring& path : {longPath, scratch / L"NUL", std::wstring(L"Settings.ini")}) {
        SCOPED_TRACE(path.size());
        EXPECT_EQ(H(0x8A280A0B), settings.Initialize(path.c_str(), &logger));
        EXPECT_TRUE(logger.HasWithCode(L"Settings File could not be accessed. File: " + path + L", AccessResult: -1",
                                       H(0x8A280A0B)));
    }
}

TEST_F(SettingsFileTest, FileIsLockedAgainstDeleteAndMoveUntilUninitialize) {
    ScratchFolder scratch;
    const std::wstring path = scratch / L"Settings.ini";
    // The test tries to delete and move the file, so it works on a copy and leaves the sample that
    // other tests read untouched.
    ASSERT_TRUE(::CopyFileW(DataFilePath(L"Settings.ini").c_str(), path.c_str(), FALSE));
    Open(path);
    // Together with the open further down this describes the share mode held: reading and writing
    // are shared, deleting is not. A move fails as well because renaming needs delete access.
    EXPECT_FALSE(::DeleteFileW(path.c_str()));
    EXPECT_FALSE(::MoveFileW(path.c_str(), (scratch / L"Moved.ini").c_str()));
    // Others may still read and write it.
    raii::UniqueFileHandle other{::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)};
    EXPECT_TRUE(static_cast<bool>(other));
    // This handle was opened without delete sharing and would itself block the deletion at the
    // end, so it has to be closed first.
    other.reset();
    EXPECT_EQ(S_OK, settings.ReadBySetupAction(SETUP_ACTION_INSTALL, false));
    // Releases the file, which the successful deletion right after it proves. TearDown will call
    // Uninitialize a second time.
    settings.Uninitialize();
    EXPECT_TRUE(::DeleteFileW(path.c_str()));
}

// Initialize alone loads no values. Each getter has a code of its own for being called too early,
// so a caller's log shows which one it was.
TEST_F(SettingsFileTest, GettersBeforeAReadFailWithTheirCodes) {
    Open(DataFilePath(L"Settings.ini"));
    bool flag = false;
    SetupAction action = SETUP_ACTION_NONE;
    RequiredPlatform platform{};
    EXPECT_EQ(H(0x8A280078), settings.IsSilent(&flag));
    EXPECT_EQ(H(0x8A280079), settings.GetSetupAction(&action));
    EXPECT_EQ(H(0x8A280080), settings.GetRequiredPlatform(&platform));
    EXPECT_EQ(H(0x8A280082), settings.GetRemoveShared(&flag));
    EXPECT_EQ(H(0x8A280081),
              settings.IterateComponents([](const StandardComponentSettings&) { return S_OK; }, nullptr));
    EXPECT_TRUE(logger.HasWithCode(L"A function was called before the settings file has been read.", H(0x8A280080)));
}

// The loop itself is tested on its own (config_iteration_test): here, that the components and a component's MSI
// properties go through it with their own lines, into the logger given.
TEST_F(SettingsFileTest, IterationsLogTheirOwnLinesThroughTheLoggerGiven) {
    Open(DataFilePath(L"Settings.ini"));
    ASSERT_EQ(S_OK, settings.ReadBySetupAction(SETUP_ACTION_INSTALL, false));
    // A second recorder separate from the fixture's, so it can be told which of the two loggers
    // received the lines.
    LogRecorder iterationLog;
    int calls = 0;
    // Returns S_FALSE on the first call and E_ABORT on the second, so one run produces both the
    // continuing and the stopping line. S_FALSE is a success code other than S_OK, and must not
    // end the loop. This needs at least two elements; the install section has three components and
    // NARV64 has three properties.
    const auto secondStops = [&calls] { return ++calls == 2 ? E_ABORT : S_FALSE; };
    EXPECT_EQ(E_ABORT, settings.IterateComponents([&](const StandardComponentSettings&) { return secondStops(); },
                                                  &iterationLog));
    EXPECT_TRUE(iterationLog.HasWithCode(L"Continuing IterateComponents on Success Code.", S_FALSE));
    EXPECT_TRUE(iterationLog.HasWithCode(L"Stopping IterateComponents on Error Code.", E_ABORT));

    // This pass gives no logger, and so adds nothing to iterationLog.
    const auto components = Components(settings);
    StandardComponentSettings main;
    // Rebuilds the first component by hand, so the property iteration is tested on an object that
    // did not come from the file.
    for (const auto& [name, value] : components[0].properties) main.AddMSIProperty(name, value);
    // Without this reset the counter would already be at 2 and secondStops would never return
    // E_ABORT again.
    calls = 0;
    EXPECT_EQ(E_ABORT, main.IterateMSIProperties(
                           [&](const std::wstring&, const std::wstring&) { return secondStops(); }, &iterationLog));
    EXPECT_TRUE(iterationLog.HasWithCode(L"Continuing IterateMSIProperties Success Code.", S_FALSE));
    EXPECT_TRUE(iterationLog.HasWithCode(L"Stopping IterateMSIProperties on Error Code.", E_ABORT));
    // This also shows that a successful open and read write nothing to the log.
    EXPECT_TRUE(logger.record.Lines().empty());  // not the file's own logger
}

TEST_F(SettingsFileTest, CopyToReplacesTheTargetAndReportsAFailedCopy) {
    ScratchFolder scratch;
    Open(DataFilePath(L"Settings.ini"));
    const std::wstring target = scratch / L"Extracted.ini";
    // The target exists beforehand, so the copy has to overwrite it; the section check afterwards
    // fails if the old content is still there.
    test_support::WriteAnsi(target, "old");
    EXPECT_EQ(S_OK, settings.CopyTo(target.c_str()));
    EXPECT_TRUE(config::IniSectionExists(target.c_str(), L"silentworkstation"));
    // An empty target is an argument error here, unlike the empty path given to Initialize.
    EXPECT_EQ(E_INVALIDARG, settings.CopyTo(L""));
    EXPECT_EQ(E_INVALIDARG, settings.CopyTo(nullptr));
    // The parent folder does not exist, so the system reports error 3, path not found, and that
    // number goes into the log line.
    EXPECT_EQ(H(0x8A280065), settings.CopyTo((scratch / L"NoFolder\\Extracted.ini").c_str()));
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to copy settings file to extracted settings file. Error: 3", H(0x8A280065)));
}

TEST_F(SettingsFileTest, ValuesAreReadUpToTheirBufferAndCutBeyond) {
    ScratchFolder scratch;
    struct Case {
        // propertyLength counts the whole value of the key, including the two characters of P=.
        size_t idLength, propertyLength;
        size_t expectedId, expectedValue;  // the value of "P=<value>"
    };
    // Worked through: 1999 characters plus the terminator fill the 2000 buffer, and taking off P=
    // leaves 1997. In the second row 2300 characters are cut to 1999, which again leaves 1997, and
    // the id drops from 130 to 99. A cut value is no error: the read still returns S_OK.
    const Case cases[] = {
        {99, 1999, 99, 1997},   // ComponentId fits 100, MSIProperties 2000 (terminator included)
        {130, 2300, 99, 1997},  // longer values are cut to the buffer less one
    };
    for (const auto& c : cases) {
        const std::wstring path = scratch / L"Bounds.ini";
        const std::string text =
            "[default]\r\nComponents=Main\r\n[Main]\r\nComponentId=" + std::string(c.idLength, 'c') +
            "\r\nMSIProperties=P=" + std::string(c.propertyLength - 2, 'v') + "\r\n";
        test_support::WriteAnsi(path, text);
        SettingsFile file;
        ASSERT_EQ(S_OK, file.Initialize(path.c_str(), &logger));
        ASSERT_EQ(S_OK, file.ReadBySetupAction(SETUP_ACTION_INSTALL, false));
        const auto components = Components(file);
        ASSERT_EQ(1u, components.size());
        EXPECT_EQ(c.expectedId, components[0].id.size());
        ASSERT_EQ(1u, components[0].properties.size());
        EXPECT_EQ(c.expectedValue, components[0].properties[0].second.size());
        // Closes the file before the next row rewrites the same Bounds.ini.
        file.Uninitialize();
    }
}

// Pins down what the settings reader needs to tell an empty key from an absent one, and shows that
// section and key names match in any case.
TEST(IniHelpers, ReadsDistinguishEmptyFromAbsentAndRejectMissingNames) {
    ScratchFolder scratch;
    const std::wstring path = scratch / L"Values.ini";
    test_support::WriteAnsi(path, "[Section]\r\nEmpty=\r\nText=value\r\nNumber=42\r\n[Bare]\r\n");
    std::wstring text = L"x";
    // The key exists without a value, so the result is empty and the default is not used. The text
    // starts as x to prove that it was overwritten.
    EXPECT_EQ(S_OK, config::ReadIniString(path.c_str(), L"section", L"EMPTY", L"default", 100, &text));
    EXPECT_EQ(L"", text);
    EXPECT_EQ(S_OK, config::ReadIniString(path.c_str(), L"Section", L"Absent", L"default", 100, &text));
    EXPECT_EQ(L"default", text);
    // A null default stands for an empty string, so an absent section gives empty text and still
    // S_OK.
    EXPECT_EQ(S_OK, config::ReadIniString(path.c_str(), L"NoSection", L"Text", nullptr, 100, &text));
    EXPECT_EQ(L"", text);
    // The size includes the terminator: of value only three characters fit into 4, and the cut is
    // not reported.
    EXPECT_EQ(S_OK, config::ReadIniString(path.c_str(), L"Section", L"Text", nullptr, 4, &text));
    EXPECT_EQ(L"val", text);
    // Even a rejected call stores the default, so the output is defined after E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, config::ReadIniString(path.c_str(), L"Section", L"", L"d", 100, &text));
    EXPECT_EQ(L"d", text);
    EXPECT_EQ(E_INVALIDARG, config::ReadIniString(nullptr, L"Section", L"Text", nullptr, 100, &text));
    EXPECT_EQ(E_INVALIDARG, config::ReadIniString(path.c_str(), nullptr, L"Text", nullptr, 100, &text));

    int number = 0;
    EXPECT_EQ(S_OK, config::ReadIniInt(path.c_str(), L"SECTION", L"number", 7, &number));
    EXPECT_EQ(42, number);
    EXPECT_EQ(S_OK, config::ReadIniInt(path.c_str(), L"Section", L"Absent", 7, &number));
    EXPECT_EQ(7, number);
    // The default applies only to an absent key. Text that is not a number reads as 0, so it
    // cannot be told from a real zero.
    EXPECT_EQ(S_OK, config::ReadIniInt(path.c_str(), L"Section", L"Text", 7, &number));
    EXPECT_EQ(0, number);  // no number
    EXPECT_EQ(E_INVALIDARG, config::ReadIniInt(L"", L"Section", L"Number", 9, &number));
    EXPECT_EQ(9, number);

    EXPECT_TRUE(config::IniSectionExists(path.c_str(), L"section"));
    // A header with no lines below it counts as absent, which is why the BareHeader rows above end
    // in a missing section.
    EXPECT_FALSE(config::IniSectionExists(path.c_str(), L"Bare"));
    EXPECT_FALSE(config::IniSectionExists(path.c_str(), L"Missing"));
    EXPECT_FALSE(config::IniSectionExists(nullptr, L"Section"));
    EXPECT_FALSE(config::IniSectionExists(path.c_str(), nullptr));
}

// The whole name has to match apart from case: a leading space or a trailing character makes it
// invalid. Empty text is invalid too, so the default for a component without the key cannot come
// from this parser.
TEST(IniHelpers, RebootNamesAnyCase) {
    const struct {
        const wchar_t* name;
        RebootType type;
    } cases[] = {
        {L"defer", REBOOT_TYPE_DEFER},
        {L"DeferForce", REBOOT_TYPE_DEFER_FORCE},
        {L"IMMEDIATE", REBOOT_TYPE_IMMEDIATE},
        {L"immediateForce", REBOOT_TYPE_IMMEDIATE_FORCE},
        {L"force", REBOOT_TYPE_FORCE},
        {L"None", REBOOT_TYPE_NONE},
        {L"", REBOOT_TYPE_INVALID},
        {L"later", REBOOT_TYPE_INVALID},
        {L" defer", REBOOT_TYPE_INVALID},
        {L"deferforcex", REBOOT_TYPE_INVALID},
    };
    for (const auto& c : cases) EXPECT_EQ(c.type, config::ParseRebootType(c.name)) << std::wstring(c.name).size();
}

// Pieces are separated by a bar and empty pieces are skipped; each is split at its first equals
// sign, and spaces are kept. So A=1|B=x=y||C= spaced gives three pairs, with B set to x=y. Empty
// text returns S_FALSE, but a text of bars alone returns S_OK.
TEST(IniHelpers, MSIPropertiesPairsInOrderUntilTheFirstBadOne) {
    using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;
    const struct {
        const wchar_t* text;
        HRESULT expected;
        Pairs pairs;  // handed on before the result
    } cases[] = {
        {L"", S_FALSE, {}},
        {L"A=1", S_OK, {{L"A", L"1"}}},
        {L"A=1|B=x=y||C= spaced ", S_OK, {{L"A", L"1"}, {L"B", L"x=y"}, {L"C", L" spaced "}}},
        {L"|A=1|", S_OK, {{L"A", L"1"}}},
        {L"A=1|=2|C=3", H(0x8A280A16), {{L"A", L"1"}}},
        {L"A=1|B=|C=3", H(0x8A280A16), {{L"A", L"1"}}},
        {L"A=1|C=3|B=", H(0x8A280A16), {{L"A", L"1"}, {L"C", L"3"}}},
        {L"NOEQUALS", H(0x8A280A16), {}},
        {L"||", S_OK, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.text).size());
        Pairs pairs;
        // Pairs go out as they are parsed, so those before a bad piece have already reached the
        // callback when the error is returned: A=1|B=|C=3 delivers A and never C. A caller that
        // wants all or nothing must discard them itself.
        EXPECT_EQ(c.expected, config::ParseMSIProperties(c.text, [&](const std::wstring& n, const std::wstring& v) {
                      pairs.emplace_back(n, v);
                  }));
        EXPECT_EQ(c.pairs, pairs);
    }
}

// The action comes from the whole name after an optional silent prefix, in any case: RepairTools
// is not a repair and falls to action 1, as any other custom name here does. The name sil is
// shorter than the prefix and must not be taken for it.
TEST(SetupTypeNames, ParsedIntoSilenceAndActionAndSilentVariant) {
    const struct {
        const wchar_t* name;
        bool silent;
        int action;
        // Name of the section to try for a silent request. The default type maps to plain silent,
        // a name that is already silent comes back with its case unchanged, and other names are
        // lowered and prefixed, so Workstation becomes silentworkstation.
        const wchar_t* variant;
    } cases[] = {
        {L"default", false, 1, L"silent"},
        {L"DEFAULT", false, 1, L"silent"},
        {L"silent", true, 1, L"silent"},
        {L"SilentDefault", true, 1, L"SilentDefault"},
        {L"repair", false, 2, L"silentrepair"},
        {L"NetworkRepair", false, 2, L"silentnetworkrepair"},
        {L"silentREPAIR", true, 2, L"silentREPAIR"},
        {L"uninstall", false, 3, L"silentuninstall"},
        {L"SilentUninstall", true, 3, L"SilentUninstall"},
        {L"Workstation", false, 1, L"silentworkstation"},
        {L"RepairTools", false, 1, L"silentrepairtools"},
        {L"sil", false, 1, L"silentsil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + wcslen(c.name)));
        const SetupTypeName parsed = ParseSetupTypeName(c.name);
        EXPECT_EQ(c.silent, parsed.silent);
        EXPECT_EQ(c.action, parsed.action);
        EXPECT_EQ(c.variant, SilentVariantOf(c.name));
    }
}
