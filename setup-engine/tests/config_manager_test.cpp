// The configuration manager over real files: the action decision, component precedence, the choice of
// AdditionalSettings.ini, the bundle-variable edits, the extraction actions, languages and every getter's guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "BundleEngineDouble.h"
#include "CurrentErrorProbe.h"
#include "SetupErrors.h"
#include "components/StandardComponentManager.h"
#include "config/PathHelpers.h"
#include "config/StandardConfigManager.h"
#include "errors/FrameworkErrors.h"
#include "FolderAppInfo.h"
#include "ModuleFolder.h"
#include "LogRecorder.h"
#include "ScratchFiles.h"
#include "ResultCodes.h"

using test_support::LogRecorder;
using test_support::ScratchFolder;
using Installed = StandardConfigManager::InstalledBundle;

namespace {

using test_support::H;
using Ids = std::vector<std::wstring>;

using setup_test::FolderAppInfo;

// One setup-type section per way of choosing it, each requesting its own package, so that the requested
// package tells which section was read.
const char kSettings[] =
    "[default]\r\nComponents=CDefault\r\n"
    "[silent]\r\nComponents=CSilent\r\n"
    "[repair]\r\nComponents=CRepair\r\n"
    "[uninstall]\r\nComponents=CUninstall\r\nRemoveShared=yes\r\n"
    "[Custom]\r\nComponents=CCustom\r\n"
    "[silentcustom]\r\nComponents=CSilentCustom\r\n"
    "[CustomRepair]\r\nComponents=CCustomRepair\r\n"
    "[CDefault]\r\nComponentId=PDefault\r\n"
    "[CSilent]\r\nComponentId=PSilent\r\n"
    "[CRepair]\r\nComponentId=PRepair\r\n"
    "[CUninstall]\r\nComponentId=PUninstall\r\n"
    "[CCustom]\r\nComponentId=PCustom\r\n"
    "[CSilentCustom]\r\nComponentId=PSilentCustom\r\n"
    "[CCustomRepair]\r\nComponentId=PCustomRepair\r\n";

// The Ids go into the attribute as they are, so they must not contain characters that XML would
// need escaped.
std::string Packages(std::initializer_list<const char*> ids) {
    std::string nodes;
    for (const char* id : ids) nodes += std::string("<WixPackageProperties Package=\"") + id + "\"/>";
    return nodes;
}

// The first seven packages match the sections of kSettings; the rest serve the component tests.
// Each Id that a later node names is also listed as a package, because UpdateComponents fails on
// an Id it does not know. Speech is no package but the group that Voice1 and Voice2 form.
const std::string kData =
    "<BootstrapperApplicationData>" +
    Packages({"PDefault", "PSilent", "PRepair", "PUninstall", "PCustom", "PSilentCustom", "PCustomRepair", "PMain",
              "Voice1", "Voice2", "PExtra", "Redist"}) +
    "<MbaPrerequisiteSupportPackage PackageId=\"Redist\"/>"
    "<StandardComponentData ComponentId=\"PMain\" RunCondition=\"VersionNT64\" BlockUpdate=\"1\" "
    "SetupLanguages=\"enu,deu\"/>"
    "<StandardComponentData ComponentId=\"Voice1\" ComponentGroupId=\"Speech\" Shared=\"1\" LanguageCode=\"1033\"/>"
    "<StandardComponentData ComponentId=\"Voice2\" ComponentGroupId=\"Speech\"/>"
    "<StandardSetupPackageData UpgradeControlMSIComponentId=\"PMain\"/>"
    "</BootstrapperApplicationData>";

// The defaults describe a plain install with full display where the bundle is not installed, so an
// empty pair of braces means exactly that. Tables fill the members from the front or by name,
// which makes their order part of the interface. The command line is only pointed to and has to
// live until Process has copied it.
struct RunSpec {
    BOOTSTRAPPER_ACTION action = BOOTSTRAPPER_ACTION_INSTALL;
    BOOTSTRAPPER_DISPLAY display = BOOTSTRAPPER_DISPLAY_FULL;
    const wchar_t* commandLine = L"";
    bool installed = false;
    // With Ignored, the installed flag has no influence: a passive run with installed set to true
    // is still an install and not a run that stops as already installed.
    Installed mode = Installed::Considered;
};

// Keeps two folders apart: moduleFolder holds the module with Settings.ini and the data file, and
// bundle is where AdditionalSettings.ini is looked for by default. A test changes files or engine
// variables, then calls Process, then Update, and last reads Requested or Info. Update needs the
// manager that Process created.
class ConfigManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.get());
        WriteSettings(kSettings);
        module.WriteData(kData);
        // The value ends in a backslash, yet the published path is expected with a single
        // separator before the file name.
        engine->SetString(L"WixBundleOriginalSourceFolder", bundle.path() + L"\\");
        // Makes the engine double answer as a 64-bit system. The platform test switches this
        // condition for each of its cases.
        engine->SetCondition(L"VersionNT64", true);
    }

    // A processed configuration holds Settings.ini open against replacement: let it go first.
    void WriteSettings(const std::string& text) {
        configuration.reset();
        test_support::WriteAnsi(moduleFolder / L"Settings.ini", text);
    }
    std::wstring BundleAdditionalSettings() const { return bundle / L"AdditionalSettings.ini"; }

    // Builds a new manager on every call, so nothing carries over from one case of a table to the
    // next. What does persist is in the fixture: the engine's variables, the log and the files.
    HRESULT Process(const RunSpec& run = {}) {
        configuration = MakeComObject<StandardConfigManager>(run.mode);
        BOOTSTRAPPER_COMMAND command{};
        command.action = run.action;
        command.display = run.display;
        // The command takes pointers to writable text, hence the local copies. They end with this
        // function while the manager lives on, so a getter that read through these pointers later
        // would find freed memory.
        std::wstring commandLine = run.commandLine;
        std::wstring layout = L"C:\\Layout";
        command.wzCommandLine = commandLine.data();
        command.wzLayoutDirectory = layout.data();
        // Either step may fail, and the caller sees one code for both. A failed Initialize returns
        // at once, before the engine is asked anything.
        const HRESULT hr = configuration->Initialize(&command, appInfo.get(), &logger);
        if (FAILED(hr)) return hr;
        return configuration->ProcessConfiguration(engine.get(), run.installed);
    }

    // The components after UpdateComponents, with what was requested.
    HRESULT Update() {
        // A new component manager each time, so components requested by an earlier case cannot
        // show up in a later one.
        components = MakeComObject<StandardComponentManager>();
        components->Initialize(&logger);
        return configuration->UpdateComponents(engine.get(), components.get());
    }
    Ids Requested() {
        Ids ids;
        components->IterateComponents([&](const std::wstring& id, const StandardComponentInfo& info) {
            if (info.requested) ids.push_back(id);
            return S_OK;
        });
        // Sorted so that tests do not depend on the order of the walk. The expected lists
        // therefore have to be written in sorted order too, for example PExtra before PMain.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // An Id that does not occur yields a default record and no failure, so a mistyped Id in a test
    // shows up as unexpected default values.
    StandardComponentInfo Info(const std::wstring& id) {
        StandardComponentInfo found;
        components->IterateComponents([&](const std::wstring& each, const StandardComponentInfo& info) {
            if (each == id) found = info;
            return S_OK;
        });
        return found;
    }

    raii::CoInit com;
    ScratchFolder moduleFolder;
    ScratchFolder bundle;
    // Both the module and the application info are built from the path of moduleFolder, which has
    // to be declared above them.
    setup_test::ModuleFolder module{moduleFolder.path()};
    raii::ComPtr<FolderAppInfo> appInfo = MakeComObject<FolderAppInfo>(module.get(), moduleFolder.path());
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    LogRecorder logger;
    // Declared after the logger and the folders so that it is destroyed before them: the manager
    // was given a pointer to the logger and can hold Settings.ini open inside moduleFolder.
    raii::ComPtr<StandardConfigManager> configuration;
    raii::ComPtr<StandardComponentManager> components;
};

