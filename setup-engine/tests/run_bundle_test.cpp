// Whole runs of a bundle against the real Corvane.dll: the bundle-engine double plays the bundle, the managed user
// interface's double answers, and each run must come to what its scenario expects: the states the user interface
// saw, the requested states of the plan, variables, the stored requested components, the exit code and the log
// lines that show which road was taken. Each scenario runs its own copy of Corvane with the configuration files in
// this test's data folder, next to a bundle folder of its own.
//
// Corvane takes the machine-wide single-instance mutex: this test is one of the build's single-instance tests,
// which never run at the same time.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

#include "BundleScenario.h"
#include "BundleVariables.h"
#include "LoadCycles.h"
#include "ModuleWait.h"
#include "ScratchFiles.h"

using setup_test::ForgetRequests;
using setup_test::Report;
using setup_test::Scenario;

namespace {

// Runs a bundle from a script and checks how it ends, then covers in code what the script tables
// leave out. The tables go through parameterised tests to PlayScenario, together with the data
// folder that fits them. An entry is filled by position: name, script, settings text, stored
// requests, a flag for the second instance and a flag for prerequisite mode, so an entry that
// needs a late field spells out the earlier ones. The last three tests build their runs
// themselves, one to compare the threads behind the requests and two to load the library
// repeatedly and measure what stays behind.
const Scenario kScenarios[] = {
    // --- Elevation at start-up -------------------------------------------------------------------------------
    {"ElevatesAtStartupThenInstalls",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
elevation = elevated
[expect]
exitCode = 0
shutdown = none
uiStates = 1, 2, 3, 4, 6
planned = VCRuntime:present, NARV64:present, Tidewell:present
executed = NARV64, Tidewell
storedRequests = VCRuntime|NARV64|Tidewell
variable = RemoveUserSettings = 0
variable = NARV64_INSTALLDIR = C:\Program Files\Orinthal\NARV
uiCalls = OnStartup(action=1, upgrade=0, supported=enu, selected=):1, OnError:0, OnReboot:0, OnComplete:1, OnShutdown:1
logContains = Engine: Elevation: granted, WixBundleElevated = 1
variable = TidewellProductLanguages = enu
variable = NARV64_PRIMARY_LANGUAGE = 1
logLacks = SetupApp: The setup was run elevated
)"},
    {"AlreadyElevated",
     LR"(
[expect]
exitCode = 0
uiStates = 1, 2, 3, 4, 6
executed = NARV64, Tidewell
logContains = SetupApp: The setup was run elevated
logLacks = Engine: Elevate requested
)"},
    {"ElevationDeclinedCancelsTheRun",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
elevation = declined
[expect]
exitCode = 0x80070642
uiStates = 7
planned =
executed =
uiCalls = OnStartup:0
logContains = SetupApp: User Cancelled Setup. Exiting Setup, 0x80070642
)"},
    {"ElevationFailingOtherwiseGoesOnWithoutIt",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
elevation = error
elevationError = 0x80070005
[expect]
exitCode = 0
uiStates = 1, 2, 3, 4, 6
executed = NARV64, Tidewell
logContains = SetupApp: Failed to elevate at startup. Continuing with regular elevation., 0x80070005
)"},
    {"ElevationRequestRefusedGoesOnWithoutIt",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
elevation = refused
elevationError = 0x80004005
[expect]
exitCode = 0
executed = NARV64, Tidewell
logContains = SetupApp: Failed to begin elevation at startup. Continuing with regular elevation., 0x80004005
)"},

    // --- The bundle engine refuses a request: the run ends with the refusal (or, where the run goes on without
    //     it, logs it); whatever the road, a line names the exit code -------------------------------------------
    {"DetectRefusedAfterTheElevationEndsTheRun",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
elevation = elevated
[engine]
detect = 0x80004005
[expect]
exitCode = 0x80004005
uiStates = 8
planned =
uiCalls = OnStartup:0, OnError:1, OnComplete:1, OnShutdown:1
logContains = Engine: Elevation: granted, WixBundleElevated = 1
logContains = SetupApp: Failed to begin detection, 0x80004005
)"},
    {"DetectRefusedWhenAlreadyElevatedEndsTheRun",
     LR"(
[engine]
detect = 0x80004005
[expect]
exitCode = 0x80004005
uiStates = 8
uiCalls = OnStartup:0, OnError:1
logContains = SetupApp: The setup was run elevated
logContains = SetupApp: Failed to begin detection, 0x80004005
)"},
    {"DetectRefusedAfterAFailedElevationEndsTheRun",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
elevation = error
elevationError = 0x80070005
[engine]
detect = 0x80004005
[expect]
exitCode = 0x80004005
uiStates = 8
uiCalls = OnStartup:0, OnError:1
logContains = SetupApp: Failed to elevate at startup. Continuing with regular elevation., 0x80070005
logContains = SetupApp: Failed to begin detection, 0x80004005
)"},
    {"PlanRefusedEndsTheRun",
     LR"(
[engine]
plan = 0x80004005
[expect]
exitCode = 0x80004005
uiStates = 1, 2, 8
executed =
uiCalls = OnError:1
logContains = Engine: Plan requested: install; refused, 0x80004005
)"},
    {"ApplyRefusedEndsTheRun",
     LR"(
[engine]
apply = 0x80004005
[expect]
exitCode = 0x80004005
uiStates = 1, 2, 8
executed =
uiCalls = OnError:1
logContains = Engine: Apply requested; refused, 0x80004005
)"},
    {"RemoveUserSettingsRefusedEndsTheRun",
     LR"(
[engine]
setVariable = RemoveUserSettings:0x80004005
[expect]
exitCode = 0x80004005
uiStates = 1, 8
planned =
logContains = SetupApp: Failed to set remove user settings numeric variable, 0x80004005
)"},
    {"ProductLanguagesRefusedGoOnWithoutThem",
     LR"(
[engine]
setVariable = TidewellProductLanguages:0x80004005
[expect]
exitCode = 0
executed = NARV64, Tidewell
variable = TidewellProductLanguages = (not set)
logContains = SetupApp: Failed to set post install product languages. Ignoring error and continuing., 0x80004005
)"},

    // --- A user interface that breaks the rules: what a failed call leaves in its out-parameter is never used,
    //     and a failing call ends the run with a code that the log names ----------------------------------------
    {"ConfigurationQueryFailingWithAPointerLeftBehind",
     LR"(
[ui]
fail = QueryInterface:0x80004005
[expect]
exitCode = 0x80004005
uiStates = 8
uiCalls = OnStartup:0, OnError:1, DisplayRemoveUserSettingsOption:0
logContains = SetupApp: QueryInterface failed to obtain the IStandardUIConfig interface.
logContains = SetupApp: QueryInterface failed to obtain the IStandardUIConfig interface., 0x80004005
)"},
    {"StartDataFailingToGiveTheLanguagesWithATextLeftBehind",
     LR"(
[ui]
fail = GetSelectedLanguages:0x80004005
[expect]
exitCode = 0
uiStates = 1, 2, 3, 4, 6
executed = NARV64, Tidewell
)"},
    {"CurrentComponentRefusedEndsWithTheEnginesCodeNamed",
     LR"(
[ui]
fail = OnCurrentComponentChange:0x80004005
[expect]
exitCode = 0x80070643
uiStates = 1, 2, 3, 8
executed =
uiCalls = OnError:1
logContains = SetupApp: Failed to change UI current component. Id: NARV64, 0x80004005
logContains = SetupApp: Failed to complete setup. Quitting with exit code, 0x80070643
)"},

    // --- Silent runs and runs that end at detect begin --------------------------------------------------------
    {"SilentInstall",
     LR"(
[command]
display = none
[expect]
exitCode = 0
uiStates =
executed = NARV64, Tidewell
uiCalls = SetCallback:1, DisplayRemoveUserSettingsOption:1, EnableSetupLanguageSelection:1, OnStartup:0, OnStateChange:0, OnComplete:0, OnShutdown:0
logContains = SetupApp: The setup is silent. Skipping launch exe on install.
)"},
    {"SilentInstallOverTheInstalledVersionEndsQuietly",
     LR"(
[bundle]
installed = 1
[command]
display = none
[expect]
exitCode = 0
uiStates =
planned =
executed =
uiCalls = OnStartup:0, OnComplete:0, OnShutdown:0, SetupWaitOnShutdownForUIClosed:0
logContains = SetupApp: Silent install setup action run when current version already installed. Stopping configuration processing.
logContains = SetupApp: A silent install was run when the current version was already installed. Exiting setup with no actions performed.
logContains = SetupApp: Detect cancelled on setup complete. This error is expected., 0x80070642
)"},
    {"SecondInstanceEndsQuietly",
     LR"(
[expect]
exitCode = 0
uiStates =
planned =
executed =
uiCalls = OnStartup:0, OnComplete:0, OnShutdown:0
logContains = SetupApp: CheckAndSetFirstInstance failed, 0x8A280A15
logContains = SetupApp: Setup Package already running. Exiting silently, 0x8A280A15
)",
     "", nullptr, true},

