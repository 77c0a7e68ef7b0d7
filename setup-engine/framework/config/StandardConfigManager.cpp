/*
 * Merges the command line, Settings.ini, AdditionalSettings.ini and the bundle's data file into
 * one decision about what this run does. Initialize creates the four readers, and
 * ProcessConfiguration parses and reads them in a fixed order, settling action, silence, platform
 * and OS. The getters, the extractions, UpdateComponents and UpdateBurnVariables then answer from
 * the stored results or go back to the readers. The flag processed_ separates the two phases: it
 * is set at the end of a complete pass and cleared when a new pass starts or on Uninitialize. A
 * silent install over an installed bundle ends the pass early with a success code, and the flag
 * stays clear.
 */
#include "config/StandardConfigManager.h"

#include <io.h>
#include <algorithm>
#include <new>
#include "BundleVariables.h"
#include "SetupErrors.h"
#include "common/Format.h"
#include "components/StandardComponentManager.h"
#include "config/PathHelpers.h"
#include "config/SetupTypeName.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"
#include "process/BundleStrings.h"

using namespace framework_errors;

namespace {

constexpr wchar_t kSettingsFileName[] = L"Settings.ini";
// Used for three places: the module folder (the example file), the bundle's original source folder
// (the default) and the installation-information folder (the kept copy).
constexpr wchar_t kAdditionalSettingsFileName[] = L"AdditionalSettings.ini";
constexpr wchar_t kNotProcessed[] = L"A Function was called on Config Manager before processing.";
// A bare variable name is a complete Burn condition. VersionNT64 has a value only on 64-bit
// Windows, so the condition is false on 32-bit Windows.
constexpr wchar_t k64BitCondition[] = L"VersionNT64";

// Runs the step for the Id, or for every member when the Id names a component group.
template <typename Step>
HRESULT ForEachTarget(StandardComponentManager* components, const std::wstring& id, Step step) {
    // An Id that names no group goes to the step unchanged, even when no such component exists;
    // accepting or refusing it is up to the step.
    if (!components->HasComponentGroup(id.c_str())) return step(id);
    std::vector<std::wstring> members;
    HRESULT hr = components->IterateComponentGroup(id.c_str(), &members);
    if (FAILED(hr)) return hr;
    // The first failing member ends the loop, and the members before it keep what the step did to
    // them. Success codes of the step are dropped, so a group gives S_OK, also when it has no
    // members.
    for (const auto& member : members) {
        hr = step(member);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// An MSI property of a component becomes the string variable "<component>_<property>".
HRESULT ApplyComponentMSIProperty(IBootstrapperEngine* engine, const wchar_t* id, const wchar_t* name,
                                  const wchar_t* value) {
    if (!engine || !id || !name || !value) return E_INVALIDARG;
    // Component "Core" with property "MODE" sets the bundle variable "Core_MODE". An empty value
    // is written like any other; only null is refused.
    return engine->SetVariableString(fmt::Format(L"%ls_%ls", id, name).c_str(), value);
}

// Requested, reboot type and MSI properties of one component section, applied to one component.
HRESULT ApplyComponentSettings(IBootstrapperEngine* engine, StandardComponentManager* components, const FailureLog& log,
                               const wchar_t* source, const std::wstring& id, bool requested,
                               const StandardComponentSettings& settings, bool rebootOnlyWhenGiven) {
    // The source text only labels the log lines, which lets both ini files share this function.
    // The settings are applied in turn and nothing is rolled back: after a failure the earlier
    // ones stay in place.
    HRESULT hr = components->SetComponentRequested(id.c_str(), requested);
    if (FAILED(hr)) return log.Failed(hr, L"%ls: Failed to SetComponentRequested with Id: %ls", source, id.c_str());
    const auto reboot = static_cast<RebootType>(settings.GetRebootType());
    // REBOOT_TYPE_INVALID means the section gave no reboot type. AdditionalSettings.ini passes
    // true for rebootOnlyWhenGiven, so a section without one keeps the type set from Settings.ini.
    // Settings.ini comes first and passes false, so its value is handed over whatever it is.
    if (!rebootOnlyWhenGiven || reboot != REBOOT_TYPE_INVALID) {
        hr = components->SetComponentRebootType(id.c_str(), reboot);
        if (FAILED(hr))
            return log.Failed(hr, L"%ls: Failed to SetComponentRebootType with Id: %ls", source, id.c_str());
    }
    return settings.IterateMSIProperties(
        [&](const std::wstring& name, const std::wstring& value) {
            const HRESULT set = ApplyComponentMSIProperty(engine, id.c_str(), name.c_str(), value.c_str());
            if (FAILED(set))
                return log.Failed(set,
                                  L"%ls: Failed to ApplyComponentMSIProperites with Id: %ls, Property: %ls and "
                                  L"Value: %ls",
                                  source, id.c_str(), name.c_str(), value.c_str());
            return S_OK;
        },
        log.get());
}

}  // namespace

HRESULT StandardConfigManager::Initialize(const BOOTSTRAPPER_COMMAND* command, IAppInfo* appInfo,
                                          IStandardLogging* logging) {
    if (!command || !appInfo) return E_INVALIDARG;
    log_ = FailureLog{logging};
    // The readers are created before any of them is used. An empty pointer from MakeUnique is the
    // sign of lacking memory, hence the test instead of a catch.
    settingsFile_ = raii::MakeUnique<SettingsFile>();
    additionalSettings_ = raii::MakeUnique<AdditionalSettingsFile>();
    dataFile_ = raii::MakeUnique<DataFile>();
    if (!settingsFile_ || !additionalSettings_ || !dataFile_) return E_OUTOFMEMORY;
    // Only prepares the reader. The contents are loaded by ProcessDataFile during processing, just
    // as the command line is initialized here but parsed later.
    HRESULT hr = dataFile_->Initialize(appInfo->GetModule());
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize Data File in Config Manager");
    commandLine_ = raii::MakeUnique<CommandLine>();
    if (!commandLine_) return E_OUTOFMEMORY;
    hr = commandLine_->Initialize(command, logging);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize Command Line in Config Manager");

    std::wstring folder;
    appInfo->GetModuleFolder(&folder);
    // Without this path no setup type could be read, so failing to build it is fatal. Whether the
    // file exists is not tested here; opening it is left to InitializeSettingsFile.
    if (!config::AppendPath(folder, kSettingsFileName, &settingsPath_) || settingsPath_.empty())
        return log_.Failed(E_SETTINGS_PATH, L"Failed to create settings file path in Config Manager");
    // The example file matters only for extraction, so a path that cannot be built is left empty
    // and initialization goes on.
    if (!config::AppendPath(folder, kAdditionalSettingsFileName, &exampleAdditionalSettingsPath_))
        exampleAdditionalSettingsPath_.clear();
    // Set last, so that a first call which fails halfway leaves ProcessConfiguration refusing to
    // run.
    initialized_ = true;
    return S_OK;
}

// Can be called in any state: after an Initialize that failed halfway some readers are still null,
// so each is tested before its own cleanup and then released.
void StandardConfigManager::Uninitialize() {
    initialized_ = false;
    silent_ = false;
    setupAction_ = SETUP_ACTION_NONE;
    if (commandLine_) commandLine_->Uninitialize();
    commandLine_.reset();
    // Ends the hold on Settings.ini, which could not be deleted while the reader had it open.
    if (settingsFile_) settingsFile_->Uninitialize();
    settingsFile_.reset();
    if (dataFile_) dataFile_->Uninitialize();
    dataFile_.reset();
    if (additionalSettings_) additionalSettings_->Reset();
    additionalSettings_.reset();
    processed_ = false;
    log_ = FailureLog{};
}

// The text is the same for every caller; the code tells which function was called too early.
HRESULT StandardConfigManager::NotProcessed(HRESULT code) const { return log_.Failed(code, L"%ls", kNotProcessed); }

// All four or none: a getter that needs one reader also refuses when another is absent, so its
// step can use any of them without a test.
bool StandardConfigManager::HasReaders() const {
    return commandLine_ && settingsFile_ && dataFile_ && additionalSettings_;
}

// --- Processing -------------------------------------------------------------------------------------------------

HRESULT StandardConfigManager::ProcessConfiguration(IBootstrapperEngine* engine, bool bundleInstalled) {
    if (!engine) return E_INVALIDARG;
    if (!initialized_)
        return log_.Failed(E_CONFIG_NOT_INITIALIZED, L"A Function was called on Config Manager before initialization.");
    if (!HasReaders()) return E_READERS_MISSING;
    // Cleared before the first step that can fail. A repeated pass that fails or stops early then
    // leaves the getters refusing, instead of answering from the pass before.
    processed_ = false;
    // The languages depend on the command line and AdditionalSettings.ini, and both are read anew
    // below, so a list cached by an earlier pass must go.
    languagesCached_ = false;
    languages_.clear();
    // With Ignored the run behaves as on a machine without the bundle: an install stays an install
    // and is neither turned into a repair nor stopped.
    if (installedBundle_ == InstalledBundle::Ignored) bundleInstalled = false;

    // The order of the steps follows their needs. The command line may name another Settings.ini
    // and decides the setup type or action; the action then affects where AdditionalSettings.ini
    // is looked for; and reading that file needs the Ids from the data file.
    HRESULT hr = commandLine_->Parse();
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to parse command line");
    // Must come before ChooseAdditionalSettingsPath, which starts from this path.
    hr = BuildDefaultAdditionalSettingsPath(engine);
    if (FAILED(hr)) return hr;
    hr = InitializeSettingsFile();
    if (FAILED(hr)) return hr;

    bool typeGiven = false;
    hr = commandLine_->IsSetupType(&typeGiven);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve if setup type was provided from the command line object");
    bool commandLineSilent = false;
    hr = commandLine_->IsSilent(&commandLineSilent);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve if silent was provided on the command line");
    // A given setup type shuts out the action flags. With both a type and the uninstall flag on
    // the command line, only the type is used, because ChooseByCommandLine does not run.
    hr = typeGiven ? ChooseBySetupType(engine, bundleInstalled, commandLineSilent)
                   : ChooseByCommandLine(engine, bundleInstalled, commandLineSilent);
    // S_ALREADY_INSTALLED is a success code, so FAILED alone would let the pass go on. It is
    // handed to the caller with processed_ still false, and the getters keep refusing.
    if (FAILED(hr) || hr == setup_errors::S_ALREADY_INSTALLED) return hr;

    // Loads the package and group Ids that ReadAdditionalSettings asks for, so it cannot move
    // below that call.
    hr = ProcessDataFile(engine);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to process data file");
    // Needs setupAction_ from the choice above: only a repair or an uninstall may fall back to the
    // kept copy.
    hr = ChooseAdditionalSettingsPath(engine);
    if (FAILED(hr)) return hr;
    hr = ReadAdditionalSettings();
    if (FAILED(hr)) return hr;
    processed_ = true;
    return S_OK;
}

HRESULT StandardConfigManager::BuildDefaultAdditionalSettingsPath(IBootstrapperEngine* engine) {
    std::wstring folder;
    // The default place is the folder the bundle was originally started from, where a user can put
    // the file beside the bundle. Only the path is built here; a missing file is no error, while a
    // variable that cannot be read ends the pass.
    const HRESULT hr = GetStringVariable(engine, bundle_variables::kWixBundleOriginalSourceFolder, &folder);
    if (FAILED(hr)) return hr;
    if (!config::AppendPath(folder, kAdditionalSettingsFileName, &defaultAdditionalSettingsPath_))
        return E_DEFAULT_ADDITIONAL_SETTINGS_PATH;
    return S_OK;
}

HRESULT StandardConfigManager::InitializeSettingsFile() {
    bool replace = false;
    HRESULT hr = commandLine_->IsReplaceSettings(&replace);
    if (FAILED(hr))
        return log_.Failed(hr,
                           L"Failed to determine if the replace settings argument was provided on the command line");
    // The replacement option swaps the whole file: nothing from the shipped Settings.ini is merged
    // into it.
    std::wstring path = settingsPath_;
    if (replace) {
        hr = commandLine_->GetReplaceSettingsFile(&path);
        if (FAILED(hr)) return log_.Failed(hr, L"Failed to get replace settings file from the command line object");
    }
    // A relative path names a file in the current folder, as the command line's existence test saw it.
    hr = settingsFile_->Initialize(config::FullPath(path).c_str(), log_.get());
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize settings file");
    return S_OK;
}

HRESULT StandardConfigManager::ChooseBySetupType(IBootstrapperEngine* engine, bool bundleInstalled,
                                                 bool commandLineSilent) {
    std::wstring type;
    HRESULT hr = commandLine_->GetSetupType(&type);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve setup type from the command line object");

    // The type name decides the action; the engine's own action plays no part.
    const SetupTypeName name = ParseSetupTypeName(type);
    // Only an install is affected by an installed bundle; repair and uninstall types go on to
    // their own section. For an installed bundle, type "Full" becomes a repair, while
    // "SilentFull", or "Full" with the silent option, stops here.
    if (name.action == SETUP_ACTION_INSTALL && bundleInstalled) {
        if (name.silent || commandLineSilent) {
            log_.Info(
                L"Silent install setup type run when current version  already installed. Stopping configuration "
                L"processing.");
            return setup_errors::S_ALREADY_INSTALLED;
        }
        log_.Info(L"Setup type changed to a repair because the current version  is already installed");
        // Reads by action, so the section of the given type is not used for the repair. Silence is
        // false because the branch above has already returned for both ways of asking for it.
        hr = ReadBySetupAction(engine, SETUP_ACTION_REPAIR, false);
        if (FAILED(hr)) return log_.Failed(hr, L"Failed to process settings file for repair change from install");
        return S_OK;
    }

    // The silent flag goes along so that the reader can prefer the silent variant: "Full" in a
    // silent run looks for "silentfull" first and falls back to "Full".
    hr = settingsFile_->ReadBySetupType(type.c_str(), commandLineSilent);
    if (FAILED(hr)) {
        // The first line logs the type, with words in place of an empty name; the second names the
        // step that failed. Both carry the same code, which is returned.
        log_.Failed(hr, L"Failed to read the settings file. SetupType: %ls.",
                    type.empty() ? L"Null Setup Type" : type.c_str());
        return log_.Failed(hr, L"Failed to process settings file");
    }
    bool sectionSilent = false;
    // Silence and action are taken from the settings reader, which settled them for the section it
    // read. The name parsed above serves only the test for an installed bundle.
    hr = settingsFile_->IsSilent(&sectionSilent);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve if setup is silent from the settings file object");
    SetupAction action = SETUP_ACTION_NONE;
    hr = settingsFile_->GetSetupAction(&action);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve setup action from the settings file object");
    // Either source is enough: a silent section makes the run silent without the option, and the
    // option does so for a section that is not silent.
    silent_ = sectionSilent || commandLineSilent;
    setupAction_ = action;
    hr = EvaluatePlatform(engine);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed general processing of the settings file");
    return S_OK;
}

HRESULT StandardConfigManager::ChooseByCommandLine(IBootstrapperEngine* engine, bool bundleInstalled,
                                                   bool commandLineSilent) {
    // In order of precedence: the first flag that is set decides.
    static const struct {
        // Each row pairs a CommandLine query with its outcome, so a new flag is a new row. Its
        // position matters, since a row hides the ones below it, and the words complete the
        // message for a failed query.
        HRESULT (CommandLine::*isSet)(bool*) const;
        const wchar_t* words;
        SetupAction action;
        bool keepsSilence;  // help texts are shown whatever the display asked for
    } rules[] = {
        {&CommandLine::IsHelp, L"help", SETUP_ACTION_HELP, false},
        {&CommandLine::IsMoreHelp, L"more help", SETUP_ACTION_MORE_HELP, false},
        {&CommandLine::IsModify, L"modify", SETUP_ACTION_REPAIR, true},
        {&CommandLine::IsRepair, L"repair", SETUP_ACTION_REPAIR, true},
        {&CommandLine::IsUninstall, L"uninstall", SETUP_ACTION_UNINSTALL, true},
        {&CommandLine::IsCache, L"cache", SETUP_ACTION_CACHE, true},
        {&CommandLine::IsLayout, L"layout", SETUP_ACTION_LAYOUT, true},
        {&CommandLine::IsExtractSettings, L"extract settings", SETUP_ACTION_EXTRACT_SETTINGS, true},
        {&CommandLine::IsExtractAdditionalSettings, L"extract additionalsettings",
         SETUP_ACTION_EXTRACT_ADDITIONAL_SETTINGS, true},
    };
    // What holds when no flag is set: a plain install with the silence of the command line.
    SetupAction action = SETUP_ACTION_INSTALL;
    bool silent = commandLineSilent;
    bool decided = false;
    // With both repair and uninstall given, the repair row comes first and the loop stops there.
    // Rows after the deciding one are not even queried, so a failure in them cannot show.
    for (const auto& rule : rules) {
        bool set = false;
        const HRESULT hr = (commandLine_.get()->*rule.isSet)(&set);
        if (FAILED(hr))
            return log_.Failed(hr, L"Failed to retrieve if %ls was provided on the command line", rule.words);
        if (set) {
            action = rule.action;
            // Help with the silent option gives false && true, so the help text is shown; repair
            // with the silent option gives true && true and stays silent.
            silent = rule.keepsSilence && commandLineSilent;
            decided = true;
            break;
        }
    }
    // Only the implied install is changed or stopped by an installed bundle. A flag that was
    // given, such as cache or layout, runs as asked.
    if (!decided && bundleInstalled) {
        if (commandLineSilent) {
            log_.Info(
                L"Silent install setup action run when current version already installed. Stopping "
                L"configuration processing.");
            return setup_errors::S_ALREADY_INSTALLED;
        }
        log_.Info(L"Setup action changed to a repair because the current version is already installed");
        action = SETUP_ACTION_REPAIR;
        silent = false;
    }
    // Called for every action, help and extraction included, so these too need a Settings.ini that
    // can be read.
    const HRESULT hr = ReadBySetupAction(engine, action, silent);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to process settings file");
    return S_OK;
}

HRESULT StandardConfigManager::ReadBySetupAction(IBootstrapperEngine* engine, SetupAction action, bool silent) {
    // Shared by both ways of choosing: the command-line route and the setup type that turned into
    // a repair.
    HRESULT hr = settingsFile_->ReadBySetupAction(action, silent);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to read the settings file. SetupAction: %d, IsSilent: %ls",
                           static_cast<int>(action), config::TrueFalse(silent));
    // Stored only after the section was read, so a failed read does not put a new action beside
    // old settings.
    setupAction_ = action;
    silent_ = silent;
    hr = EvaluatePlatform(engine);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed general processing of the settings file");
    return S_OK;
}

HRESULT StandardConfigManager::EvaluatePlatform(IBootstrapperEngine* engine) {
    RequiredPlatform platform = REQUIRED_PLATFORM_INVALID;
    // Records a result and does not enforce it: a mismatch returns S_OK with requiredPlatform_
    // false, and whoever calls IsRequiredPlatform decides what follows.
    HRESULT hr = settingsFile_->GetRequiredPlatform(&platform);
    if (FAILED(hr)) {
        log_.Failed(hr, L"Failed to get required platform from the settings file object");
        return log_.Failed(hr, L"Failed to evaluate required platform");
    }
    switch (platform) {
        case REQUIRED_PLATFORM_ANY:
            log_.Info(L"Required platform not set");
            requiredPlatform_ = true;
            return S_OK;
        // Both platforms need the same test of the running Windows; the comparison below tells
        // them apart.
        case REQUIRED_PLATFORM_X86:
        case REQUIRED_PLATFORM_X64: {
            BOOL is64 = FALSE;
            hr = engine->EvaluateCondition(k64BitCondition, &is64);
            if (FAILED(hr)) {
                log_.Failed(hr, L"Failed to evaluate 64 Bit Condition: %ls.", k64BitCondition);
                return log_.Failed(hr, L"Failed to evaluate required platform");
            }
            // The two sides must agree. X64 on 64-bit Windows is true == true and passes; X86 on
            // 32-bit Windows is false == false and passes; X86 on 64-bit Windows is false == true
            // and does not. X86 therefore means 32-bit Windows only.
            requiredPlatform_ = (platform == REQUIRED_PLATFORM_X64) == (is64 != FALSE);
            return S_OK;
        }
        // Takes REQUIRED_PLATFORM_INVALID as well as values outside the enumeration, and ends the
        // pass.
        default:
            log_.Failed(E_UNKNOWN_REQUIRED_PLATFORM, L"Unknown required platform given to evaluate");
            return log_.Failed(E_UNKNOWN_REQUIRED_PLATFORM, L"Failed to evaluate required platform");
    }
}

HRESULT StandardConfigManager::ProcessDataFile(IBootstrapperEngine* engine) {
    HRESULT hr = dataFile_->Load(log_);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to read the data file");
    std::wstring condition;
    hr = dataFile_->GetRequiredOSCondition(&condition);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve required OS condition from the data file object");
    // A bundle without a condition runs on every system, so the engine is not asked.
    if (condition.empty()) {
        log_.Info(L"Required OS Condition is empty. Assuming running on required OS");
        requiredOS_ = true;
    } else {
        BOOL met = FALSE;
        // A condition that is false is a normal answer, kept for IsRequiredOS; only one that the
        // engine cannot evaluate ends the pass.
        hr = engine->EvaluateCondition(condition.c_str(), &met);
        if (FAILED(hr)) {
            log_.Failed(hr, L"Failed to evaluate required OS Condition: %ls.", condition.c_str());
            return log_.Failed(hr, L"Failed to retrieve required OS from the data file object");
        }
        requiredOS_ = met != FALSE;
    }
    // The Id may name a component or a group, and it may be empty. MarkUpgradeControl sorts that
    // out once the components exist.
    hr = dataFile_->GetUpgradeControlMSIComponentId(&upgradeControlComponentId_);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve upgarde control MSI component Id from the data file object");
    return S_OK;
}

// The copy that the post-install program keeps in the installation-information folder (stored with doubled
// backslashes); empty when there is none.
std::wstring StandardConfigManager::InstallationInformationCopy(IBootstrapperEngine* engine) const {
    std::wstring folder;
    // Every miss in this function gives an empty string and no log line, because the copy is only
    // a fallback and the caller can do without it.
    if (FAILED(GetStringVariable(engine, bundle_variables::kInstallationInformationPath, &folder)) || folder.empty())
        return L"";
    std::wstring formatted;
    if (FAILED(FormatBundleString(engine, folder.c_str(), &formatted))) return L"";
    // Collapsing comes after formatting, so it also covers backslashes that formatting brought in.
    // A value such as C:\\Data\\Info becomes C:\Data\Info.
    folder = config::CollapseDoubledBackslashes(formatted);
    std::wstring candidate;
    if (folder.empty() || !config::AppendPath(folder, kAdditionalSettingsFileName, &candidate)) return L"";
    // Tested here so that the caller gives up its default path only for a file that is really
    // there.
    return config::PathExists(candidate) ? candidate : L"";
}

HRESULT StandardConfigManager::ChooseAdditionalSettingsPath(IBootstrapperEngine* engine) {
    // The order of the sources: the option, then the file beside the bundle, then, for repair and
    // uninstall, the kept copy. If none of them exists, the default path stays.
    std::wstring path = defaultAdditionalSettingsPath_;
    bool given = false;
    HRESULT hr = commandLine_->IsAdditionalSettings(&given);
    if (FAILED(hr)) return hr;
    if (given) {
        std::wstring option;
        hr = commandLine_->GetAdditionalSettingsFile(&option);
        if (FAILED(hr)) return hr;
        // Used as a full path: the profile functions would look for a bare name in the Windows folder, and the
        // post-install program runs in another folder. A device name passes the first test but is no file.
        path = config::FullPath(option);
        // A file named by the option has to exist, unlike the default one. Mode 0 of _waccess asks
        // for existence only, so an unreadable file passes here and shows up when it is read.
        if (::_waccess(option.c_str(), 0) != 0 || !config::PathExists(path))
            return E_ADDITIONAL_SETTINGS_NOT_ACCESSIBLE;
    } else if (!config::PathExists(path) &&
               (setupAction_ == SETUP_ACTION_REPAIR || setupAction_ == SETUP_ACTION_UNINSTALL)) {
        // An install does not come here, so the settings kept from an earlier installation do not
        // slip into a new one.
        std::wstring copy = InstallationInformationCopy(engine);
        if (!copy.empty()) path = std::move(copy);
    }
    // Published also when no file exists there: the post-install program gets it on its command line.
    hr = engine->SetVariableString(bundle_variables::kAdditionalSettingsFile, path.c_str());
    if (FAILED(hr)) return hr;
    hr = additionalSettings_->Initialize(path.c_str(), exampleAdditionalSettingsPath_.c_str(), log_.get());
    // Other success codes are flattened to S_OK, so the caller has only success and failure to
    // tell apart.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT StandardConfigManager::ReadAdditionalSettings() {
    std::vector<std::wstring> ids;
    HRESULT hr = dataFile_->GetPackageIds(&ids);
    if (FAILED(hr)) return hr;
    std::vector<std::wstring> groups;
    hr = dataFile_->GetComponentGroupIds(&groups);
    if (FAILED(hr)) return hr;
    // Packages and groups go into one list because a section may be meant for either.
    // ForEachTarget tells them apart later, when the settings are applied.
    ids.insert(ids.end(), groups.begin(), groups.end());
    bool removeShared = false;
    hr = settingsFile_->GetRemoveShared(&removeShared);
    if (FAILED(hr)) return hr;
    // Action, silence and RemoveShared must be settled by now, as the reader takes all three. The
    // silence passed is the one from before this file had its say.
    hr = additionalSettings_->Read(ids, setupAction_, silent_, removeShared);
    if (FAILED(hr)) return hr;
    // The file can make a run silent, never an interactive one of a silent run.
    bool fileSilent = false;
    // Only S_OK with a true value counts. A failure or another success code leaves silent_ as it
    // was and does not end the pass.
    if (additionalSettings_->IsSilentInstall(&fileSilent) == S_OK && fileSilent) silent_ = true;
    return S_OK;
}

// --- Getters ----------------------------------------------------------------------------------------------------

// Every getter's guard: E_INVALIDARG for a null out value, its own code (logged) before processing, its other code
// without the readers; then the step answers.
template <typename T, typename Step>
HRESULT StandardConfigManager::Answer(T* value, HRESULT notProcessed, HRESULT noReader, Step step) {
    if (!value) return E_INVALIDARG;
    if (!processed_) return NotProcessed(notProcessed);
    if (!HasReaders()) return noReader;
    // The step can rely on a non-null value, a finished pass and all four readers, so the lambdas
    // below repeat none of these tests.
    return step();
}

// A getter of what processing decided.
template <typename T>
HRESULT StandardConfigManager::AnswerStored(T* value, HRESULT notProcessed, const T& stored) {
    if (!value) return E_INVALIDARG;
    // No test for the readers: the value was stored during the pass.
    if (!processed_) return NotProcessed(notProcessed);
    *value = stored;
    return S_OK;
}

HRESULT StandardConfigManager::IsSilent(bool* silent) {
    // The final silence, including a change made by AdditionalSettings.ini at the end of the pass.
    return AnswerStored(silent, E_IS_SILENT_NOT_PROCESSED, silent_);
}

HRESULT StandardConfigManager::GetSetupAction(SetupAction* action) {
    // Can be a repair that nobody asked for, when an install met a bundle that was already
    // installed.
    return AnswerStored(action, E_GET_SETUP_ACTION_NOT_PROCESSED, setupAction_);
}

HRESULT StandardConfigManager::IsRequiredOS(bool* requiredOS) {
    // Also true when the bundle gives no OS condition.
    return AnswerStored(requiredOS, E_IS_REQUIRED_OS_NOT_PROCESSED, requiredOS_);
}

HRESULT StandardConfigManager::IsRequiredPlatform(bool* requiredPlatform) {
    return AnswerStored(requiredPlatform, E_IS_REQUIRED_PLATFORM_NOT_PROCESSED, requiredPlatform_);
}

HRESULT StandardConfigManager::IsRebootRequested(bool* requested) {
    return Answer(requested, E_IS_REBOOT_REQUESTED_NOT_PROCESSED, E_IS_REBOOT_REQUESTED_NO_READER, [&] {
        const HRESULT hr = additionalSettings_->IsRebootRequested(requested);
        if (FAILED(hr))
            return log_.Failed(hr, L"Failed to retrieve if reboot requested was provided in the settings file");
        // Returns the reader's own success code instead of S_OK, so that a caller can still see an
        // S_FALSE.
        return hr;
    });
}

HRESULT StandardConfigManager::GetResumeType(BOOTSTRAPPER_RESUME_TYPE* resumeType) {
    return Answer(resumeType, E_GET_RESUME_TYPE_NOT_PROCESSED, E_GET_RESUME_TYPE_NO_READER, [&] {
        const HRESULT hr = commandLine_->GetResumeType(resumeType);
        if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve resume type from command line");
        // Unlike IsRebootRequested, every success of the reader becomes S_OK here.
        return S_OK;
    });
}

HRESULT StandardConfigManager::IsRemoveShared(bool* removeShared) {
    return Answer(removeShared, E_IS_REMOVE_SHARED_NOT_PROCESSED, E_IS_REMOVE_SHARED_NO_READER, [&] {
        bool settingsRemoveShared = false;
        const HRESULT hr = settingsFile_->GetRemoveShared(&settingsRemoveShared);
        if (FAILED(hr)) return hr;
        // A true from Settings.ini is final and the second file is not asked.
        // AdditionalSettings.ini can therefore switch the removal on, but cannot switch off what
        // the bundle's author set.
        if (settingsRemoveShared) {
            *removeShared = true;
            return S_OK;
        }
        return additionalSettings_->IsRemoveShared(removeShared);
    });
}

HRESULT StandardConfigManager::IsStartedFromSetupApp(bool* started) {
    return Answer(started, E_IS_STARTED_FROM_SETUP_APP_NOT_PROCESSED, E_IS_STARTED_FROM_SETUP_APP_NO_READER, [&] {
        // Either sign is enough: a relation type, which Burn passes when one bundle runs another,
        // or the pass-through flag. A bundle that a user starts directly has neither.
        BOOTSTRAPPER_RELATION_TYPE relation = BOOTSTRAPPER_RELATION_NONE;
        HRESULT hr = commandLine_->GetRelationType(&relation);
        if (FAILED(hr)) return hr;
        bool passThrough = false;
        hr = commandLine_->IsPassThrough(&passThrough);
        if (FAILED(hr)) return hr;
        *started = relation != BOOTSTRAPPER_RELATION_NONE || passThrough;
        return S_OK;
    });
}

HRESULT StandardConfigManager::GetRelationType(BOOTSTRAPPER_RELATION_TYPE* relationType) {
    return Answer(relationType, E_GET_RELATION_TYPE_NOT_PROCESSED, E_GET_RELATION_TYPE_NO_READER,
                  [&] { return commandLine_->GetRelationType(relationType); });
}

HRESULT StandardConfigManager::IsRemoveUserSettings(bool* removeUserSettings) {
    // The answer is fixed, so this getter works in any state, even before Initialize; null is
    // still refused.
    if (!removeUserSettings) return E_INVALIDARG;
    *removeUserSettings = false;
    return S_OK;
}

HRESULT StandardConfigManager::GetRequiredPlatformString(std::wstring* platform) {
    return Answer(platform, E_GET_REQUIRED_PLATFORM_STRING_NOT_PROCESSED, E_GET_REQUIRED_PLATFORM_STRING_NO_READER,
                  [&] {
                      RequiredPlatform required = REQUIRED_PLATFORM_INVALID;
                      const HRESULT hr = settingsFile_->GetRequiredPlatform(&required);
                      if (FAILED(hr)) return hr;
                      // ANY has no text: it returns S_FALSE and leaves the caller's string
                      // untouched, so a caller has to test for S_OK before using it. An invalid
                      // platform is an error here, as it is in EvaluatePlatform during the pass.
                      switch (required) {
                          case REQUIRED_PLATFORM_X86:
                              *platform = L"32";
                              return S_OK;
                          case REQUIRED_PLATFORM_X64:
                              *platform = L"64";
                              return S_OK;
                          case REQUIRED_PLATFORM_ANY:
                              return S_FALSE;
                          default:
                              return log_.Failed(E_REQUIRED_PLATFORM_STRING,
                                                 L"Required platform was invalid when getting string");
                      }
                  });
}

HRESULT StandardConfigManager::GetSetupLanguages(std::vector<std::wstring>* languages) {
    return Answer(languages, E_GET_SETUP_LANGUAGES_NOT_PROCESSED, E_GET_SETUP_LANGUAGES_NO_READER, [&] {
        // Emptied before anything in the step can fail, so a failed read does not leave old
        // entries with the caller. The guards of Answer come earlier and leave the vector alone.
        languages->clear();
        if (languagesCached_) {
            *languages = languages_;
            return S_OK;
        }
        // Read on first demand and not during the pass, so a bad language option does not stop a
        // run that never asks for the languages.
        const HRESULT hr = ReadSetupLanguages();
        if (FAILED(hr)) return hr;
        if (languages_.empty()) return S_FALSE;
        *languages = languages_;
        return S_OK;
    });
}

// The option's languages, else AdditionalSettings.ini's, each once: callers compare counts ("enu,enu" is one
// language, not a choice of two). Kept for the rest of the run.
HRESULT StandardConfigManager::ReadSetupLanguages() {
    // The option replaces the file's list instead of adding to it: once it is given,
    // AdditionalSettings.ini is not asked.
    bool given = false;
    HRESULT hr = commandLine_->IsSetupLanguage(&given);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve IsSetupLanguage from the command line object");
    std::vector<std::wstring> list;
    if (given) {
        hr = commandLine_->GetSetupLanguage(&list);
        if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve GetSetupLanguage from the command line object");
    } else {
        hr = additionalSettings_->GetLanguages(&list);
        if (FAILED(hr))
            return log_.Failed(hr, L"Failed to retrieve GetSetupLanguage from the Additional Settings file");
    }
    std::vector<std::wstring> unique;
    for (auto& language : list) {
        // Keeps the first occurrence and the order, on which GetFirstSetupLanguage depends:
        // "enu,deu,enu" becomes "enu", "deu". The comparison is exact, so spellings that differ in
        // case count as different here.
        if (std::find(unique.begin(), unique.end(), language) == unique.end()) unique.push_back(std::move(language));
    }
    // Stored only after the reads succeeded; a failure leaves the cache unset, and the next call
    // tries again.
    languages_ = std::move(unique);
    languagesCached_ = true;
    return S_OK;
}

HRESULT StandardConfigManager::GetFirstSetupLanguage(std::wstring* language) {
    if (!language) return E_INVALIDARG;
    std::vector<std::wstring> languages;
    // S_FALSE for no languages is no failure, so it ends below as an empty string with S_OK. A
    // call before processing brings the code of GetSetupLanguages.
    const HRESULT hr = GetSetupLanguages(&languages);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve Setup Languages to get first setup language");
    *language = languages.empty() ? L"" : languages.front();
    return S_OK;
}

HRESULT StandardConfigManager::IsDeleteOnComplete(bool* deleteOnComplete) {
    // Needs its own null test because it runs before the one in Answer.
    if (deleteOnComplete) *deleteOnComplete = false;  // also when the call fails
    return Answer(deleteOnComplete, E_IS_DELETE_ON_COMPLETE_NOT_PROCESSED, E_IS_DELETE_ON_COMPLETE_NO_READER,
                  [&] { return commandLine_->IsDeleteOnComplete(deleteOnComplete); });
}

HRESULT StandardConfigManager::ShouldDisplayRemoveUserSettingsOption(bool* display) {
    return Answer(display, E_DISPLAY_REMOVE_USER_SETTINGS_NOT_PROCESSED, E_DISPLAY_REMOVE_USER_SETTINGS_NO_READER,
                  [&] { return additionalSettings_->ShouldDisplayRemoveUserSettings(display); });
}

HRESULT StandardConfigManager::GetInstallerUILanguage(std::wstring* language) {
    return Answer(language, E_GET_INSTALLER_UI_LANGUAGE_NOT_PROCESSED, E_GET_INSTALLER_UI_LANGUAGE_NO_READER, [&] {
        bool given = false;
        HRESULT hr = commandLine_->IsInstallerUILanguage(&given);
        // The second call runs only if the first succeeded and the option was given, which lets
        // one test and one message cover both.
        if (SUCCEEDED(hr) && given) hr = commandLine_->GetInstallerUILanguage(language);
        if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve InstallerUILanguage from the command line object");
        // A given option is final: the file is not asked and the text is not tested for being
        // empty.
        if (given) return S_OK;
        hr = additionalSettings_->GetInstallerUILanguage(language);
        if (FAILED(hr))
            return log_.Failed(hr, L"Failed to retrieve InstallerUILanguage from the Additional Settings file");
        // S_FALSE tells the caller that neither source named a language; the string is then empty.
        return language->empty() ? S_FALSE : S_OK;
    });
}

// Not a getter of the interface: a call before processing is the caller's plain miss and is not logged.
HRESULT StandardConfigManager::GetComponentRequested(std::wstring* components) {
    if (!components) return E_INVALIDARG;
    if (!processed_) return E_GET_COMPONENT_REQUESTED_NOT_PROCESSED;
    // Only the command line is used here, so the other readers are not required.
    if (!commandLine_) return E_GET_COMPONENT_REQUESTED_NO_READER;
    bool given = false;
    HRESULT hr = commandLine_->IsComponentRequested(&given);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve if Component Requested was provided on the command line");
    // An expected outcome carried by a failure code, hence no log line.
    // ApplyComponentRequestedOption takes it as nothing to do.
    if (!given) return E_COMPONENT_REQUESTED_NOT_GIVEN;
    hr = commandLine_->GetComponentRequested(components);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to retrieve Component Requested parameter from the command line object");
    return S_OK;
}

// --- Extraction -------------------------------------------------------------------------------------------------

// One of the two extraction actions: the option must have been given; its value is the target of the copy.
struct StandardConfigManager::Extraction {
    // The three codes stand for the three refusals in Extract, in the order in which they are
    // tested.
    HRESULT notProcessed;
    HRESULT noReader;
    HRESULT notRequested;
    // Pointers to members of CommandLine let one function serve both options; they are called on
    // the reader of the current run.
    HRESULT (CommandLine::*isRequested)(bool*) const;
    HRESULT (CommandLine::*getTarget)(std::wstring*) const;
    const wchar_t* isRequestedFailed;
    const wchar_t* notRequestedText;
    const wchar_t* getTargetFailed;
};

template <typename Copy>
HRESULT StandardConfigManager::Extract(const Extraction& extraction, Copy copy) {
    // Extraction needs a finished pass like the getters do, so a run that stopped early cannot
    // extract.
    if (!processed_) return NotProcessed(extraction.notProcessed);
    if (!HasReaders()) return extraction.noReader;
    bool requested = false;
    HRESULT hr = (commandLine_.get()->*extraction.isRequested)(&requested);
    if (FAILED(hr)) return log_.Failed(hr, L"%ls", extraction.isRequestedFailed);
    // Without the option there is no target path, so the call is an error and not a request to do
    // nothing.
    if (!requested) return log_.Failed(extraction.notRequested, L"%ls", extraction.notRequestedText);
    std::wstring target;
    hr = (commandLine_.get()->*extraction.getTarget)(&target);
    if (FAILED(hr)) return log_.Failed(hr, L"%ls", extraction.getTargetFailed);
    // The pointer is good only during this call, because the string ends with the function. The
    // result of the copy is returned as it is.
    return copy(target.c_str());
}

HRESULT StandardConfigManager::ExtractSettingsFile() {
    static const Extraction settings = {
        E_EXTRACT_SETTINGS_NOT_PROCESSED,
        E_EXTRACT_SETTINGS_NO_READER,
        E_EXTRACT_SETTINGS_NOT_REQUESTED,
        &CommandLine::IsExtractSettings,
        &CommandLine::GetExtractSettingsFile,
        L"Failed to retrieve if extract settings file was provide on the command line",
        L"ExtractSettingsFile called when ExtractSettings file was not requested",
        L"Failed to retrieve extract settings file parameter from the command line object",
    };
    // Copies the file in use: when the command line replaced Settings.ini, the replacement is what
    // gets written.
    return Extract(settings, [&](const wchar_t* target) { return settingsFile_->CopyTo(target); });
}

HRESULT StandardConfigManager::ExtractAdditionalSettingsFile() {
    // The same checks as for Settings.ini, but with codes and texts of their own, so that a log
    // shows which extraction was refused.
    static const Extraction additional = {
        E_EXTRACT_ADDITIONAL_SETTINGS_NOT_PROCESSED,
        E_EXTRACT_ADDITIONAL_SETTINGS_NO_READER,
        E_EXTRACT_ADDITIONAL_SETTINGS_NOT_REQUESTED,
        &CommandLine::IsExtractAdditionalSettings,
        &CommandLine::GetExtractAdditionalSettingsFile,
        L"Failed to retrieve if extract additionalsettings file was provide on the command line",
        L"ExtractAdditionalSettingsFile called when ExtractAdditionalSettings file was not requested",
        L"Failed to retrieve extract additionalsettings file parameter from the command line object",
    };
    // The example file that ships next to the setup engine, not the one in use.
    return Extract(additional, [&](const wchar_t* target) { return additionalSettings_->CopyTo(target); });
}

// --- Components -------------------------------------------------------------------------------------------------

HRESULT StandardConfigManager::UpdateComponents(IBootstrapperEngine* engine, StandardComponentManager* components) {
    if (!engine || !components) return E_INVALIDARG;
    if (!processed_) return NotProcessed(E_UPDATE_COMPONENTS_NOT_PROCESSED);
    if (!HasReaders()) return E_UPDATE_COMPONENTS_NO_READER;
    // Later steps override earlier ones: the bundle data, then Settings.ini, AdditionalSettings.ini and the
    // ComponentRequested option.
    HRESULT hr = AddDataFileComponents(components);
    // Everything after this sets values on the components and groups just added, so this step must
    // stay first. A failure here or later stops the update, and what was already applied remains.
    if (FAILED(hr)) return hr;
    hr = ApplySettingsFileComponents(engine, components);
    if (FAILED(hr)) return hr;
    hr = ApplyAdditionalSettingsComponents(engine, components);
    if (FAILED(hr)) return hr;
    // A component requested by Settings.ini and turned off by AdditionalSettings.ini ends up
    // requested if the option names it, because this step runs after both.
    hr = ApplyComponentRequestedOption(components);
    if (FAILED(hr)) return hr;
    // Touches no setting of the steps above; it needs only the components and groups from the
    // first one.
    hr = MarkUpgradeControl(components);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT StandardConfigManager::AddDataFileComponents(StandardComponentManager* components) {
    // Components are added first, then groups, and the detailed records last, because a record
    // sets values on a component and may put it into a group by Id.
    HRESULT hr = dataFile_->IterateWixComponentData(
        [&](const WixComponentData& package) {
            const HRESULT added = components->AddComponent(package.packageId.c_str());
            if (FAILED(added))
                return log_.Failed(added, L"DataFile: Failed to add component with Id: %ls", package.packageId.c_str());
            return added;
        },
        log_);
    if (FAILED(hr)) return hr;

    std::vector<std::wstring> groups;
    hr = dataFile_->GetComponentGroupIds(&groups);
    if (FAILED(hr)) return hr;
    for (const auto& group : groups) {
        hr = components->AddComponentGroup(group.c_str());
        if (FAILED(hr)) return hr;
    }

    hr = dataFile_->IterateStandardComponentData(
        [&](const StandardComponentData& data) {
            const wchar_t* id = data.GetComponentId().c_str();
            // The setters run one after another, and the first failure ends the record. Each has
            // its own message with the Id, so the log shows which value was refused.
            HRESULT step =
                components->SetComponentRepairOnInstallCondition(id, data.GetRepairOnInstallCondition().c_str());
            if (FAILED(step))
                return log_.Failed(step,
                                   L"DataFile: Failed to SetComponentRepairOnInstallCondition with Id: %ls and "
                                   L"condition: %ls",
                                   id, data.GetRepairOnInstallCondition().c_str());
            step = components->SetComponentRunCondition(id, data.GetRunCondition().c_str());
            if (FAILED(step))
                return log_.Failed(step,
                                   L"DataFile: Failed to SetComponentRunCondition with Id: %ls and condition: %ls", id,
                                   data.GetRunCondition().c_str());
            step = components->SetComponentIgnoreLocalNotFound(id, data.GetIgnoreLocalNotFound());
            if (FAILED(step))
                return log_.Failed(step,
                                   L"DataFile: Failed to SetComponentIgnoreLocalNotFound with Id: %ls and value: %ls",
                                   id, config::TrueFalse(data.GetIgnoreLocalNotFound()));
            step = components->SetComponentIsShared(id, data.GetShared());
            if (FAILED(step))
                return log_.Failed(step, L"DataFile: Failed to SetComponentIsShared with Id: %ls and value: %ls", id,
                                   config::TrueFalse(data.GetShared()));
            // An empty group Id marks a component that belongs to no group.
            if (!data.GetComponentGroupId().empty()) {
                step = components->AddComponentToGroup(data.GetComponentGroupId().c_str(), id);
                if (FAILED(step))
                    return log_.Failed(step, L"DataFile: Failed to AddComponentToGroup with Id: %ls and GroupId: %ls",
                                       id, data.GetComponentGroupId().c_str());
            }
            // An empty list is not passed on, so the component keeps the languages it has. The
            // exclusive flag below is set in either case.
            if (!data.GetSetupLanguages().empty()) {
                step = components->SetComponentSetupLanguage(id, data.GetSetupLanguages());
                if (FAILED(step))
                    return log_.Failed(step, L"DataFile: Failed to SetComponentSetupLanguage with Id: %ls", id);
            }
            step = components->SetComponentIsSetupLanguageExclusive(id, data.GetSetupLanguageExclusive());
            if (FAILED(step))
                return log_.Failed(
                    step, L"DataFile: Failed to SetComponentIsSetupLanguageExclusive with Id: %ls and value: %ls", id,
                    config::TrueFalse(data.GetSetupLanguageExclusive()));
            step = components->SetComponentBlockUpdate(id, data.GetBlockUpdate());
            if (FAILED(step))
                return log_.Failed(step, L"DataFile: Failed to SetComponentBlockUpdate with Id: %ls and value: %ls", id,
                                   config::TrueFalse(data.GetBlockUpdate()));
            // Passed on even when it is empty, unlike the group Id and the language list.
            step = components->SetComponentLanguageCode(id, data.GetLanguageCode().c_str());
            if (FAILED(step))
                return log_.Failed(step,
                                   L"DataFile: Failed to SetComponentLanguageCode with Id: %ls and LanguageCode: %ls",
                                   id, data.GetLanguageCode().c_str());
            return S_OK;
        },
        log_);
    if (FAILED(hr)) return hr;

    // Comes last because it marks components that the first pass has added.
    return dataFile_->IteratePrereqComponentIds(
        [&](const std::wstring& id) {
            const HRESULT step = components->SetComponentPrereq(id.c_str());
            if (FAILED(step))
                return log_.Failed(step, L"DataFile: Failed to SetComponentPrereq with Id: %ls", id.c_str());
            return S_OK;
        },
        log_);
}

HRESULT StandardConfigManager::ApplySettingsFileComponents(IBootstrapperEngine* engine,
                                                           StandardComponentManager* components) {
    return settingsFile_->IterateComponents(
        [&](const StandardComponentSettings& settings) {
            // An Id that names a group spreads the section over its members, and the MSI
            // properties take each member's name: property "MODE" for group "Tools" with members
            // "A" and "B" sets "A_MODE" and "B_MODE".
            return ForEachTarget(components, settings.GetComponentId(), [&](const std::wstring& id) {
                // Being listed in the setup type is what requests a component, hence the fixed
                // true.
                return ApplyComponentSettings(engine, components, log_, L"SettingsFile", id, true, settings, false);
            });
        },
        log_);
}

HRESULT StandardConfigManager::ApplyAdditionalSettingsComponents(IBootstrapperEngine* engine,
                                                                 StandardComponentManager* components) {
    const HRESULT hr = additionalSettings_->IterateComponents(
        [&](const AdditionalComponentSettings& settings) {
            // An empty Id would match no component or group, so it is refused with a code of its
            // own before anything is applied.
            if (settings.GetComponentId().empty()) return E_ADDITIONAL_COMPONENT_ID_EMPTY;
            return ForEachTarget(components, settings.GetComponentId(), [&](const std::wstring& id) {
                // Here the file decides the request both ways: it can add a component or turn off
                // one that Settings.ini requested.
                return ApplyComponentSettings(engine, components, log_, L"AdditionalSettingsFile", id,
                                              settings.IsComponentRequested(), settings, true);
            });
        },
        log_);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT StandardConfigManager::ApplyComponentRequestedOption(StandardComponentManager* components) {
    std::wstring list;
    // A genuine read failure was already logged by GetComponentRequested; for this step it counts
    // like an option that was not given.
    if (FAILED(GetComponentRequested(&list))) return S_OK;  // the option is optional
    // Empty entries drop out, so "A,,B" gives "A" and "B". An entry may also name a group, and
    // then all its members are requested.
    for (const auto& entry : config::SplitSkippingEmpty(list, L',')) {
        const HRESULT hr = ForEachTarget(components, entry, [&](const std::wstring& id) {
            // Passes only true: the option can add components to the run but take none away.
            return components->SetComponentRequested(id.c_str(), true);
        });
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT StandardConfigManager::MarkUpgradeControl(StandardComponentManager* components) {
    const std::wstring& id = upgradeControlComponentId_;
    // No Id means that the bundle has no upgrade control MSI, which is not an error.
    if (id.empty()) return S_OK;
    // Follows the same group rule as ForEachTarget, written out so that each failure gets its own
    // text.
    if (!components->HasComponentGroup(id.c_str())) {
        const HRESULT hr = components->SetComponentIsUpgradeControlMSI(id.c_str());
        if (FAILED(hr))
            return log_.Failed(hr,
                               L"Failed to set upgrade control MSI component as upgrade control MSI. "
                               L"UpgradeControLMSIComponentId: %ls",
                               id.c_str());
        return S_OK;
    }
    std::vector<std::wstring> members;
    HRESULT hr = components->IterateComponentGroup(id.c_str(), &members);
    if (FAILED(hr))
        return log_.Failed(hr,
                           L"Failed to get group componentIds when applying upgrade contorl MSI to components. "
                           L"UpgradeControLMSIComponentId: %ls",
                           id.c_str());
    // Every member of the group is marked, not only the first; a failure stops at that member and
    // leaves the earlier ones marked.
    for (const auto& member : members) {
        hr = components->SetComponentIsUpgradeControlMSI(member.c_str());
        if (FAILED(hr))
            return log_.Failed(hr, L"Failed to set group component as upgrade control MSI. ComponentId: %ls",
                               member.c_str());
    }
    return S_OK;
}

// --- Bundle variables -------------------------------------------------------------------------------------------

HRESULT StandardConfigManager::UpdateBurnVariables(IBootstrapperEngine* engine) {
    if (!engine) return E_INVALIDARG;
    if (!processed_) return NotProcessed(E_UPDATE_BURN_VARIABLES_NOT_PROCESSED);
    // The data file is the only reader used here, so the others are not tested.
    if (!dataFile_) return E_UPDATE_BURN_VARIABLES_NO_READER;
    // The records are applied one by one, and changes made by earlier records stay when a later
    // one fails.
    const HRESULT hr = dataFile_->IterateRemoveStrBurnVarPrefix(
        [&](const ModifyStringBurnVariableData& record) { return RemovePrefix(engine, record); }, log_);
    // Hides the S_FALSE of records that had nothing to do, so the caller sees S_OK.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT StandardConfigManager::RemovePrefix(IBootstrapperEngine* engine, const ModifyStringBurnVariableData& record) {
    const wchar_t* variable = record.variable.c_str();
    // A failed step fails the run, unless the record lets it go on.
    const auto stepFailed = [&](HRESULT hr, const wchar_t* line, const wchar_t* name) {
        // With continueOnError the same text is logged as tolerated and the record ends with
        // S_FALSE; without it the original code goes back to the caller.
        if (!record.continueOnError) return log_.Failed(hr, line, name);
        log_.Tolerated(hr, line, name);
        log_.Tolerated(hr, L"Continuing setup based on ContinueOnError value.");
        return S_FALSE;
    };

    std::wstring value;
    HRESULT hr = GetStringVariable(engine, variable, &value);
    // A missing variable is passed over whatever continueOnError says, so this test must come
    // before the general one for failures.
    if (hr == setup_errors::E_NOTFOUND_HR) {
        log_.Tolerated(hr, L"Variable was not found to remove prefix. This is not an error. Variable: %ls", variable);
        return S_FALSE;
    }
    if (FAILED(hr))
        return stepFailed(hr, L"Failed to find retrieve variable to remove prefix. Variable: %ls", variable);
    // Nothing to strip. The record ends here, and its result variable is not set.
    if (value.empty()) {
        log_.Info(L"Burn Variable is empty when removing prefix. Variable: %ls", variable);
        return S_FALSE;
    }
    // Compares at most as many characters as the prefix has, and exactly, so a different case does
    // not match. With prefix "file:" (5 characters) "file:C:\App" becomes "C:\App", while the
    // shorter value "fi" does not match and stays.
    if (value.compare(0, record.prefixContents.size(), record.prefixContents) == 0) {
        hr = engine->SetVariableString(variable, value.substr(record.prefixContents.size()).c_str());
        if (FAILED(hr)) return stepFailed(hr, L"Failed to set variable after removing prefix. Variable: %ls", variable);
    } else {
        log_.Info(L"Burn Variable does not contain prefix. Variable: %ls", variable);
    }
    // Reached with or without the prefix in place, so a 1 says that the variable held a value and
    // was handled. Missing, empty and failed variables return earlier and leave the result
    // variable alone.
    if (!record.resultVariable.empty()) {
        hr = engine->SetVariableNumeric(record.resultVariable.c_str(), 1);
        if (FAILED(hr))
            return stepFailed(hr, L"Failed to set result variable after removing prefix. Variable: %ls",
                              record.resultVariable.c_str());
    }
    return S_OK;
}
