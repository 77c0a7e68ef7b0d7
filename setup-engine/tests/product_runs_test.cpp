// Whole runs of the product's bundle against the real Corvane.dll (data\product_runs_test): the setup languages
// that each action decides from the selection, the installed product, a related upgrade, the stored and the defined
// languages, with the variables they give and the errors the user sees; the primary language and its packages;
// the components that exclusive language combinations leave out; the edition check; and the programs the product
// layer starts: the stop program before an uninstall and the product after an interactive install.
//
// Corvane takes the machine-wide single-instance mutex: this test is one of the build's single-instance tests.
#include <gtest/gtest.h>

#include "BundleScenario.h"
#include "ScratchFiles.h"

using setup_test::Scenario;

namespace {

// The setup languages of each action. The German primary language comes from the command line wherever the
// user's locale would otherwise decide it.
const Scenario kLanguageCases[] = {
    {"FreshInstallTakesTheDefinedLanguages",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[strings]
DefinedSetupLanguages = DEU , enu,, fra
[command]
commandLine = /Language deu
[expect]
planned = VCRuntime:present, NARV64:present, LangEnu:present, LangDeu:present, StartEnu:none, StartDeu:present, Braille:present, Tidewell:present
variable = TidewellProductLanguages = deu|enu|fra
variable = NARV64_SETUP_LANGUAGES = deu,enu,fra
variable = LangDeu_PRIMARY_LANGUAGE = 1
variable = LangEnu_PRIMARY_LANGUAGE = 0
uiCalls = EnableSetupLanguageSelection(false, several=false):1
)"},
    {"FreshInstallWithSelectionAddsEnglishToTheUsersChoice",
     LR"(
[numbers]
EnableSetupLanguageSelection = 2
[command]
commandLine = /Language deu
[ui]
languages = deu
[expect]
planned = VCRuntime:present, NARV64:present, LangEnu:present, LangDeu:present, StartEnu:none, StartDeu:present, Braille:present, Tidewell:present
variable = TidewellProductLanguages = deu|enu
variable = NARV64_SETUP_LANGUAGES = deu,enu
uiCalls = OnStartup(action=1, upgrade=0, supported=enu, deu, fra, selected=deu):1, EnableSetupLanguageSelection(true, several=true):1, DisplayPrimaryLanguageInfo(true):1
)"},
    // The user's choice as the user interface words it: codes in any case, blanks and empty entries.
    {"UsersLanguagesAreTrimmedAndLowerCased",
     LR"(
[numbers]
EnableSetupLanguageSelection = 2
[command]
commandLine = /Language deu
[ui]
languages = DEU, enu ,,fra
[expect]
variable = TidewellProductLanguages = deu|enu|fra
variable = NARV64_SETUP_LANGUAGES = deu,enu,fra
)"},
    {"SeveralLanguagesWhereOnlyOneIsAllowed",
     LR"(
[command]
commandLine = /Language deu,enu
[expect]
exitCode = 0x8A280A41
uiCalls = OnStartup:0, OnError(type=23, code=0x8A280A41, param1=):1
logContains = SetupApp: Failed to read the EnableSetupLanguageSelection burn variable containing if NARV should enable language selection.
logContains = SetupApp: Multilanguage not supported. Selected Languages: deu, enu., 0x8A280A41
)"},
    {"UnsupportedSelectedLanguage",
     LR"(
[numbers]
EnableSetupLanguageSelection = 1
[command]
commandLine = /Language deu,xyz
[expect]
exitCode = 0x8A280A30
uiCalls = OnStartup:0, OnError(type=18, code=0x8A280A30, param1=xyz):1
logContains = SetupApp: Failed to verify the selected setup languages. Setup Languages: xyz, 0x8A280A30
)"},
    {"InstallOverTheInstalledProductKeepsItsLanguages",
     LR"(
[numbers]
EnableSetupLanguageSelection = 2
[package NARV64]
state = present
[ui]
languages = fra
[product]
registered = 1
setupLanguages = deu, ENU
primaryLanguage = deu
[expect]
variable = TidewellProductLanguages = deu|enu
variable = LangDeu_PRIMARY_LANGUAGE = 1
uiCalls = EnableSetupLanguageSelection(false, several=true):1
logLacks = NARV64_SETUP_LANGUAGES
)"},
    {"InstallThatUpgradesKeepsTheStoredLanguages",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[related {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}]
relation = upgrade
operation = majorupgrade
version = 2019.1.3.0
[product]
registered = 1
setupLanguages = enu
primaryLanguage = enu
[expect]
variable = TidewellProductLanguages = enu
programs =
)"},
    {"RepairWhoseStoredLanguagesDifferFromTheDefinedOnes",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[strings]
DefinedSetupLanguages = deu, enu
[bundle]
installed = 1
[package NARV64]
state = present
[command]
action = repair
[product]
registered = 1
setupLanguages = deu
primaryLanguage = deu
[expect]
exitCode = 0x8A280A25
uiCalls = OnError(type=16, code=0x8A280A25, param1=deu):1
logContains = SetupApp: The setup languages are incompatible with the previous install of this product. Saved Languages: deu. Comparison Languages: deu, enu., 0x8A280A25
)"},
    // A blank entry of the defined list is no language: the stored list never holds one, so counting it would
    // refuse every repair.
    {"RepairWithABlankDefinedEntryComparesTheLanguagesOnly",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[strings]
DefinedSetupLanguages = deu, ,enu
[bundle]
installed = 1
[package NARV64]
state = present
[command]
action = repair
[product]
registered = 1
setupLanguages = deu,enu
primaryLanguage = deu
[expect]
exitCode = 0
variable = TidewellProductLanguages = deu|enu
)"},
    {"RepairWithSelectionChecksTheStoredLanguagesAgainstTheSupportedOnes",
     LR"(
[numbers]
EnableSetupLanguageSelection = 1
[bundle]
installed = 1
[package NARV64]
state = present
[command]
action = repair
[product]
registered = 1
setupLanguages = deu, ITA
primaryLanguage = deu
[expect]
exitCode = 0x8A280A25
uiCalls = OnError(type=16, code=0x8A280A25, param1=deu, ita):1
logContains = SetupApp: Failed to verify the saved setup languages. Setup Languages: deu, ita, 0x8A280A25
)"},
    {"RepairOfTheStoredLanguages",
     LR"(
[numbers]
EnableSetupLanguageSelection = 2
[bundle]
installed = 1
[package NARV64]
state = present
[package LangEnu]
state = present
[package LangDeu]
state = present
[command]
action = repair
[product]
registered = 1
setupLanguages = deu,enu
primaryLanguage = DEU
[expect]
planned = VCRuntime:repair, NARV64:repair, LangEnu:repair, LangDeu:repair, StartEnu:none, StartDeu:repair, Braille:repair, Tidewell:repair
variable = TidewellProductLanguages = deu|enu
variable = LangDeu_PRIMARY_LANGUAGE = 1
)"},
    {"RepairWithoutStoredLanguages",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[bundle]
installed = 1
[command]
action = repair
[product]
registered = 1
primaryLanguage = enu
[expect]
exitCode = 0x8A280A33
uiCalls = OnError(type=20, code=0x8A280A33, param1=):1
logContains = SetupApp: Failed to retrieve size of NARV Setup Languages from the NARV Registry Key. Key: SOFTWARE\Orinthal\NARV\ProductRunsTest, Value: SetupLanguages, RegGetValueW result: 2, 0x8A280A24
logContains = SetupApp: Failed to retrieve saved setup languages., 0x8A280A24
)"},
    {"RepairOfAProductWithoutAStoredPrimaryLanguage",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[bundle]
installed = 1
[package NARV64]
state = present
[command]
action = repair
[product]
registered = 1
setupLanguages = enu
[expect]
exitCode = 0x8A280A33
uiCalls = OnError(type=20, code=0x8A280A33, param1=):1
logContains = SetupApp: Failed to retrieve saved NARV primary language., 0x8A280D02
)"},
    {"CacheOfAProductThatWasNeverInstalled",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[command]
action = cache
[expect]
exitCode = 0x8A280A33
logContains = SetupApp: Failed to open NARV Registry key to get saved setup languages. Key: SOFTWARE\Orinthal\NARV\ProductRunsTest, RegOpenKeyExW result: 2, 0x8A280A24
)"},
    {"UninstallWithoutTheProductsKeyTakesTheDefinedLanguages",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[bundle]
installed = 1
[package NARV64]
state = present
[command]
action = uninstall
[expect]
planned = VCRuntime:none, NARV64:absent, LangEnu:absent, LangDeu:absent, StartEnu:absent, StartDeu:absent, Braille:absent, Tidewell:absent
variable = TidewellProductLanguages = enu
logContains = SetupApp: Skipped verification of Setup Languages during uninstall. Setup Languages: enu
logLacks = PRIMARY_LANGUAGE
programs = Quellit.exe hidden, Quellit.exe end
)"},
    {"UninstallWithSelectionAndNothingStored",
     LR"(
[numbers]
EnableSetupLanguageSelection = 1
[bundle]
installed = 1
[package NARV64]
state = present
[command]
action = uninstall
[expect]
exitCode = 0
logContains = SetupApp: Skipped verification of Setup Languages during uninstall. Setup Languages: Empty
logContains = SetupApp: No setup languages were provided for the post-install product languages. Ignoring error and continuing.
variable = TidewellProductLanguages = (not set)
)"},
    {"LayoutOfTheChosenLanguagesSetsNoPrimaryLanguage",
     LR"(
[numbers]
EnableSetupLanguageSelection = 2
[command]
action = layout
layoutDirectory = {bundle}Layout
commandLine = /Language fra
[expect]
planned = VCRuntime:present, NARV64:present, LangEnu:present, LangDeu:none, StartEnu:present, StartDeu:none, Braille:present, Tidewell:present
variable = TidewellProductLanguages = enu|fra
variable = LangEnu_PRIMARY_LANGUAGE = (not set)
)"},
};

// The installer user interface's language: a configured one must be supported and is handed to the packages; a
// stored one that is not is replaced by the default.
const Scenario kInstallerLanguageCases[] = {
    {"ConfiguredInstallerLanguageIsSaved",
     LR"(
[numbers]
EnableSetupLanguageSelection = 1
[command]
commandLine = /Language deu /InstallerUILanguage DEU
[expect]
variable = NARV64_INSTALLERUI_LANGUAGE = deu
uiCalls = SetUILanguage(deu):1
)"},
    {"ConfiguredInstallerLanguageThatIsNotSupported",
     LR"(
[numbers]
EnableSetupLanguageSelection = 1
[command]
commandLine = /Language deu /InstallerUILanguage xyz
[expect]
exitCode = 0x8A280A36
uiCalls = OnStartup:0, OnError(type=21, code=0x8A280A36, param1=):1
logContains = SetupApp: Failed to verify installer ui language. The specified language is unsupported. Language: xyz, 0x8A280A36
)"},
    {"StoredInstallerLanguageThatIsNotSupportedGivesWayToTheDefault",
     LR"(
[numbers]
EnableSetupLanguageSelection = 1
[command]
commandLine = /Language deu
[product]
registered = 1
installerUILanguage = xyz
[expect]
exitCode = 0
variable = NARV64_INSTALLERUI_LANGUAGE = (not set)
logContains = SetupApp: Failed to verify installer ui language. Ignoring error and continuing. Language: xyz, 0x8A280A36
)"},
};

// The primary language and the packages that depend on it, and the packages of exclusive language combinations
// (Braille: "enu,deu|fra,*").
const Scenario kPackageCases[] = {
    {"EnglishAloneLeavesTheExclusivePackageOut",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[expect]
planned = VCRuntime:present, NARV64:present, LangEnu:present, LangDeu:none, StartEnu:present, StartDeu:none, Braille:none, Tidewell:present
logContains = SetupApp: Skipping exclusive setup language component. ComponentId: Braille
logContains = SetupApp: Skipping component based on setup languages. ComponentId: LangDeu
)"},
    {"AnOpenCombinationAdmitsFurtherLanguages",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[strings]
DefinedSetupLanguages = fra, enu
DefinedSetupPrimaryLanguage = enu
[expect]
planned = VCRuntime:present, NARV64:present, LangEnu:present, LangDeu:none, StartEnu:present, StartDeu:none, Braille:present, Tidewell:present
)"},
    {"AnEmptyCombinationVariableFailsThePlan",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[strings]
Braille_Exclusive_SetupLanguages =
[expect]
exitCode = 0x80070643
logContains = SetupApp: Exclusive Setup Languages burn variable is empty. ComponentId: Braille, BurnVariable: Braille_Exclusive_SetupLanguages, 0x8A280230
)"},
    {"APrimaryLanguageWithoutItsLanguagePackageFailsTheRun",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[strings]
DefinedSetupLanguages = fra, enu
DefinedSetupPrimaryLanguage = fra
[expect]
exitCode = 0x8A280924
logContains = SetupApp: Failed to set NARV Language Primary Language MSI property. Primary Language was not found. PrimaryLanguage: fra, 0x8A280924
logContains = SetupApp: OnUpdatedSetupLanguages failed, 0x8A280924
)"},
};

// The edition being installed against the installed one (the value Ostrello of the product's key). The bundle
// declares no edition for the package Tidewell.
const Scenario kEditionCases[] = {
    {"EditionWithoutOstrelloOverOneWithIt",
     LR"(
[product]
registered = 1
ostrello = 1
[expect]
exitCode = 0x8A280D00
uiCalls = OnError(type=0, code=0x8A280D00, param1=):1
logContains = SetupApp: A version of NARV with Ostrello is already installed. Please uninstall that version before installing a version of NARV without Ostrello., 0x8A280D00
)"},
    {"EditionWithOstrelloOverOneWithout",
     LR"(
[numbers]
NARV64_OSTRELLO = 1
[product]
registered = 1
ostrello = 0
[expect]
exitCode = 0x8A280D01
uiCalls = OnError(type=0, code=0x8A280D01, param1=):1
)"},
    {"SameEditionWithoutOstrello",
     LR"(
[product]
registered = 1
ostrello = 0
)"},
    {"SameEditionWithOstrello",
     LR"(
[numbers]
NARV64_OSTRELLO = 1
[product]
registered = 1
ostrello = 1
)"},
    {"EditionWithOstrelloOverAnEmptyValue",
     LR"(
[numbers]
NARV64_OSTRELLO = 1
[product]
registered = 1
ostrello =
)"},
    {"AnyOtherEditionNumberPasses",
     LR"(
[numbers]
NARV64_OSTRELLO = 2
[product]
registered = 1
ostrello = 0
)"},
    {"NoInstalledProductPasses",
     LR"(
[numbers]
NARV64_OSTRELLO = 1
)"},
    {"BundleWithoutAnEditionCannotInstall",
     LR"(
[strings]
NARV64PackageId = Tidewell
[expect]
exitCode = 0x80070490
logContains = SetupApp: Failed to retrieve Ostrello Burn Variable when handling Ostrello Error., 0x80070490
)"},
    {"BundleWithoutAnEditionCanStillUninstall",
     LR"(
[strings]
NARV64PackageId = Tidewell
[numbers]
EnableSetupLanguageSelection = 0
[bundle]
installed = 1
[command]
action = uninstall
[expect]
exitCode = 0
logContains = SetupApp: Skipped the Ostrello edition check during an uninstall.
)"},
};

// The programs the product layer starts: the stop program (started hidden from Corvane's folder) and the installed
// product (Target of its key joined with qtx.exe). Each started program takes 300 ms, so that the order shows
// whether the setup waited for it.
const Scenario kProgramCases[] = {
    {"InteractiveInstallClosesTheRunningProductThenStartsTheNewOne",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[product]
registered = 1
target = {bundle}Product
programDelayMs = 300
[expect]
exitCode = 0
programs = Quellit.exe hidden, Quellit.exe end, qtx.exe normal, qtx.exe end
runOnce = (none)
)"},
    {"PendingRestartStartsTheProductAtTheNextLogon",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[package NARV64]
restart = required
[product]
registered = 1
target = {bundle}Product
[expect]
exitCode = 0
uiCalls = OnReboot(true):1
programs =
runOnce = "{bundle}Product\qtx.exe"
)"},
    {"SafeInstallDoesNotStartTheProduct",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[strings]
NARV64_INSTALL_SAFE = 1
[product]
registered = 1
target = {bundle}Product
[expect]
programs =
)"},
    {"RemoteOnlyInstallDoesNotStartTheProduct",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[strings]
NARV64_REMOTE_ONLY = 1
[product]
registered = 1
target = {bundle}Product
[expect]
programs =
)"},
    {"OnlyExactlyOneForbidsTheStart",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[strings]
NARV64_INSTALL_SAFE = true
NARV64_REMOTE_ONLY = yes
[product]
registered = 1
target = {bundle}Product
[expect]
programs = Quellit.exe hidden, Quellit.exe end, qtx.exe normal, qtx.exe end
)"},
    {"SilentInstallDoesNotStartTheProduct",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[command]
display = none
[product]
registered = 1
target = {bundle}Product
[expect]
programs =
)"},
    {"UpgradeNeitherClosesNorStartsTheProduct",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[related {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}]
relation = upgrade
operation = majorupgrade
version = 2019.1.3.0
[product]
registered = 1
setupLanguages = enu
primaryLanguage = enu
target = {bundle}Product
[expect]
executed = NARV64, LangEnu, StartEnu, Tidewell, {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}
programs =
)"},
    {"UninstallClosesTheRunningProductWithoutWaiting",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[bundle]
installed = 1
[package NARV64]
state = present
[command]
action = uninstall
[product]
registered = 1
setupLanguages = enu
primaryLanguage = enu
target = {bundle}Product
programDelayMs = 2000
[expect]
executed = NARV64
programs = Quellit.exe hidden, Quellit.exe end
logLacks = qtx
)"},
    {"UninstallWithinAnUpgradeLeavesTheProductAlone",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[bundle]
installed = 1
[package NARV64]
state = present
[command]
action = uninstall
display = none
relation = upgrade
[product]
registered = 1
setupLanguages = enu
primaryLanguage = enu
[expect]
executed = NARV64
programs =
logContains = SetupApp: Skipped stopping NARV during an uninstall executed during an upgrade
)"},
    {"ARelativeProductFolderIsNotStarted",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[product]
registered = 1
target = Product
[expect]
exitCode = 0
programs = Quellit.exe hidden, Quellit.exe end
logContains = SetupApp: The NARV Directory is not a full folder path. Directory: Product
logContains = SetupApp: Failed to launch exe on install. Ignoring error and continuing., 0x8A280907
)"},
    {"AProductFolderTooLongForItsExecutableIsNotStarted",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[product]
registered = 1
target = C:\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa
[expect]
exitCode = 0
logContains = SetupApp: The length of file path and file name are longer than MAX_PATH., 0x8A280906
)"},
    {"AProductWithoutItsFolderValueIsNotStarted",
     LR"(
[numbers]
EnableSetupLanguageSelection = 0
[product]
registered = 1
[expect]
exitCode = 0
logContains = SetupApp: Failed to retrieve size of NARV Directory from the NARV Registry Key. Key: SOFTWARE\Orinthal\NARV\ProductRunsTest, Value: Target, RegGetValueW result: 2, 0x8A280902
)"},
};

// The rows of kLanguageCases run under this fixture. It adds no state because a row's text carries
// the whole setup and the expected outcome. The resulting set appears in two variables with
// different separators. In FreshInstallTakesTheDefinedLanguages the defined list "DEU , enu,, fra"
// is trimmed, lower-cased and freed of its empty entry, and is then expected as deu|enu|fra in
// TidewellProductLanguages and as deu,enu,fra in NARV64_SETUP_LANGUAGES. A change to the splitting
// must keep both forms in step.
class LanguageRuns : public testing::TestWithParam<Scenario> {};
// Kept apart from the setup languages because the same unsupported code ends differently depending
// on where it came from. With xyz on the command line the run ends with 0x8A280A36 before
// OnStartup is called. With xyz in the product's key that code is merely logged, the run exits
// with 0 and NARV64_INSTALLERUI_LANGUAGE stays unset, so that a bad leftover value cannot block an
// install.
class InstallerLanguageRuns : public testing::TestWithParam<Scenario> {};
// Two independent rules meet in these rows. The Start packages follow the primary language, so a
// German primary plans StartDeu and leaves StartEnu at none. Braille follows the combinations
// "enu,deu|fra,*". English alone satisfies neither, since the first also needs deu and the second
// needs fra, and the package is skipped. With fra and enu the second matches, because the star
// admits enu beside fra, and the package is planned.
class PackageRuns : public testing::TestWithParam<Scenario> {};
// The check compares the bundle's edition number with the installed value and refuses just the two
// mixed pairs of 0 and 1. Installing 1 over 0 gives 0x8A280D01, and a bundle that sets no number
// over an installed 1 gives 0x8A280D00. The number 2 over an installed 0 is meant to pass, as is 1
// over an empty value, so the comparison must not be turned into a plain test for inequality.
class EditionRuns : public testing::TestWithParam<Scenario> {};
class ProgramRuns : public testing::TestWithParam<Scenario> {};

// GoogleTest appends this text to the test name, giving for example
// Product/LanguageRuns.DecideTheSetupLanguages/UnsupportedSelectedLanguage. Without it the suffix
// would be the row's index, and a row inserted in the middle would rename the ones after it and
// break saved filters. The names must therefore be non-empty, unique within their table and made
// of letters and digits; GoogleTest stops at registration when a name is invalid or occurs twice.
std::string ScenarioName(const testing::TestParamInfo<Scenario>& info) { return info.param.name; }

}  // namespace