    // --- The start handshake ----------------------------------------------------------------------------------
    {"CancelBeforeTheStart",
     LR"(
[ui]
start = cancel
[expect]
exitCode = 0x80070642
uiStates = 7
planned =
executed =
logContains = SetupApp: User cancelled while waiting to start setup
logContains = SetupApp: Detect cancelled on setup complete. This error is expected.
)"},
    {"HelpEndsAsComplete",
     LR"(
[command]
action = help
[expect]
exitCode = 0
uiStates =
planned =
uiCalls = OnStartup(action=6, upgrade=0, supported=enu, selected=):1
logContains = SetupApp: A UI only setup action has completed. Marking setup complete.
)"},
    {"ExtractingTheSettingsEndsBeforeTheUserInterface",
     LR"(
[command]
commandLine = /ExtractSettings {bundle}Extracted.ini
[expect]
exitCode = 0
uiStates =
planned =
uiCalls = OnStartup:0
logContains = SetupApp: Handled No Start UI, No Process Action. Marking setup complete. Action: 8
)"},
    {"RepairOfABundleThatIsNotInstalledShowsItsError",
     LR"(
[command]
action = repair
[expect]
exitCode = 0x8A280A21
uiStates = 8
planned =
uiCalls = OnStartup:0, OnError:1
logContains = SetupApp: A repair was run when the setup package was not installed, 0x8A280A21
)"},
    // The checks of the system come in order: a failed OS test is the one error, whatever else is wrong.
    {"WrongOperatingSystemIsShownBeforeThePlatformAndTheRepair",
     LR"(
[conditions]
VersionNT = 0
VersionNT64 = 0
[command]
action = repair
[expect]
exitCode = 0x8A280A12
uiStates = 8
planned =
uiCalls = OnStartup:0, OnError:1, OnError(type=3, code=0x8A280A12, param1=):1
logContains = SetupApp: The setup is not running on the required OS, 0x8A280A12
logLacks = required Platform
logLacks = A repair was run
)"},
    {"WrongPlatformNamesTheRequiredOne",
     LR"(
[conditions]
VersionNT64 = 0
[expect]
exitCode = 0x8A280A13
uiStates = 8
planned =
uiCalls = OnStartup:0, OnError:1, OnError(type=4, code=0x8A280A13, param1=64):1
logContains = SetupApp: The setup is not running on the required Platform, 0x8A280A13
)"},
    {"FailedExtractionEndsTheRunWithItsFailure",
     LR"(
[command]
commandLine = /ExtractSettings {bundle}Missing\Extracted.ini
[expect]
exitCode = 0x8A280065
uiStates = 8
planned =
uiCalls = OnStartup:0, OnError:1
logContains = SetupApp: Failed to extract settings file, 0x8A280065
logContains = SetupApp: Failed to handle no start ui no process action. Setup Action: 8, 0x8A280065
)"},