// The rules behind the table: a Type option wins over the engine's action, an installed bundle
// turns an install into a repair, and a silent install of an installed bundle stops instead. Help
// is never silent here, even with no display, whereas a quiet layout is.
TEST_F(ConfigManagerTest, TheActionComesFromTheTypeOrTheCommandAndTheInstalledState) {
    const BOOTSTRAPPER_DISPLAY kFull = BOOTSTRAPPER_DISPLAY_FULL, kPassive = BOOTSTRAPPER_DISPLAY_PASSIVE,
                               kNone = BOOTSTRAPPER_DISPLAY_NONE;
    // The stopped runs give only four values, because the loop leaves them before it reads the
    // members that were left out.
    const struct {
        const char* name;
        RunSpec run;
        HRESULT expected;
        SetupAction action;
        bool silent;
        // Names the section that was read. Type Custom gives PCustom with full display and
        // PSilentCustom when passive; on an installed bundle it gives PRepair, from the general
        // repair section. Type CustomRepair keeps its own section and gives PCustomRepair. A
        // passive modify also gives PRepair, although the run is silent.
        Ids requested;
    } cases[] = {
        {"plain", {}, S_OK, SETUP_ACTION_INSTALL, false, {L"PDefault"}},
        {"plain passive", {BOOTSTRAPPER_ACTION_INSTALL, kPassive}, S_OK, SETUP_ACTION_INSTALL, true, {L"PSilent"}},
        {"plain, installed", {.installed = true}, S_OK, SETUP_ACTION_REPAIR, false, {L"PRepair"}},
        {"plain quiet, installed", {BOOTSTRAPPER_ACTION_INSTALL, kNone, L"", true}, setup_errors::S_ALREADY_INSTALLED},
        {"help while quiet", {BOOTSTRAPPER_ACTION_HELP, kNone}, S_OK, SETUP_ACTION_HELP, false, {}},
        {"morehelp while passive",
         {BOOTSTRAPPER_ACTION_INSTALL, kPassive, L"-MoreHelp"},
         S_OK,
         SETUP_ACTION_MORE_HELP,
         false,
         {}},
        {"modify passive", {BOOTSTRAPPER_ACTION_MODIFY, kPassive}, S_OK, SETUP_ACTION_REPAIR, true, {L"PRepair"}},
        {"repair", {BOOTSTRAPPER_ACTION_REPAIR}, S_OK, SETUP_ACTION_REPAIR, false, {L"PRepair"}},
        {"uninstall passive",
         {BOOTSTRAPPER_ACTION_UNINSTALL, kPassive},
         S_OK,
         SETUP_ACTION_UNINSTALL,
         true,
         {L"PUninstall"}},
        {"cache", {BOOTSTRAPPER_ACTION_CACHE}, S_OK, SETUP_ACTION_CACHE, false, {}},
        {"layout quiet", {BOOTSTRAPPER_ACTION_LAYOUT, kNone}, S_OK, SETUP_ACTION_LAYOUT, true, {}},
        {"extract settings",
         {BOOTSTRAPPER_ACTION_INSTALL, kFull, L"/ExtractSettings out.ini"},
         S_OK,
         SETUP_ACTION_EXTRACT_SETTINGS,
         false,
         {}},
        {"extract additional settings, installed",
         {BOOTSTRAPPER_ACTION_INSTALL, kFull, L"/ExtractAdditionalSettings out.ini", true},
         S_OK,
         SETUP_ACTION_EXTRACT_ADDITIONAL_SETTINGS,
         false,
         {}},
        {"type",
         {BOOTSTRAPPER_ACTION_INSTALL, kFull, L"/Type Custom"},
         S_OK,
         SETUP_ACTION_INSTALL,
         false,
         {L"PCustom"}},
        {"type passive reads its silent variant",
         {BOOTSTRAPPER_ACTION_INSTALL, kPassive, L"/Type Custom"},
         S_OK,
         SETUP_ACTION_INSTALL,
         true,
         {L"PSilentCustom"}},
        {"silent type",
         {BOOTSTRAPPER_ACTION_INSTALL, kFull, L"/Type SilentCustom"},
         S_OK,
         SETUP_ACTION_INSTALL,
         true,
         {L"PSilentCustom"}},
        {"type, installed: repair section",
         {BOOTSTRAPPER_ACTION_INSTALL, kFull, L"/Type Custom", true},
         S_OK,
         SETUP_ACTION_REPAIR,
         false,
         {L"PRepair"}},
        {"type passive, installed",
         {BOOTSTRAPPER_ACTION_INSTALL, kPassive, L"/Type Custom", true},
         setup_errors::S_ALREADY_INSTALLED},
        {"silent type, installed",
         {BOOTSTRAPPER_ACTION_INSTALL, kFull, L"/Type SilentCustom", true},
         setup_errors::S_ALREADY_INSTALLED},
        {"type decides over the engine's uninstall",
         {BOOTSTRAPPER_ACTION_UNINSTALL, kFull, L"/Type Custom"},
         S_OK,
         SETUP_ACTION_INSTALL,
         false,
         {L"PCustom"}},
        {"repair type, installed",
         {BOOTSTRAPPER_ACTION_INSTALL, kFull, L"/Type CustomRepair", true},
         S_OK,
         SETUP_ACTION_REPAIR,
         false,
         {L"PCustomRepair"}},
        {"before detection, plain passive installed",
         {BOOTSTRAPPER_ACTION_INSTALL, kPassive, L"", true, Installed::Ignored},
         S_OK,
         SETUP_ACTION_INSTALL,
         true,
         {L"PSilent"}},
        {"before detection, type installed",
         {BOOTSTRAPPER_ACTION_INSTALL, kFull, L"/Type Custom", true, Installed::Ignored},
         S_OK,
         SETUP_ACTION_INSTALL,
         false,
         {L"PCustom"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.expected, Process(c.run));
        SetupAction action = SETUP_ACTION_NONE;
        // Starts as the opposite of the expected value, so the check below passes only if the
        // getter really wrote its answer.
        bool silent = !c.silent;
        // Any result but S_OK counts as stopped, S_ALREADY_INSTALLED included. The getter then
        // gives the same code as on a manager that has processed nothing.
        if (c.expected != S_OK) {
            EXPECT_EQ(H(0x8A280085), configuration->GetSetupAction(&action));  // a stopped run answers nothing
            continue;
        }
        EXPECT_EQ(S_OK, configuration->GetSetupAction(&action));
        EXPECT_EQ(c.action, action);
        EXPECT_EQ(S_OK, configuration->IsSilent(&silent));
        EXPECT_EQ(c.silent, silent);
        // Succeeds for help, cache, layout and the extraction actions as well; they simply request
        // no component.
        ASSERT_EQ(S_OK, Update());
        EXPECT_EQ(c.requested, Requested());
    }
}

// Settings.ini requests, AdditionalSettings.ini overrides, the ComponentRequested option adds; a group stands for
// its members everywhere.
TEST_F(ConfigManagerTest, ComponentsFollowSettingsThenAdditionalSettingsThenTheOption) {
    // The second section names the group Speech instead of a package, so two sections request
    // three components.
    WriteSettings(
        "[default]\r\nComponents=CMain|CSpeech\r\n"
        "[CMain]\r\nComponentId=PMain\r\n"
        "[CSpeech]\r\nComponentId=Speech\r\n");
    const Ids base = {L"PMain", L"Voice1", L"Voice2"};
    // A section in AdditionalSettings.ini requests its component by merely being there: PExtra is
    // added by a section that sets only Reboot. A section for an unknown Id is passed over, unlike
    // an unknown Id in Settings.ini, which fails the update. The option is applied last, so Voice2
    // comes back after its group was turned off while Voice1 stays off.
    const struct {
        const char* name;
        const char* additional;  // null: no file
        const wchar_t* option;
        Ids requested;
    } cases[] = {
        {"Settings.ini alone", nullptr, L"", base},
        {"a group turned off", "[Speech]\r\nComponentRequested=0\r\n", L"", {L"PMain"}},
        {"one member turned off", "[Voice1]\r\nComponentRequested=0\r\n", L"", {L"PMain", L"Voice2"}},
        {"a section adds a component",
         "[PExtra]\r\nReboot=force\r\n",
         L"",
         {L"PExtra", L"PMain", L"Voice1", L"Voice2"}},
        {"a section for no known Id", "[Unknown]\r\nComponentRequested=1\r\n", L"", base},
        {"the option adds back",
         "[Speech]\r\nComponentRequested=0\r\n",
         L"/ComponentRequested Voice2",
         {L"PMain", L"Voice2"}},
        {"the option names a group and skips empty entries",
         "[Speech]\r\nComponentRequested=0\r\n",
         L"/ComponentRequested Speech,,PExtra",
         {L"PExtra", L"PMain", L"Voice1", L"Voice2"}},
    };
    // Each case begins by deleting the file the one before it may have written, since a leftover
    // section would change the result. With a null text the file stays absent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileW(BundleAdditionalSettings().c_str());
        if (c.additional) test_support::WriteAnsi(BundleAdditionalSettings(), c.additional);
        ASSERT_EQ(S_OK, Process({BOOTSTRAPPER_ACTION_INSTALL, BOOTSTRAPPER_DISPLAY_FULL, c.option}));
        ASSERT_EQ(S_OK, Update());
        EXPECT_EQ(c.requested, Requested());
    }
}