// The rows pin which source wins. A fresh install without selection takes the defined list, and
// one with selection takes the user's choice plus English. Over an installed product the stored
// list wins: deu, ENU stays deu|enu although the user interface offers fra. A repair also compares
// the stored list with the defined one, so a stored deu against deu, enu ends with 0x8A280A25. An
// uninstall skips that verification and exits with 0 even when no language is known, so a product
// can still be removed.
TEST_P(LanguageRuns, DecideTheSetupLanguages) { setup_test::PlayScenario(GetParam(), test_support::DataFolder()); }
// The configured language is normalised before it is used: /InstallerUILanguage DEU must reach
// both SetUILanguage and the package variable as deu. All three rows also pass /Language deu, so
// the setup language is settled and a failure can be traced to the installer language alone.
TEST_P(InstallerLanguageRuns, DecideTheInstallerLanguage) {
    // GetParam gives the row of the current test, and PlayScenario does both the run and the
    // checks. A new case therefore needs a row in the table and no new code here, as long as the
    // scenario format can express it.
    setup_test::PlayScenario(GetParam(), test_support::DataFolder());
}
// Failures surface at different stages, and the exit codes tell them apart. An empty
// Braille_Exclusive_SetupLanguages is logged with 0x8A280230, yet the run exits with 0x80070643
// because the plan failed. A primary language of fra, for which the bundle has no language package
// beside LangEnu and LangDeu, makes OnUpdatedSetupLanguages fail, and there its own code
// 0x8A280924 is the exit code.
TEST_P(PackageRuns, PlanTheLanguagePackages) { setup_test::PlayScenario(GetParam(), test_support::DataFolder()); }
// Pointing NARV64PackageId at Tidewell removes the edition number from the bundle's point of view.
// An install must then fail with 0x80070490, since it cannot tell which edition it would put over
// the installed one. An uninstall of the same bundle has to skip the check and exit with 0;
// applying the check there would leave a product that cannot be removed.
TEST_P(EditionRuns, CheckTheInstalledEdition) { setup_test::PlayScenario(GetParam(), test_support::DataFolder()); }
// The start of the product hangs on several conditions that the rows switch one at a time: a full
// user interface, no pending restart, no upgrade, and neither NARV64_INSTALL_SAFE nor
// NARV64_REMOTE_ONLY equal to 1. Values such as true and yes do not count as 1, so the product
// still starts. With a restart pending, the quoted path of qtx.exe goes to the run-once entry
// instead. A folder that is relative, too long or missing is logged and leaves the exit code at 0,
// because the install itself has succeeded.
TEST_P(ProgramRuns, StartWhatTheProductNeeds) { setup_test::PlayScenario(GetParam(), test_support::DataFolder()); }