    // --- Cancel and failure during apply ----------------------------------------------------------------------
    {"CancelDuringCache",
     LR"(
[ui]
cancelAtState = 3
[expect]
exitCode = 0x80070642
uiStates = 1, 2, 3, 7
executed =
logContains = SetupApp: User Cancelled Setup. Exiting Setup, 0x80070642
)"},
    {"CancelDuringApply",
     LR"(
[ui]
cancelAtState = 4
[expect]
exitCode = 0x80070642
uiStates = 1, 2, 3, 4, 7
executed =
logContains = SetupApp: User Cancelled Setup. Exiting Setup, 0x80070642
)"},
    {"ExecuteFailureIsShownOnceAndRolledBack",
     LR"(
[package Tidewell]
execute = 0x80070643
errorText = The post-install program failed.
[expect]
exitCode = 0x80070643
uiStates = 1, 2, 3, 4, 5, 8
executed = NARV64
failed = Tidewell
rolledBack = Tidewell, NARV64
uiCalls = OnError:1
logContains = SetupApp: HRESULT, 0x80070643
logContains = SetupApp: The setup has failed. Skipping launch exe on install.
)"},
    {"CopyFailureShowsTheCopyError",
     LR"(
[package NARV64]
acquire = 0x80070005
[expect]
exitCode = 0x80070005
uiStates = 1, 2, 3, 8
executed =
uiCalls = OnError:1, OnError(type=11, code=0x80070005, param1=NARV64):1
)"},
    {"VerifyFailureShowsTheVerifyError",
     LR"(
[package Tidewell]
verify = 0x8007000D
[expect]
exitCode = 0x8007000D
uiStates = 1, 2, 3, 8
executed =
uiCalls = OnError:1, OnError(type=12, code=0x8007000D, param1=Tidewell):1
)"},
    {"DownloadWhenTheLocalSourceIsMissing",
     LR"(
[package NARV64]
sourceMissing = 1
[expect]
exitCode = 0
executed = NARV64, Tidewell
logContains = SetupApp: Downloading Component. Id NARV64, Source: https://downloads.invalid/NARV64.payload, HostIPAddresses: 
)"},
    {"ApplyRetriedOnceWhenTheElevatedProcessFailsToStart",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
elevation = refused
applyLaunchFailures = 1
[expect]
exitCode = 0
uiStates = 1, 2, 3, 4, 6
executed = NARV64, Tidewell
uiCalls = OnError:0
logContains = SetupApp: Retrying the apply stage based on a known failure to launch elevated child process.
)"},
    {"SecondLaunchFailureEndsTheRun",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
elevation = refused
applyLaunchFailures = 2
[expect]
exitCode = 0x800700E8
uiStates = 1, 2, 8
executed =
uiCalls = OnError:1
)"},