TEST_F(ConfigManagerTest, RebootTypesAndPropertiesOfAdditionalSettingsOverrideThoseOfSettings) {
    // PMain gets two properties, separated by a vertical bar. The section for Speech gives one
    // reboot type and one property to a whole group.
    WriteSettings(
        "[default]\r\nComponents=CMain|CSpeech\r\n"
        "[CMain]\r\nComponentId=PMain\r\nReboot=immediate\r\nMSIProperties=INSTALLDIR=C:\\Apps|LEVEL=1\r\n"
        "[CSpeech]\r\nComponentId=Speech\r\nReboot=none\r\nMSIProperties=VOICE=Anna\r\n");
    // Overrides one property of two and the reboot type of one group member, to show that the
    // files are merged value by value and not section by section.
    test_support::WriteAnsi(BundleAdditionalSettings(),
                            "[PMain]\r\nMSIProperties=LEVEL=2\r\n"  // no Reboot: immediate stays
                            "[Voice2]\r\nReboot=deferforce\r\n");
    ASSERT_EQ(S_OK, Process());
    ASSERT_EQ(S_OK, Update());
    // PMain keeps immediate because its section in the second file sets no Reboot. Voice1 keeps
    // the group's none, and only Voice2 changes.
    EXPECT_EQ(REBOOT_TYPE_IMMEDIATE, Info(L"PMain").rebootType);
    EXPECT_EQ(REBOOT_TYPE_NONE, Info(L"Voice1").rebootType);
    EXPECT_EQ(REBOOT_TYPE_DEFER_FORCE, Info(L"Voice2").rebootType);
    // A property becomes an engine variable named after the component and the property, joined by
    // an underscore. LEVEL goes from 1 to 2 while INSTALLDIR survives, so the later file replaces
    // single properties and not the whole list.
    EXPECT_EQ(L"C:\\Apps", engine->String(L"PMain_INSTALLDIR"));
    EXPECT_EQ(L"2", engine->String(L"PMain_LEVEL"));
    // The group's property is written once for each member, under the name of that member.
    EXPECT_EQ(L"Anna", engine->String(L"Voice1_VOICE"));
    EXPECT_EQ(L"Anna", engine->String(L"Voice2_VOICE"));

    // What the bundle data says of each component arrives too.
    const StandardComponentInfo main = Info(L"PMain");
    EXPECT_EQ(L"VersionNT64", main.runCondition);
    EXPECT_TRUE(main.blockUpdate);
    EXPECT_TRUE(main.upgradeControl);
    EXPECT_EQ((Ids{L"enu", L"deu"}), main.setupLanguages);
    EXPECT_TRUE(Info(L"Voice1").shared);
    EXPECT_EQ(L"1033", Info(L"Voice1").languageCode);
    // The mark comes from the data file alone; no section requests this package.
    EXPECT_TRUE(Info(L"Redist").prerequisite);
    Ids members;
    EXPECT_EQ(S_OK, components->IterateComponentGroup(L"Speech", &members));
    EXPECT_EQ((Ids{L"Voice1", L"Voice2"}), members);
}