// GoogleTest evaluates ValuesIn when it is initialised, after the static tables exist, and copies
// the rows, so the order of definitions in other source files does not matter. A row added to
// kLanguageCases becomes a separate test without any change here.
INSTANTIATE_TEST_SUITE_P(Product, LanguageRuns, testing::ValuesIn(kLanguageCases), ScenarioName);
// The prefix Product can be shared by these instantiations because GoogleTest joins it with the
// fixture's name. It must differ only between two instantiations of the same fixture, for instance
// when a second table is added for this one.
INSTANTIATE_TEST_SUITE_P(Product, InstallerLanguageRuns, testing::ValuesIn(kInstallerLanguageCases), ScenarioName);
// Several rows lean on the bundle's own defaults. EnglishAloneLeavesTheExclusivePackageOut sets no
// languages and still expects English alone, so changing the default languages in the data folder
// changes what this table has to expect, even though no row was touched.
INSTANTIATE_TEST_SUITE_P(Product, PackageRuns, testing::ValuesIn(kPackageCases), ScenarioName);
// Five of these rows have no [expect] section: the two with equal editions, the empty value, the
// number 2 and the missing product. They state the situation and leave the outcome to whatever
// PlayScenario checks without one, so a change to its defaults alters what these rows prove.
INSTANTIATE_TEST_SUITE_P(Product, EditionRuns, testing::ValuesIn(kEditionCases), ScenarioName);
INSTANTIATE_TEST_SUITE_P(Product, ProgramRuns, testing::ValuesIn(kProgramCases), ScenarioName);