    // --- The prerequisite road --------------------------------------------------------------------------------
    {"PrerequisiteSecondPassAndReload",
     LR"(
[package VCRuntime]
state = absent
[expect]
exitCode = 0
shutdown = reload
uiStates = 1, 2, 3, 4, 6
planned = VCRuntime:none, NARV64:none, Tidewell:none
executed = VCRuntime
logContains = SetupApp: Forcing install of prerequisite component: VCRuntime
logContains = SetupApp: Skipping non-prereq component during prereq setup: NARV64
logContains = SetupApp: Uninstalling Prereq Setup Package
logLacks = Skipping launch exe on install
)",
     "", nullptr, false, true},
    // Prerequisite mode installs whatever was asked for, except the help; related bundles are left alone.
    {"PrerequisiteUninstallRequestInstallsThePrerequisites",
     LR"(
[bundle]
installed = 1
[related {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}]
relation = upgrade
operation = majorupgrade
version = 2019.1.3.0
[command]
action = uninstall
[expect]
exitCode = 0
planned = {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}:none, VCRuntime:present, NARV64:none, Tidewell:none
logContains = Engine: Plan requested: install
logContains = SetupApp: Skipping handling of related bundle when installing prerequisites. BundleId: {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}
)",
     "", nullptr, false, true},
    {"PrerequisiteHelpStaysHelp",
     LR"(
[command]
action = help
[expect]
exitCode = 0
uiStates =
planned =
logContains = SetupApp: A UI only setup action has completed. Marking setup complete.
)",
     "", nullptr, false, true},

    // --- Restarts: the package asks for one (or not), its reboot type decides ---------------------------------
    {"RebootDeferPromptsAtTheEnd",
     LR"(
[package NARV64]
restart = required
[ui]
restartNow = 1
[expect]
exitCode = 0
shutdown = restart
executed = NARV64, Tidewell
uiCalls = OnReboot(true):1
)"},
    {"RebootDeferForceInformsAtTheEnd",
     LR"(
[package NARV64]
restart = required
[ui]
restartNow = 1
[expect]
shutdown = restart
executed = NARV64, Tidewell
uiCalls = OnReboot(false):1
)",
     "[NARV64]\r\nReboot=deferforce\r\n"},
    {"RebootImmediateRestartsAfterThePackage",
     LR"(
[package NARV64]
restart = required
[ui]
restartNow = 1
[expect]
exitCode = 0
shutdown = restart
uiStates = 1, 2, 3, 4, 6
executed = NARV64
uiCalls = OnReboot(true):1
logContains = SetupApp: Immediate Reboot Requested. Initiating reboot.
)",
     "[NARV64]\r\nReboot=immediate\r\n"},
    {"RebootImmediateForceRestartsAfterThePackageWithoutAsking",
     LR"(
[package NARV64]
restart = required
[ui]
restartNow = 1
[expect]
shutdown = restart
executed = NARV64
uiCalls = OnReboot(false):1
logContains = SetupApp: Immediate Reboot Requested. Initiating reboot.
)",
     "[NARV64]\r\nReboot=immediateforce\r\n"},
    {"RebootForceRestartsEvenWhenThePackageAskedForNone",
     LR"(
[ui]
restartNow = 1
[expect]
shutdown = restart
executed = NARV64
uiCalls = OnReboot(false):1
logContains = SetupApp: Immediate Reboot Requested. Initiating reboot.
)",
     "[NARV64]\r\nReboot=force\r\n"},
    {"RebootDeferForceAfterADeferDropsThePrompt",
     LR"(
[package NARV64]
restart = required
[package Tidewell]
restart = required
[expect]
shutdown = none
executed = NARV64, Tidewell
uiCalls = OnReboot(false):1
)",
     "[NARV64]\r\nReboot=defer\r\n[Tidewell]\r\nReboot=deferforce\r\n"},
    {"RebootImmediateForceAfterADeferRestartsAtOnceWithoutAsking",
     LR"(
[related {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}]
relation = upgrade
operation = majorupgrade
version = 2019.1.3.0
[package NARV64]
restart = required
[package Tidewell]
restart = required
[expect]
shutdown = none
executed = NARV64, Tidewell
uiCalls = OnReboot(false):1
logContains = SetupApp: Immediate Reboot Requested. Initiating reboot.
)",
     "[NARV64]\r\nReboot=defer\r\n[Tidewell]\r\nReboot=immediateforce\r\n"},
    {"RebootNoneIgnoresTheRequest",
     LR"(
[package NARV64]
restart = required
[expect]
shutdown = none
executed = NARV64, Tidewell
uiCalls = OnReboot:0
)",
     "[NARV64]\r\nReboot=none\r\n"},
    {"RebootDeclinedByTheUser",
     LR"(
[package NARV64]
restart = required
[expect]
exitCode = 0
shutdown = none
uiCalls = OnReboot(true):1
)"},
    {"AcceptedRestartStandsWhenTheUserInterfaceFailsToClose",
     LR"(
[package NARV64]
restart = required
[ui]
restartNow = 1
fail = OnShutdown:0x80004005
[expect]
exitCode = 0
shutdown = restart
uiCalls = OnReboot(true):1, SetupWaitOnShutdownForUIClosed:0
logContains = SetupApp: OnShutdown failed, 0x80004005
logContains = SetupApp: Failed to shutdown setup, 0x80004005
)"},
    {"RebootRequestedRestartsWithoutAsking",
     LR"(
[package NARV64]
restart = required
[expect]
shutdown = restart
uiCalls = OnReboot:0
logContains = SetupApp: The RebootRequested option in AdditionalSettings.ini is true.
)",
     "[options]\r\nRebootRequested=1\r\n"},
    {"SilentRunWithAPendingRestartDoesNotRestart",
     LR"(
[command]
display = none
[package NARV64]
restart = required
[expect]
exitCode = 0
shutdown = none
uiCalls = OnReboot:0
)"},

    // --- Shut-down: the bundle file and the stored requested components ---------------------------------------
    {"DeleteOnCompleteMarksTheBundleFile",
     LR"(
[command]
commandLine = /DeleteOnComplete
[expect]
exitCode = 0
pendingDelete = 1
)"},
    {"DeleteOnCompleteMarksTheBundleFileAfterACancel",
     LR"(
[command]
commandLine = /DeleteOnComplete
[ui]
start = cancel
[expect]
exitCode = 0x80070642
pendingDelete = 1
)"},
    {"WithoutDeleteOnCompleteTheBundleFileStays",
     LR"(
[expect]
exitCode = 0
pendingDelete = 0
)"},
    {"UninstallClearsTheStoredRequests",
     LR"(
[bundle]
installed = 1
[package NARV64]
state = present
[package Tidewell]
state = present
[command]
action = uninstall
[expect]
exitCode = 0
uiStates = 1, 2, 4, 6
planned = VCRuntime:none, NARV64:absent, Tidewell:absent
executed = Tidewell, NARV64
storedRequests = (none)
logContains = SetupApp: Skipping shared component: VCRuntime
)",
     "", L"VCRuntime|NARV64|Tidewell"},
    {"UninstallThatIsPartOfAnUpgradeKeepsTheStoredRequests",
     LR"(
[bundle]
installed = 1
[package NARV64]
state = present
[package Tidewell]
state = present
[command]
action = uninstall
display = none
relation = upgrade
[expect]
exitCode = 0
executed = Tidewell, NARV64
storedRequests = VCRuntime|NARV64|Tidewell
)",
     "", L"VCRuntime|NARV64|Tidewell"},
    {"RepairSkipsWhatTheOriginalInstallDidNotRequest",
     LR"(
[bundle]
installed = 1
[package NARV64]
state = present
[command]
action = repair
[expect]
exitCode = 0
planned = VCRuntime:repair, NARV64:repair, Tidewell:none
executed = VCRuntime, NARV64
logContains = SetupApp: Skipping repair of component not requested during the original install: Tidewell
)",
     "", L"VCRuntime|NARV64"},

    // --- Related bundles -------------------------------------------------------------------------------------
    {"RelatedBundleIsUpgraded",
     LR"(
[related {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}]
relation = upgrade
operation = majorupgrade
version = 2019.1.3.0
[expect]
exitCode = 0
planned = {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}:absent, VCRuntime:present, NARV64:present, Tidewell:present
executed = NARV64, Tidewell, {6F3A9C11-2B7E-4D0A-9C55-1E2F3A4B5C6D}
uiCalls = OnStartup(action=1, upgrade=1, supported=enu, selected=):1
logContains = SetupApp: A related bundle with an upgrade or a patch relation exists. Skipping launch exe on install.
)"},
    {"SameVersionRelatedBundleIsRemoved",
     LR"(
[related {0B7D1A2C-3E4F-4A5B-8C9D-0E1F2A3B4C5D}]
relation = upgrade
operation = none
version = 2020.2.7.0
[expect]
exitCode = 0
planned = {0B7D1A2C-3E4F-4A5B-8C9D-0E1F2A3B4C5D}:absent, VCRuntime:present, NARV64:present, Tidewell:present
logContains = SetupApp: Same Version Upgrade Detected. Marking to be uninstalled. BundleId: {0B7D1A2C-3E4F-4A5B-8C9D-0E1F2A3B4C5D}
)"},
    {"SameVersionRelatedBundleIsRemovedOnRepair",
     LR"(
[bundle]
installed = 1
[related {0B7D1A2C-3E4F-4A5B-8C9D-0E1F2A3B4C5D}]
relation = upgrade
operation = none
version = 2020.2.7.0
[command]
action = repair
[expect]
exitCode = 0
logContains = SetupApp: Same Version Upgrade Detected. Marking to be uninstalled. BundleId: {0B7D1A2C-3E4F-4A5B-8C9D-0E1F2A3B4C5D}
)"},
    // A run that is itself an update leaves the same version alone.
    {"SameVersionRelatedBundleStaysWhenThisRunIsAnUpdate",
     LR"(
[related {0B7D1A2C-3E4F-4A5B-8C9D-0E1F2A3B4C5D}]
relation = upgrade
operation = none
version = 2020.2.7.0
[command]
relation = update
[expect]
exitCode = 0
logLacks = Same Version Upgrade Detected
)"},

    // --- An engine that calls a callback twice ------------------------------------------------------------------
    // A start-up under way is not begun again: one elevation, one detect, and the run goes on as without the repeat.
    {"RepeatedStartupWhileElevatingBeginsOnce",
     LR"(
[numbers]
WixBundleElevated = 0
[bundle]
repeat = OnStartup
[expect]
exitCode = 0
uiStates = 1, 2, 3, 4, 6
executed = NARV64, Tidewell
logOnce = SetupApp: Start-up has begun already. Ignoring the repeated OnStartup.
logOnce = Engine: Elevate requested
logOnce = Engine: Detect requested
)"},
    {"RepeatedStartupWhenElevatedDetectsOnce",
     LR"(
[bundle]
repeat = OnStartup
[expect]
exitCode = 0
uiStates = 1, 2, 3, 4, 6
executed = NARV64, Tidewell
logOnce = SetupApp: Start-up has begun already. Ignoring the repeated OnStartup.
logOnce = Engine: Detect requested
logLacks = FirstInstance - Already running.
)"},
    // A repeated shut-down runs nothing again and answers as the first did.
    {"RepeatedShutdownAnswersAsTheFirst",
     LR"(
[bundle]
repeat = OnShutdown
[package NARV64]
restart = required
[ui]
restartNow = 1
[expect]
exitCode = 0
shutdown = restart
executed = NARV64, Tidewell
uiCalls = OnReboot(true):1, OnShutdown:1
logOnce = SetupApp: Shut-down has run already. Ignoring the repeated OnShutdown.
logLacks = Failed to shutdown setup
)"},
    // The end of a phase repeated: the run still ends, with nothing left waiting.
    {"RepeatedDetectCompleteStillEnds",
     LR"(
[bundle]
repeat = OnDetectComplete
[expect]
exitCode = 0
)"},
    {"RepeatedPlanCompleteStillEnds",
     LR"(
[bundle]
repeat = OnPlanComplete
[expect]
exitCode = 0
)"},
    {"RepeatedApplyCompleteStillEnds",
     LR"(
[bundle]
repeat = OnApplyComplete
[expect]
exitCode = 0
executed = NARV64, Tidewell
)"},
};