// An Id that names nothing the bundle knows fails the update with the lookup's code and its lines, so that less
// than asked is never installed quietly.
TEST_F(ConfigManagerTest, AnIdThatNamesNothingKnownFailsTheUpdate) {
    // Five places can name an Id, and each has a log line of its own. The log is not cleared
    // between cases, which works because no two cases expect the same line. In the option case
    // PDefault is valid, yet the misspelled second entry still fails the whole update.
    const struct {
        const char* name;
        std::string settings;
        std::string data;
        const wchar_t* option;
        // The line for the component data ends right after "condition: " because that node sets no
        // repair condition, so the empty text is what gets logged.
        const wchar_t* line;
    } cases[] = {
        {"Settings.ini", "[default]\r\nComponents=CTypo\r\n[CTypo]\r\nComponentId=PMian\r\n", kData, L"",
         L"SettingsFile: Failed to SetComponentRequested with Id: PMian"},
        {"ComponentRequested option", kSettings, kData, L"/ComponentRequested PDefault,Speeh",
         L"Component not found. Id: Speeh"},
        {"component data", kSettings,
         "<BootstrapperApplicationData>" + Packages({"PDefault"}) +
             "<StandardComponentData ComponentId=\"Ghost\"/></BootstrapperApplicationData>",
         L"", L"DataFile: Failed to SetComponentRepairOnInstallCondition with Id: Ghost and condition: "},
        {"prerequisite", kSettings,
         "<BootstrapperApplicationData>" + Packages({"PDefault"}) +
             "<MbaPrerequisiteSupportPackage PackageId=\"Ghost\"/></BootstrapperApplicationData>",
         L"", L"DataFile: Failed to SetComponentPrereq with Id: Ghost"},
        {"upgrade control", kSettings,
         "<BootstrapperApplicationData>" + Packages({"PDefault"}) +
             "<StandardSetupPackageData UpgradeControlMSIComponentId=\"Ghost\"/></BootstrapperApplicationData>",
         L"",
         L"Failed to set upgrade control MSI component as upgrade control MSI. UpgradeControLMSIComponentId: Ghost"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteSettings(c.settings);
        module.WriteData(c.data);
        // Processing succeeds although the Id is wrong. Ids are matched against the known
        // components only in UpdateComponents, so the failure has to appear there.
        ASSERT_EQ(S_OK, Process({BOOTSTRAPPER_ACTION_INSTALL, BOOTSTRAPPER_DISPLAY_FULL, c.option}));
        EXPECT_EQ(setup_errors::E_NOT_A_COMPONENT, Update());
        EXPECT_TRUE(logger.HasWithCode(c.line, setup_errors::E_NOT_A_COMPONENT));
    }
}

// The order of choice: the option first, then for repair and uninstall the copy in
// InstallationInformationPath, then the bundle's own folder. An option that names no usable file
// is an error and does not fall back, even in an uninstall where a kept copy exists.
TEST_F(ConfigManagerTest, TheAdditionalSettingsPathIsChosenAndPublishedEvenWithoutAFile) {
    ScratchFolder info;
    ScratchFolder current;
    // Both files ask for a silent install, while the bundle's folder has no file at all. IsSilent
    // therefore tells whether the chosen file was actually read.
    test_support::WriteAnsi(info / L"AdditionalSettings.ini", "[options]\r\nSilentInstall=1\r\n");
    test_support::WriteAnsi(current / L"Given.ini", "[options]\r\nSilentInstall=1\r\n");
    // Writes each backslash twice, so C:\A becomes C:\\A. The manager has to reduce the pairs
    // again, except that a device path must keep the two backslashes it starts with.
    const auto doubled = [](std::wstring path) {
        std::wstring out;
        for (wchar_t c : path) out += c == L'\\' ? std::wstring(L"\\\\") : std::wstring(1, c);
        return out;
    };
    wchar_t previous[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ::SetCurrentDirectoryW(current.path().c_str());

    const struct {
        const char* name;
        RunSpec run;
        // No value removes the variable, while an empty text sets it to nothing. Both lead to the
        // bundle's folder, but they are different states in the engine.
        std::optional<std::wstring> informationPath;
        HRESULT expected;
        // Stays empty for the failing cases, which leave the loop before anything published is
        // compared.
        std::wstring published;
        bool silent;  // the file found was read
    } cases[] = {
        {"none anywhere", {}, std::nullopt, S_OK, BundleAdditionalSettings(), false},
        {"install ignores the kept copy", {}, info.path(), S_OK, BundleAdditionalSettings(), false},
        {"uninstall takes the kept copy",
         {BOOTSTRAPPER_ACTION_UNINSTALL},
         doubled(info.path() + L"\\"),
         S_OK,
         info / L"AdditionalSettings.ini",
         true},
        {"repair formats the folder",
         {BOOTSTRAPPER_ACTION_REPAIR},
         L"[InfoRoot]",
         S_OK,
         info / L"AdditionalSettings.ini",
         true},
        {"a doubled device-path folder keeps two leading backslashes",
         {BOOTSTRAPPER_ACTION_REPAIR},
         doubled(L"\\\\?\\" + info.path()),
         S_OK,
         L"\\\\?\\" + info.path() + L"\\AdditionalSettings.ini",
         true},
        {"an empty folder", {BOOTSTRAPPER_ACTION_UNINSTALL}, L"", S_OK, BundleAdditionalSettings(), false},
        {"the option, completed to a full path",
         {BOOTSTRAPPER_ACTION_INSTALL, BOOTSTRAPPER_DISPLAY_FULL, L"/AdditionalSettings Given.ini"},
         std::nullopt,
         S_OK,
         current / L"Given.ini",
         true},
        {"the option naming a missing file",
         {BOOTSTRAPPER_ACTION_UNINSTALL, BOOTSTRAPPER_DISPLAY_FULL, L"/AdditionalSettings Missing.ini"},
         info.path(),
         H(0x8A280A22),
         L"",
         false},
        {"the option naming a device",
         {BOOTSTRAPPER_ACTION_INSTALL, BOOTSTRAPPER_DISPLAY_FULL, L"/AdditionalSettings NUL"},
         std::nullopt,
         H(0x8A280A22),
         L"",
         false},
    };
    // Lets the repair case give its folder as [InfoRoot], which the engine has to format before it
    // is a usable path.
    engine->SetString(L"InfoRoot", info.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine double is shared by all cases, so the path published by the case before has
        // to go; otherwise it could pass for this one's.
        engine->RemoveVariable(L"AdditionalSettingsFile");
        if (c.informationPath)
            engine->SetString(L"InstallationInformationPath", *c.informationPath);
        else
            engine->RemoveVariable(L"InstallationInformationPath");
        logger.record.Clear();
        // Puts a known error in place first. If the marker is still current after a failing run,
        // processing has set no error object of its own.
        setup_test::SetMarkerError();
        ASSERT_EQ(c.expected, Process(c.run));
        if (FAILED(c.expected)) {
            EXPECT_EQ(0u, logger.CountErrors());  // neither a line nor an error object of its own
            EXPECT_EQ(setup_test::kMarkerCode, setup_test::GetCurrentError().code);
            continue;
        }
        // Also holds for the cases without a file: the variable then names the place where
        // AdditionalSettings.ini would be.
        EXPECT_EQ(c.published, engine->String(L"AdditionalSettingsFile"));
        bool silent = !c.silent;
        EXPECT_EQ(S_OK, configuration->IsSilent(&silent));
        EXPECT_EQ(c.silent, silent);
    }
    ::SetCurrentDirectoryW(previous);
}

// A malformed file reaches the configuration only through its reader: processing stops with the reader's code
// (and error object, where the reader makes one), and nothing of it is answered afterwards.
TEST_F(ConfigManagerTest, AMalformedFileStopsProcessingWithItsReadersError) {
    const struct {
        const char* name;
        const char* settings;
        std::string data;
        const char* additional;
        const wchar_t* commandLine;
        HRESULT expected;
        // Errors in the command line and in Settings.ini set an error object whose type depends on
        // the kind of error. Those in the data file and in AdditionalSettings.ini set none, so the
        // marker has to survive, even for a bad property in the latter.
        int errorType;  // -1: the marker error stays current
    } cases[] = {
        {"command option without its value", kSettings, kData, nullptr, L"/Type", H(0x8A280A06), 5},
        {"missing setup-type section", "[repair]\r\nComponents=CRepair\r\n", kData, nullptr, L"", H(0x8A280A0A), 9},
        {"bad Reboot in Settings.ini", "[default]\r\nComponents=C\r\n[C]\r\nComponentId=PDefault\r\nReboot=soon\r\n",
         kData, nullptr, L"", H(0x8A280A11), 8},
        {"bad platform", "[configuration]\r\nReqPlatform=arm\r\n[default]\r\nComponents=CDefault\r\n", kData, nullptr,
         L"", H(0x8A280A14), 8},
        {"data file not XML", kSettings, "PDefault;PSilent", nullptr, L"", framework_errors::E_DOCUMENT_INVALID, -1},
        {"data file of another kind", kSettings, "<Bundle><WixPackageProperties Package=\"PDefault\"/></Bundle>",
         nullptr, L"", framework_errors::E_DOCUMENT_INVALID, -1},
        {"data file with an empty package Id", kSettings,
         "<BootstrapperApplicationData><WixPackageProperties Package=\"\"/></BootstrapperApplicationData>", nullptr,
         L"", H(0x8A280271), -1},
        {"bad MSIProperties in AdditionalSettings.ini", kSettings, kData, "[PDefault]\r\nMSIProperties=A\r\n", L"",
         H(0x8A280A16), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are written before the other files because WriteSettings also releases the
        // manager of the previous case, which may still hold Settings.ini open.
        WriteSettings(c.settings);
        module.WriteData(c.data);
        ::DeleteFileW(BundleAdditionalSettings().c_str());
        if (c.additional) test_support::WriteAnsi(BundleAdditionalSettings(), c.additional);
        // Set after the files are in place and directly before Process, so a changed error can
        // only come from processing.
        setup_test::SetMarkerError();
        EXPECT_EQ(c.expected, Process({BOOTSTRAPPER_ACTION_INSTALL, BOOTSTRAPPER_DISPLAY_FULL, c.commandLine}));
        const auto current = setup_test::GetCurrentError();
        if (c.errorType < 0) {
            EXPECT_EQ(setup_test::kMarkerCode, current.code);
        } else {
            EXPECT_EQ(c.errorType, current.type);
            // The error object carries the same code that the caller receives.
            EXPECT_EQ(c.expected, current.code);
        }
        bool silent = false;
        // These are the codes of a manager that has not processed yet, so a failed run leaves no
        // partial answers behind, not even from files that were read without trouble.
        EXPECT_EQ(H(0x8A280083), configuration->IsSilent(&silent));
        EXPECT_EQ(H(0x8A280170), Update());
    }
}

TEST_F(ConfigManagerTest, EveryGetterWaitsForProcessing) {
    BOOTSTRAPPER_COMMAND command{};
    configuration = MakeComObject<StandardConfigManager>();
    // Initialize alone is not enough for the getters, but it supplies the logger that receives the
    // guard lines counted below.
    ASSERT_EQ(S_OK, configuration->Initialize(&command, appInfo.get(), &logger));
    // These three start with recognizable values and are shared by many calls, so a getter that
    // writes before its guard would leave a trace.
    bool flag = true;
    std::wstring text = L"kept";
    Ids list = {L"kept"};
    SetupAction action;
    BOOTSTRAPPER_RESUME_TYPE resume;
    BOOTSTRAPPER_RELATION_TYPE relation;
    // The calls run while this array is being built, in the order listed. By the time the loop
    // starts all of them are done, and the checks after it see the combined effect on flag, text
    // and list.
    const struct {
        const char* name;
        HRESULT hr;
        HRESULT expected;
    } cases[] = {
        {"IsSilent", configuration->IsSilent(&flag), H(0x8A280083)},
        {"IsRebootRequested", configuration->IsRebootRequested(&flag), H(0x8A280405)},
        {"GetResumeType", configuration->GetResumeType(&resume), H(0x8A280084)},
        {"GetSetupAction", configuration->GetSetupAction(&action), H(0x8A280085)},
        {"IsRequiredOS", configuration->IsRequiredOS(&flag), H(0x8A280086)},
        {"IsRequiredPlatform", configuration->IsRequiredPlatform(&flag), H(0x8A280087)},
        {"IsRemoveShared", configuration->IsRemoveShared(&flag), H(0x8A280113)},
        {"IsStartedFromSetupApp", configuration->IsStartedFromSetupApp(&flag), H(0x8A280117)},
        {"GetRelationType", configuration->GetRelationType(&relation), H(0x8A280118)},
        {"GetRequiredPlatformString", configuration->GetRequiredPlatformString(&text), H(0x8A280175)},
        {"GetSetupLanguages", configuration->GetSetupLanguages(&list), H(0x8A280177)},
        {"GetFirstSetupLanguage", configuration->GetFirstSetupLanguage(&text), H(0x8A280177)},
        {"ShouldDisplayRemoveUserSettingsOption", configuration->ShouldDisplayRemoveUserSettingsOption(&flag),
         H(0x8A280176)},
        {"GetInstallerUILanguage", configuration->GetInstallerUILanguage(&text), H(0x8A280290)},
        {"UpdateBurnVariables", configuration->UpdateBurnVariables(engine.get()), H(0x8A280171)},
        {"ExtractSettingsFile", configuration->ExtractSettingsFile(), H(0x8A280172)},
        {"ExtractAdditionalSettingsFile", configuration->ExtractAdditionalSettingsFile(), H(0x8A280197)},
        {"IsDeleteOnComplete", configuration->IsDeleteOnComplete(&flag), H(0x8A280292)},
        {"GetComponentRequested (unlogged)", configuration->GetComponentRequested(&text), H(0x8A280178)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, c.hr);
    }
    EXPECT_FALSE(flag);             // IsDeleteOnComplete clears its answer first
    EXPECT_EQ(Ids{L"kept"}, list);  // the others touch nothing before their guard
    EXPECT_EQ(L"kept", text);
    // The table has 19 calls. GetComponentRequested logs nothing, which takes one line away, and
    // GetFirstSetupLanguage logs a second line, which brings the count back to 19.
    EXPECT_EQ(19u, logger.CountErrors());  // GetFirstSetupLanguage adds its own line to GetSetupLanguages's
    EXPECT_TRUE(logger.HasWithCode(L"A Function was called on Config Manager before processing.", H(0x8A280083)));
    EXPECT_EQ(S_OK, configuration->IsRemoveUserSettings(&flag));  // the one slot without a guard
    EXPECT_FALSE(flag);

    // A manager without Initialize fails with a different code from the getters above, since it
    // has no logger to report to. Initialize itself rejects a null command and a null application
    // info.
    raii::ComPtr<StandardConfigManager> fresh = MakeComObject<StandardConfigManager>();
    EXPECT_EQ(H(0x8A280112), fresh->ProcessConfiguration(engine.get(), false));  // no logger before Initialize
    EXPECT_EQ(E_INVALIDARG, fresh->Initialize(nullptr, appInfo.get(), &logger));
    EXPECT_EQ(E_INVALIDARG, fresh->Initialize(&command, nullptr, &logger));
}

TEST_F(ConfigManagerTest, PlatformAndOperatingSystemAreEvaluatedByTheEngine) {
    // The value is read without regard to case: X64 asks for a 64-bit system just as x64 does. A
    // 32-bit requirement is not met on a 64-bit system. An empty value admits either system, and
    // the string getter then returns S_FALSE and leaves its argument alone.
    const struct {
        const char* platform;
        bool is64;
        bool qualifies;
        HRESULT stringResult;
        const wchar_t* string;
    } cases[] = {
        {"x64", true, true, S_OK, L"64"},  {"X64", false, false, S_OK, L"64"},  {"x86", true, false, S_OK, L"32"},
        {"x86", false, true, S_OK, L"32"}, {"", false, true, S_FALSE, L"kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.is64 ? " on 64-bit" : " on 32-bit"));
        // The section goes in front of the usual settings, so the default section that an install
        // needs is still present.
        WriteSettings(std::string("[configuration]\r\nReqPlatform=") + c.platform + "\r\n" + kSettings);
        // Set before Process, so the answer is in place whichever step asks the engine for it.
        engine->SetCondition(L"VersionNT64", c.is64);
        ASSERT_EQ(S_OK, Process());
        bool qualifies = !c.qualifies;
        EXPECT_EQ(S_OK, configuration->IsRequiredPlatform(&qualifies));
        EXPECT_EQ(c.qualifies, qualifies);
        std::wstring text = L"kept";
        EXPECT_EQ(c.stringResult, configuration->GetRequiredPlatformString(&text));
        EXPECT_EQ(c.string, text);
    }

    // The greater-than sign is escaped in the XML. The engine receives the decoded condition, so
    // the lines below have to register it as VersionNT >= v10.0.
    module.WriteData("<BootstrapperApplicationData>" + Packages({"PDefault"}) +
                     "<StandardSetupPackageData RequiredOSCondition=\"VersionNT &gt;= v10.0\"/>"
                     "</BootstrapperApplicationData>");
    bool met = true;
    engine->SetCondition(L"VersionNT >= v10.0", false);
    // An unmet condition is an answer and not a failure: processing succeeds and IsRequiredOS
    // reports false.
    ASSERT_EQ(S_OK, Process());
    EXPECT_EQ(S_OK, configuration->IsRequiredOS(&met));
    EXPECT_FALSE(met);
    engine->SetConditionFailure(L"VersionNT >= v10.0", E_FAIL);
    // A condition that cannot be evaluated does stop processing, with the engine's own code. It is
    // logged twice, once with the condition and once by the step that handles the data file.
    EXPECT_EQ(E_FAIL, Process());
    EXPECT_TRUE(logger.HasWithCode(L"Failed to evaluate required OS Condition: VersionNT >= v10.0.", E_FAIL));
    EXPECT_TRUE(logger.HasWithCode(L"Failed to process data file", E_FAIL));
}

TEST_F(ConfigManagerTest, LanguagesComeFromTheOptionElseAdditionalSettingsEachOnceAndAreKept) {
    // The blank and the capitals are deliberate: the languages are expected trimmed and in lower
    // case, so " ENU" is answered as enu.
    test_support::WriteAnsi(BundleAdditionalSettings(),
                            "[options]\r\nLanguage=deu, ENU\r\nInstallerUILanguage=FRA\r\n");
    // The option replaces the list of the file and does not add to it. Its four entries enu, deu,
    // ENU and enu shrink to enu and deu, in the order of their first appearance, so the first
    // language changes from deu to enu.
    const struct {
        const wchar_t* commandLine;
        HRESULT first;
        Ids languages;
        const wchar_t* uiLanguage;
    } cases[] = {
        {L"", S_OK, {L"deu", L"enu"}, L"fra"},
        {L"/Language \"enu, deu ,ENU,enu\" /InstallerUILanguage ITA", S_OK, {L"enu", L"deu"}, L"ita"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(S_OK, Process({BOOTSTRAPPER_ACTION_INSTALL, BOOTSTRAPPER_DISPLAY_FULL, c.commandLine}));
        // The stale entry has to be replaced, since the whole list is compared.
        Ids languages = {L"stale"};
        EXPECT_EQ(c.first, configuration->GetSetupLanguages(&languages));
        EXPECT_EQ(c.languages, languages);
        std::wstring first;
        EXPECT_EQ(S_OK, configuration->GetFirstSetupLanguage(&first));
        EXPECT_EQ(c.languages.front(), first);
        std::wstring ui;
        EXPECT_EQ(S_OK, configuration->GetInstallerUILanguage(&ui));
        EXPECT_EQ(c.uiLanguage, ui);
    }

    // None anywhere: S_FALSE the first time, then the kept empty answer.
    ::DeleteFileW(BundleAdditionalSettings().c_str());
    ASSERT_EQ(S_OK, Process());
    Ids languages = {L"stale"};
    // S_FALSE is given only on the first call, after which the empty list counts as the known
    // answer. A caller that wants to know whether there is a language has to look at the list, not
    // at the code.
    EXPECT_EQ(S_FALSE, configuration->GetSetupLanguages(&languages));
    EXPECT_TRUE(languages.empty());
    EXPECT_EQ(S_OK, configuration->GetSetupLanguages(&languages));
    std::wstring text = L"stale";
    // Succeeds with an empty text because the empty list was kept above.
    EXPECT_EQ(S_OK, configuration->GetFirstSetupLanguage(&text));
    EXPECT_EQ(L"", text);
    // The interface language reports its absence with S_FALSE and still clears the argument.
    EXPECT_EQ(S_FALSE, configuration->GetInstallerUILanguage(&text));
    EXPECT_EQ(L"", text);
}

TEST_F(ConfigManagerTest, PrefixesAreRemovedFromBundleVariables) {
    module.WriteData(
        "<BootstrapperApplicationData>" + Packages({"PDefault"}) +
        "<RemoveStringBurnVariablePrefix Variable=\"Folder\" PrefixContents=\"\\\\?\\\" ResultVariable=\"FolderDone\"/>"
        "<RemoveStringBurnVariablePrefix Variable=\"Plain\" PrefixContents=\"\\\\?\\\" ResultVariable=\"PlainDone\"/>"
        "<RemoveStringBurnVariablePrefix Variable=\"Missing\" PrefixContents=\"x\" ResultVariable=\"MissingDone\"/>"
        "<RemoveStringBurnVariablePrefix Variable=\"Empty\" PrefixContents=\"x\" ResultVariable=\"EmptyDone\"/>"
        "<RemoveStringBurnVariablePrefix Variable=\"Broken\" PrefixContents=\"x\" ContinueOnError=\"1\" "
        "ResultVariable=\"BrokenDone\"/>"
        "</BootstrapperApplicationData>");
    // The prefix stands at both ends of the value, so a replacement of every occurrence would be
    // noticed.
    engine->SetString(L"Folder", L"\\\\?\\C:\\Data\\\\?\\");
    engine->SetString(L"Plain", L"C:\\Data");
    engine->SetString(L"Empty", L"");
    // The value begins with the prefix x, so only the failing read set up on the next line keeps
    // the edit from happening.
    engine->SetString(L"Broken", L"x1");
    engine->SetVariableFailure(L"Broken", E_ACCESSDENIED);
    ASSERT_EQ(S_OK, Process());
    // The walk returns S_OK despite the missing, the empty and the unreadable variable.
    EXPECT_EQ(S_OK, configuration->UpdateBurnVariables(engine.get()));
    EXPECT_EQ(L"C:\\Data\\\\?\\", engine->String(L"Folder"));  // only the leading prefix goes
    EXPECT_EQ(L"C:\\Data", engine->String(L"Plain"));
    EXPECT_EQ(1, engine->Numeric(L"FolderDone"));
    EXPECT_EQ(1, engine->Numeric(L"PlainDone"));  // set whether or not the prefix was there
    // A result variable is set only when there was a value to examine. A missing, empty or
    // unreadable variable leaves its result variable undefined, not zero.
    EXPECT_FALSE(engine->HasVariable(L"MissingDone"));
    EXPECT_FALSE(engine->HasVariable(L"EmptyDone"));
    EXPECT_FALSE(engine->HasVariable(L"BrokenDone"));
    EXPECT_TRUE(logger.HasWithCode(L"Variable was not found to remove prefix. This is not an error. Variable: Missing",
                                   setup_errors::E_NOTFOUND_HR));
    EXPECT_TRUE(logger.HasWithCode(L"Continuing setup based on ContinueOnError value.", E_ACCESSDENIED));

    // Without ContinueOnError a failed read ends the walk with its code.
    module.WriteData("<BootstrapperApplicationData>" + Packages({"PDefault"}) +
                     "<RemoveStringBurnVariablePrefix Variable=\"Broken\" PrefixContents=\"x\"/>"
                     "<RemoveStringBurnVariablePrefix Variable=\"Plain\" PrefixContents=\"C:\" "
                     "ResultVariable=\"After\"/></BootstrapperApplicationData>");
    // Processing has to run again to read the new data file. The engine double keeps its state, so
    // Broken still fails to be read and Plain still holds C:\Data.
    ASSERT_EQ(S_OK, Process());
    EXPECT_EQ(E_ACCESSDENIED, configuration->UpdateBurnVariables(engine.get()));
    // Plain does begin with C: and would have set this variable. Its absence shows that the walk
    // never reached the second node.
    EXPECT_FALSE(engine->HasVariable(L"After"));
}

TEST_F(ConfigManagerTest, ExtractionCopiesTheFileAskedFor) {
    // This copy lies beside Settings.ini in the module's folder, which is where the extraction
    // takes its source from. It is not the AdditionalSettings.ini that a run reads from the
    // bundle's folder.
    test_support::WriteAnsi(moduleFolder / L"AdditionalSettings.ini", "[options]\r\n; the example\r\n");
    const std::wstring settingsOut = bundle / L"SettingsOut.ini";
    const std::wstring additionalOut = bundle / L"AdditionalOut.ini";
    // Quoted so that a scratch path with spaces in it remains a single option value.
    const std::wstring extractSettings = L"/ExtractSettings \"" + settingsOut + L"\"";
    ASSERT_EQ(S_OK, Process({BOOTSTRAPPER_ACTION_INSTALL, BOOTSTRAPPER_DISPLAY_FULL, extractSettings.c_str()}));
    // Process only records the request; the copy is made by this separate call.
    EXPECT_EQ(S_OK, configuration->ExtractSettingsFile());
    EXPECT_TRUE(config::IsExistingFile(settingsOut));
    // Each extraction is allowed only if its own option was given, so asking for the other file
    // fails and logs a line.
    EXPECT_EQ(H(0x8A280199), configuration->ExtractAdditionalSettingsFile());
    EXPECT_TRUE(logger.HasWithCode(
        L"ExtractAdditionalSettingsFile called when ExtractAdditionalSettings file was not requested", H(0x8A280199)));

    const std::wstring extractAdditional = L"/ExtractAdditionalSettings \"" + additionalOut + L"\"";
    ASSERT_EQ(S_OK, Process({BOOTSTRAPPER_ACTION_INSTALL, BOOTSTRAPPER_DISPLAY_FULL, extractAdditional.c_str()}));
    EXPECT_EQ(S_OK, configuration->ExtractAdditionalSettingsFile());
    EXPECT_TRUE(config::IsExistingFile(additionalOut));
    // The same rule the other way round, with a different code. Process made a new manager, so the
    // earlier request for Settings.ini no longer counts.
    EXPECT_EQ(H(0x8A280005), configuration->ExtractSettingsFile());
}

// Fills the command record by hand, because Process has no parameters for the relation, the resume
// type or the pass-through flag.
TEST_F(ConfigManagerTest, TheCommandRecordAnswersRelationResumeAndDeleteOnComplete) {
    // Either sign is enough for a start from the setup application: a relation other than none, or
    // the pass-through flag. Only the case with neither answers false.
    const struct {
        BOOTSTRAPPER_RELATION_TYPE relation;
        BOOL passThrough;
        bool started;
    } cases[] = {
        {BOOTSTRAPPER_RELATION_NONE, FALSE, false},
        {BOOTSTRAPPER_RELATION_UPGRADE, FALSE, true},
        {BOOTSTRAPPER_RELATION_NONE, TRUE, true},
    };
    for (const auto& c : cases) {
        configuration = MakeComObject<StandardConfigManager>();
        BOOTSTRAPPER_COMMAND command{};
        command.action = BOOTSTRAPPER_ACTION_INSTALL;
        command.display = BOOTSTRAPPER_DISPLAY_FULL;
        command.relationType = c.relation;
        command.fPassthrough = c.passThrough;
        command.resumeType = BOOTSTRAPPER_RESUME_TYPE_REBOOT;
        // Lives until the end of the loop body and so outlasts all calls on the manager in this
        // round.
        std::wstring commandLine = L"/DeleteOnComplete";
        command.wzCommandLine = commandLine.data();
        ASSERT_EQ(S_OK, configuration->Initialize(&command, appInfo.get(), &logger));
        ASSERT_EQ(S_OK, configuration->ProcessConfiguration(engine.get(), false));
        // Starts inverted, so a getter that returns S_OK without writing would fail the
        // comparison.
        bool started = !c.started;
        EXPECT_EQ(S_OK, configuration->IsStartedFromSetupApp(&started));
        EXPECT_EQ(c.started, started);
        BOOTSTRAPPER_RELATION_TYPE relation{};
        EXPECT_EQ(S_OK, configuration->GetRelationType(&relation));
        EXPECT_EQ(c.relation, relation);
        BOOTSTRAPPER_RESUME_TYPE resume{};
        EXPECT_EQ(S_OK, configuration->GetResumeType(&resume));
        EXPECT_EQ(BOOTSTRAPPER_RESUME_TYPE_REBOOT, resume);
        bool deleteOnComplete = false;
        EXPECT_EQ(S_OK, configuration->IsDeleteOnComplete(&deleteOnComplete));
        EXPECT_TRUE(deleteOnComplete);
    }
}

}  // namespace