// The planning rules on a bundle of five packages (planning\Bundle.ini): Runtime is the shared prerequisite, Core
// has a run condition, Addon a repair-on-install condition, Locked the same and blocks updates, and Optional is
// never requested.
const Scenario kPlanningCases[] = {
    {"InstallRequestsWhatTheSetupTypeNames",
     LR"(
[expect]
planned = Runtime:present, Core:present, Addon:present, Locked:present, Optional:none
logContains = SetupApp: Skipping non-requested component: Optional
)"},
    {"FailedRunConditionSkipsThePackage",
     LR"(
[conditions]
CoreCondition = 0
[expect]
planned = Runtime:present, Core:none, Addon:present, Locked:present, Optional:none
logContains = SetupApp: Skipping component based on failed RunCondition: Core
)"},
    {"InstallOverInstalledRepairsOnItsConditionUnlessUpdatesAreBlocked",
     LR"(
[package Addon]
state = present
[package Locked]
state = present
[conditions]
RepairCondition = 1
[expect]
planned = Runtime:present, Core:present, Addon:repair, Locked:none, Optional:none
logContains = SetupApp: Repairing component during install: Addon
logContains = SetupApp: Blocking update for component: Locked
)"},
    {"LayoutTakesEveryPackageWhateverItsRules",
     LR"(
[command]
action = layout
layoutDirectory = {bundle}Layout
[conditions]
CoreCondition = 0
[expect]
exitCode = 0
planned = Runtime:present, Core:present, Addon:present, Locked:present, Optional:present
executed =
logContains = SetupApp: Forcing requested state of "Present" during a layout for component : Optional
)"},
    {"PrerequisiteModeTakesOnlyThePrerequisites",
     LR"(
[bundle]
installed = 1
[expect]
exitCode = 0
planned = Runtime:present, Core:none, Addon:none, Locked:none, Optional:none
logContains = SetupApp: Forcing install of prerequisite component: Runtime
logContains = SetupApp: Skipping non-prereq component during prereq setup: Core
logLacks = Uninstalling Prereq Setup Package
)",
     "", nullptr, false, true},
    {"UninstallKeepsSharedComponents",
     LR"(
[bundle]
installed = 1
[package Runtime]
state = present
[package Core]
state = present
[package Addon]
state = present
[package Locked]
state = present
[command]
action = uninstall
[expect]
planned = Runtime:none, Core:absent, Addon:absent, Locked:absent, Optional:none
logContains = SetupApp: Skipping shared component: Runtime
)"},
    {"UninstallRemovesSharedComponentsWhenTheUserSaysSo",
     LR"(
[bundle]
installed = 1
[package Runtime]
state = present
[command]
action = uninstall
[ui]
removeShared = 1
[expect]
planned = Runtime:absent, Core:absent, Addon:absent, Locked:absent, Optional:none
)"},
    {"RepairSkipsWhatWasNotStoredAndWhatBlocksUpdates",
     LR"(
[bundle]
installed = 1
[package Runtime]
state = present
[package Core]
state = present
[package Locked]
state = present
[command]
action = repair
[expect]
planned = Runtime:repair, Core:repair, Addon:none, Locked:none, Optional:none
logContains = SetupApp: Skipping repair of component not requested during the original install: Addon
logContains = SetupApp: Blocking repair for component: Locked
)",
     "", L"Runtime|Core|Locked"},
    {"RepairWithoutStoredRequestsKeepsTheProposal",
     LR"(
[bundle]
installed = 1
[command]
action = repair
[expect]
planned = Runtime:repair, Core:repair, Addon:repair, Locked:repair, Optional:none
)"},
    {"ResumeAfterAForcedRestartSkipsUpToItsPackage",
     LR"(
[command]
resume = reboot
[strings]
WixBundleForcedRestartPackage = Core
[expect]
planned = Runtime:none, Core:none, Addon:present, Locked:present, Optional:none
logContains = SetupApp: Setting last component processed before restart to the Core component
logContains = SetupApp: Resuming from reboot. Skipping previously handled component: Runtime
)"},
    {"ResumePackageThatNamesNoPackageSkipsThemAll",
     LR"(
[command]
resume = reboot
[strings]
WixBundleForcedRestartPackage = Gone
[expect]
planned = Runtime:none, Core:none, Addon:none, Locked:none, Optional:none
)"},
};

// A stored value of requested components that cannot be read as the list (another program's write, a damaged
// hive) counts as nothing stored, said once: the install replaces it, the repair goes on without it and the
// uninstall removes it with its key, so that the product can always be removed.
constexpr wchar_t kStoreDamaged[] =
    L"SetupApp: Failed to read the stored requested components: the stored value is damaged. Treating it as absent. "
    L"Ignoring error and continuing., 0x8007000D";

// One way of running the setup over a damaged store, without the kind of damage. It is smaller
// than Scenario because the test body adds the damage and the expected log line. Both fields point
// to string literals, so the copies that gtest keeps as parameters stay valid for the whole
// program.
struct DamagedStoreRoad {
    // Goes into both the name of the run and the name gtest shows. It must therefore consist of
    // letters and digits and differ from the names of the other roads.
    const char* name;
    // Must end with a line break and have [expect] as its last section, because the test appends a
    // further expectation to the text as it stands. With another section at the end, that line
    // would land in the wrong place.
    const wchar_t* script;  // [expect] of the road, logOnce of the damage line is added
};

// The three roads show what counting as absent means. Repair expects Tidewell:repair here, while
// RepairSkipsWhatTheOriginalInstallDidNotRequest, whose readable list lacks Tidewell, expects
// Tidewell:none. Install expects a fresh, readable list in place of the damaged value. Uninstall
// expects neither value nor key afterwards, and it executes Tidewell before NARV64, the reverse of
// the install order.
const DamagedStoreRoad kDamagedStoreRoads[] = {
    {"Install",
     LR"(
[expect]
exitCode = 0
executed = NARV64, Tidewell
storedRequests = VCRuntime|NARV64|Tidewell
)"},
    {"Repair",
     LR"(
[bundle]
installed = 1
[package NARV64]
state = present
[package Tidewell]
state = present
[command]
action = repair
[expect]
exitCode = 0
planned = VCRuntime:repair, NARV64:repair, Tidewell:repair
executed = VCRuntime, NARV64, Tidewell
)"},
    {"Uninstall",
     LR"(
[bundle]
installed = 1
[package NARV64]
state = present
[package Tidewell]
state = present
[command]
action = uninstall
[expect]
exitCode = 0
executed = Tidewell, NARV64
storedRequests = (none)
storedKey = 0
)"},
};

// Pairs a name for the test with the damage done to the store. The three kinds share one expected
// log line and one code, 0x8007000D, so code that reports one of them differently fails here. A
// new kind added to this table is run against all the roads without further changes.
const std::pair<const char*, setup_test::DamagedStore> kDamages[] = {
    {"WrongType", setup_test::DamagedStore::WrongType},
    {"OddByteCount", setup_test::DamagedStore::OddByteCount},
    {"Unterminated", setup_test::DamagedStore::Unterminated},
};

// Fixture without state of its own; it exists to bind kScenarios to the test below. It stays
// separate from PlanningRules although both take a Scenario, because a test body runs for all the
// parameters of its suite, and the two tables need different data folders.
class BundleRun : public ::testing::TestWithParam<Scenario> {};
// Bound to kPlanningCases, whose scripts name the packages Runtime, Core, Addon, Locked and
// Optional. Those names mean nothing to the bundle that BundleRun uses, so a case put into the
// wrong table would expect packages that its bundle does not have.
class PlanningRules : public ::testing::TestWithParam<Scenario> {};
// The parameter is a tuple because Combine yields one: element 0 is the road and element 1 the
// named damage. Three roads and three damages make nine tests. The order inside the tuple must
// match the order of the arguments to Combine, and the name generator reads the elements by the
// same positions.
class DamagedStoredRequests
    : public ::testing::TestWithParam<std::tuple<DamagedStoreRoad, std::pair<const char*, setup_test::DamagedStore>>> {
};

}  // namespace

// The body is a single call because what is expected stands in the script. Two neighbouring
// entries show how: RebootDeferPromptsAtTheEnd and RebootImmediateRestartsAfterThePackage have the
// same package ask for a restart and the same user accept it, yet the first expects NARV64 and
// Tidewell to be executed and the second, with Reboot=immediate in its settings text, only NARV64.
TEST_P(BundleRun, EndsAsExpected) { setup_test::PlayScenario(GetParam(), test_support::DataFolder()); }

// Checks mainly the requested state of each package. The same input can lead to different states
// depending on the action: with CoreCondition = 0 an install expects Core:none, while a layout
// expects Core:present, since a layout takes packages whatever their rules say.
TEST_P(PlanningRules, RequestTheExpectedStates) {
    // The subfolder takes the place of the test's data folder as a whole, so its own Bundle.ini
    // describes the five packages that the cases name.
    setup_test::PlayScenario(GetParam(), test_support::DataFilePath(L"planning"));
}

// The generator turns the scenario's name into the last part of the test's name, for instance
// Corvane/BundleRun.EndsAsExpected/AlreadyElevated, where gtest would otherwise show an index.
// gtest accepts no duplicates and no spaces or punctuation such as hyphens there, which limits
// what a scenario may be called.
INSTANTIATE_TEST_SUITE_P(Corvane, BundleRun, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });
// Uses the same prefix as the suite above without a clash, because the fixture's name is part of
// the full test name. A filter such as Corvane/PlanningRules.* therefore selects the planning
// cases alone.
INSTANTIATE_TEST_SUITE_P(Corvane, PlanningRules, ::testing::ValuesIn(kPlanningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds its scenario at run time from the two halves of the parameter, where the other two suites
// hand over a finished table entry. The point of the test is that the damage is reported once and
// the road still reaches its normal end with exit code 0.
TEST_P(DamagedStoredRequests, NeverBlockTheRun) {
    // Binds by reference to the tuple that gtest holds for the length of the test, so nothing is
    // copied. The first name stands for the road and the second for the pair of name and damage.
    const auto& [road, damage] = GetParam();
    // Joins road and damage so that the nine runs have nine different names, for example
    // DamagedStoreInstallWrongType and DamagedStoreInstallOddByteCount.
    const std::string name = std::string("DamagedStore") + road.name + damage.first;
    // The road's script ends with its [expect] section and a line break, so the added line becomes
    // one more expectation of that section. For Uninstall it follows storedKey = 0. It uses
    // logOnce and not logContains because a second report of the same damage must fail the test.
    const std::wstring script = std::wstring(road.script) + L"logOnce = " + kStoreDamaged + L"\n";
    // The scenario is built from pointers into the two local strings above. Both are named
    // variables that live until the end of the test, so the pointers hold during PlayScenario;
    // temporaries in their place would be gone after this statement. The fields not given here
    // keep their defaults.
    Scenario scenario{name.c_str(), script.c_str()};
    // Set by name after construction, so that the fields between the script and this one need not
    // be spelled out.
    scenario.damagedStore = damage.second;
    // Takes the same data folder as BundleRun, since the roads name the packages VCRuntime, NARV64
    // and Tidewell.
    setup_test::PlayScenario(scenario, test_support::DataFolder());
}

// Combine forms the full product of the two tables, so a new road brings three tests and a new
// damage brings as many tests as there are roads.
INSTANTIATE_TEST_SUITE_P(Corvane, DamagedStoredRequests,
                         ::testing::Combine(::testing::ValuesIn(kDamagedStoreRoads), ::testing::ValuesIn(kDamages)),
                         [](const auto& info) {
                             // Neither half is unique alone: Install occurs with three damages and
                             // WrongType with three roads. Only the joined name, such as
                             // InstallWrongType, meets gtest's demand for distinct names.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).first;
                         });

// OnStartup asks for elevation on the engine's thread; the detect comes from the thread that saw it, and the
// start-up publishes the bundle's folder without its trailing backslash.
TEST(BundleRunRoad, ElevationAtStartupDetectsFromTheWatchingThread) {
    // Starts from the bundle's own description and appends sections that change it for this run.
    // The added text begins with a line break, so its first section header starts a line even if
    // the file does not end with one. WixBundleElevated = 0 is what makes the start-up ask for
    // elevation at all; a run that is elevated already goes straight to the detect. The bundle
    // gets a name of its own, which the clean-up below has to repeat.
    std::wstring script = test_support::ReadUtf8(test_support::DataFilePath(L"Bundle.ini")) +
                          L"\n[numbers]\nWixBundleElevated = 0\n[bundle]\nelevation = "
                          L"elevated\n[strings]\nWixBundleName = Run watching thread\n";
    // The run is put together by hand and not through PlayScenario, because the checks below need
    // the engine double after the run, with its requests, thread ids and callbacks.
    ScriptFile file;
    SampleBundle bundle;
    std::wstring error;
    // An ASSERT leaves the test at once. That matters in these preparing steps, as each builds on
    // the result of the one before: an unparsed script would give an empty bundle, and the later
    // checks would then report misleading failures.
    ASSERT_TRUE(ScriptFile::Parse(script, &file, &error)) << error;
    ASSERT_TRUE(SampleBundle::Load(file, &bundle, &error)) << error;
    // Declared before the run, so it is destroyed after it: locals go in reverse order. The folder
    // thus outlasts the engine double, which the run holds and which was given its path.
    test_support::ScratchFolder bundleFolder;
    std::wstring corvane;
    // Fills in the path of the library to load, from a run folder named after this test. Each of
    // the three hand-written tests passes a different folder name, so they do not work on one
    // another's copy.
    ASSERT_TRUE(setup_test::PrepareRunFolder(L"WatchingThread", test_support::DataFolder(), &corvane, &error)) << error;
    SampleRun run;
    // An EXPECT and not an ASSERT, so that a failed run is reported with its details and the
    // clean-up on the next line still happens.
    EXPECT_TRUE(RunSampleBundle(bundle, bundleFolder.path(), corvane, &run)) << Report(run);
    // Must carry exactly the name given as WixBundleName in the script. It stands before the
    // checks because the ASSERT below can leave the test early, and the clean-up would then be
    // skipped.
    ForgetRequests(L"Run watching thread");

    using Kind = BundleEngineDouble::RequestKind;
    const auto requests = run.engine->Requests();
    // Guards the two index accesses that follow. With fewer than two requests, reading requests[1]
    // would be undefined behaviour, so the test has to stop here and not merely note the failure.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, Kind::Elevate);
    EXPECT_EQ(requests[1].kind, Kind::Detect);
    // This is the actual proof of the hand-over. The elevation is asked for inside OnStartup, on
    // the thread that called it; equal ids would mean that the detect was requested from that
    // thread too and not from the one watching for the elevation.
    EXPECT_NE(requests[0].threadId, requests[1].threadId);
    // The positions checked above say nothing about what comes later in the list. Only the count
    // shows that no second elevation was asked for further on in the run.
    EXPECT_EQ(run.engine->RequestCount(Kind::Elevate), 1u);
    // The folder's path carries no trailing backslash itself, which is why the load test below
    // adds one when it plays the engine. A plain comparison with the path is therefore enough to
    // show that the backslash was taken off.
    EXPECT_EQ(run.engine->String(L"OriginalSourceFolderNoTrailingBackslash"), bundleFolder.path());
    // Goes through the recorded callbacks that have an answer and demands one that AnswerName can
    // name. Callbacks without an answer are passed over, and so is OnStartup.
    for (const auto& c : run.engine->Callbacks())
        if (c.hasAnswer && c.name != L"OnStartup") {
            // The wstring makes this a comparison of characters. Two plain pointers would be
            // compared by address, and the check could then pass whatever the answer was.
            EXPECT_NE(std::wstring(AnswerName(c.answer)), L"(other)") << c.name;
        }
}

// Corvane loaded, used and let go again and again by one long-lived thread: whole runs whose start-up waits for the
// elevation, and start-ups that this thread makes itself (the bundle engine's thread outlives every load) while the
// elevation comes. No cycle may leave a handle or memory behind, and the library must leave the process each time.
TEST(BundleRunRoad, LoadCyclesLeaveNothingBehind) {
    // The number of different ways a cycle can go, chosen by the argument of the lambda below: 0
    // plays a whole run, and the other value makes only the start-up on this thread. A further
    // road needs a branch of its own there, since all values but 0 share the second branch now.
    constexpr int kRoads = 2;
    constexpr int kTurns = 7;
    constexpr size_t kHandleMargin = 1;  // a road that loses one handle per load grows the count by five
    // Six loads lie between the halves of the memory's figures: a loss of 32 KB per load crosses the margin.
    const std::wstring script = test_support::ReadUtf8(test_support::DataFilePath(L"Bundle.ini")) +
                                L"\n[numbers]\nWixBundleElevated = 0\n[strings]\nWixBundleName = Run load cycles\n"
                                L"[expect]\nexitCode = 0\nexecuted = NARV64, Tidewell\n";
    // The script is parsed once, outside the measured cycles, and the lambda reads the result
    // again each time. The parsed file thus exists before the first measurement and does not count
    // as growth.
    ScriptFile file;
    std::wstring error;
    ASSERT_TRUE(ScriptFile::Parse(script, &file, &error)) << error;
    test_support::ScratchFolder bundleFolder;
    std::wstring corvanePath;
    ASSERT_TRUE(setup_test::PrepareRunFolder(L"LoadCycles", test_support::DataFolder(), &corvanePath, &error)) << error;

    // One complete life of the library: load, create, use, release, unload. An ASSERT in here
    // returns from the lambda and not from the test, so a failed cycle is recorded while the
    // measuring can go on. This works because the lambda returns nothing, which gtest requires of
    // functions that use ASSERT.
    const auto cycle = [&](int road) {
        SampleBundle bundle;
        // Filled anew in each cycle, so that nothing a run does to the bundle is carried into the
        // next one.
        ASSERT_TRUE(SampleBundle::Load(file, &bundle, &error)) << error;
        // Declared outside the inner block that holds the COM pointers, so that it is released
        // after them on early returns too. The code behind their Release lies in this library:
        // unloading it first would make the last Release jump into memory that is no longer
        // mapped.
        raii::Library corvane{::LoadLibraryW(corvanePath.c_str())};
        ASSERT_TRUE(corvane);
        // GetProcAddress returns a generic function pointer. The step through void* keeps
        // compilers from warning about a cast between unlike function types. The signature is not
        // checked by anything here, so CreateLoggingImplFn must match what the library exports.
        const auto createLogging = reinterpret_cast<CreateLoggingImplFn>(
            reinterpret_cast<void*>(::GetProcAddress(corvane.get(), "CreateLoggingImpl")));
        const auto createSetupApp = reinterpret_cast<CreateSetupAppImplFn>(
            reinterpret_cast<void*>(::GetProcAddress(corvane.get(), "CreateSetupAppImpl")));
        // A missing export gives a null pointer. Both are checked together before either is
        // called.
        ASSERT_TRUE(createLogging && createSetupApp);
        {
            // The block around these two pointers ends before the library is let go, which
            // guarantees that they are released by then. The application is declared second and so
            // goes first, while the logging object it was created with still exists.
            raii::ComPtr<IStandardLogging> logging;
            raii::ComPtr<IBootstrapperApplication> application;
            // Shared by both roads, so they differ only in who drives the application afterwards.
            // It returns an HRESULT and therefore cannot use ASSERT; the callers judge the result.
            const auto create = [&](BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command,
                                    ManagedUIDouble& ui) {
                // The logging object has to come first because it is an argument of the second
                // call. If it fails, the application is not created and the first failure is what
                // the caller gets.
                HRESULT hr = createLogging(&engine, logging.put());
                if (SUCCEEDED(hr))
                    hr = createSetupApp(&engine, &command, logging.get(), ui.AsStandardUI(), application.put());
                return hr;
            };
            // Road 0 lets the engine double drive a run from start to end, including the packages.
            if (road == 0) {
                SampleRun run;
                // Handed to RunSampleBundle where the test above passes the library's path. This
                // way the run uses the library that the cycle loaded itself, and the cycle decides
                // when it is unloaded. The last parameter is part of the expected signature and is
                // not needed here.
                const auto start = [&](BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command,
                                       ManagedUIDouble& ui, std::wstring*) {
                    const HRESULT hr = create(engine, command, ui);
                    // A failed creation is returned as it is, because there would be no
                    // application to start the engine with.
                    return FAILED(hr) ? hr : engine.Start(application.get());
                };
                EXPECT_TRUE(RunSampleBundle(bundle, bundleFolder.path(), start, &run)) << Report(run);
                // Released while the run, and with it the engine double, still exists. Left to the
                // end of the outer block, the release would come after the run had been destroyed.
                application.reset();
            } else {
                // The start-up asks for the elevation and watches for it; once granted, the watcher asks for the
                // detect.
                const auto engine = MakeComObject<BundleEngineDouble>();
                // RunSampleBundle is not used on this road, so the test takes over its part: it
                // fills the engine double from the bundle and then creates the user interface and
                // the command by hand.
                bundle.ApplyTo(*engine.get());
                // The backslash is added because the engine variable holds the folder in that
                // form, and the start-up derives the version without it from there.
                engine->SetString(bundle_variables::kWixBundleOriginalSourceFolder, bundleFolder.path() + L"\\");
                const auto ui = MakeComObject<ManagedUIDouble>(bundle.ui);
                // Kept in a named variable because the application is created with its address. It
                // lives to the end of this branch, past the point where the application is
                // released.
                const BOOTSTRAPPER_COMMAND command = bundle.command.Get();
                // Demands S_OK itself, so another success code such as S_FALSE fails too. Leaving
                // here skips the rest of the cycle, but the pointers and then the library are
                // still released in the right order by their destructors.
                ASSERT_EQ(S_OK, create(*engine.get(), command, *ui.get()));
                // Called directly on the test's thread, which goes on living after the unload.
                // What the library leaves attached to a thread would therefore stay and show up in
                // the figures, where a thread that ends could hide it. At this point the variable
                // is still 0, so the elevation is pending when the call returns.
                EXPECT_EQ(S_OK, application->OnStartup());
                // The test plays the engine granting the elevation. This must follow OnStartup:
                // set earlier, the start-up would find itself elevated and there would be nothing
                // to watch for.
                engine->SetNumeric(bundle_variables::kWixBundleElevated, 1);
                // The detect comes from another thread, so it has to be waited for. The wait ends
                // after 5000 ms at the latest, which turns a watcher that misses the elevation
                // into a failure and not a hanging test.
                EXPECT_TRUE(engine->WaitForRequest(BundleEngineDouble::RequestKind::Detect, 1, 5000));
                // Catches a detect asked for twice, for instance by both the start-up and the
                // watcher, which the wait alone would accept.
                EXPECT_EQ(1u, engine->RequestCount(BundleEngineDouble::RequestKind::Detect));
                // Lets the application go while both doubles are still alive, as they belong to
                // this branch. No shut-down has been played, so this also covers a release right
                // after the start-up.
                application.reset();
            }
        }
        // Uses the name from the script at the top of this test. Doing it in each cycle keeps a
        // list stored by one run from changing the starting point of the next.
        ForgetRequests(L"Run load cycles");
        // Gives up the cycle's hold on the library explicitly, because the check that follows has
        // to see it gone. Left to the destructor, this would happen only after the wait.
        corvane.reset();
        // A thread that has just let the run go may still be leaving the library.
        EXPECT_TRUE(test_support::WaitUntilUnloaded(corvanePath, 5000)) << "Corvane.dll stayed loaded";
    };
    // Returns the growth in handles and in memory from the same cycles, so both limits below judge
    // the same work.
    const auto growth = test_support::MeasureLoadCycles(kTurns, kRoads, cycle);
    // The message describes the handles, which a bare count would not. As an EXPECT it does not
    // keep the memory check from running, and a single failing test run can report both kinds of
    // loss.
    EXPECT_LE(growth.handles, kHandleMargin) << test_support::DescribeHandles(growth);
    // By the figures above, 32 KB lost in six loads makes 192 KB, which is over the margin.
    // Smaller losses per load can stay below it here, which is why the next test repeats a bare
    // load far more often.
    EXPECT_LE(growth.memory, test_support::kPrivateMemoryNoise) << test_support::DescribeMemory(growth);
}

// Corvane loaded and let go with nothing called: the library's own start-up and unload. A hundred loads lie between
// the halves, so a loss of 2 KB per load crosses the margin.
TEST(BundleRunRoad, BareLoadsLeaveNoMemoryBehind) {
    // Nothing is created or called in this test, so it needs no script, no bundle and no clean-up
    // of stored requests. Growth found here comes from loading and unloading alone and cannot be
    // blamed on a run.
    std::wstring corvanePath;
    std::wstring error;
    ASSERT_TRUE(setup_test::PrepareRunFolder(L"BareLoads", test_support::DataFolder(), &corvanePath, &error)) << error;
    // Bare loads are cheap enough to repeat 201 times, which sharpens the test: 2 KB lost in each
    // of a hundred loads makes 200 KB, about what the cycles above need 32 KB per load to reach.
    const auto growth = test_support::MeasureBareLoads(corvanePath, 201);
    // The result is empty when a load failed. It has to be tested before the next line looks
    // inside it, hence the ASSERT.
    ASSERT_TRUE(growth) << "a load failed";
    // Uses the same margin as the full cycles, so the two tests differ in the number of loads and
    // not in how much noise they allow.
    EXPECT_LE(growth->memory, test_support::kPrivateMemoryNoise) << test_support::DescribeMemory(*growth);
}
