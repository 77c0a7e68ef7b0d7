#pragma once
// Turns everything that configures one run into the answers the setup manager asks for: the setup action,
// silence, whether the system and platform qualify, which components are requested with which reboot types and
// MSI properties, the languages asked for, and which AdditionalSettings.ini applies. It owns the four readers
// (command line, Settings.ini, the bundle data file, AdditionalSettings.ini) and decides from them.
#include <memory>
#include <string>
#include <vector>

#include "IAppInfo.h"
#include "IStandardConfigManager.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "config/AdditionalSettingsFile.h"
#include "config/CommandLine.h"
#include "config/DataFile.h"
#include "config/SettingsFile.h"

class StandardComponentManager;

namespace config_manager_codes {
constexpr HRESULT Code(unsigned long value) { return static_cast<HRESULT>(value); }
inline constexpr HRESULT E_NOT_INITIALIZED = Code(0x8A280112);
inline constexpr HRESULT E_READERS_MISSING = Code(0x8A280250);
inline constexpr HRESULT E_SETTINGS_PATH = Code(0x8A280010);
inline constexpr HRESULT E_DEFAULT_ADDITIONAL_SETTINGS_PATH = Code(0x8A280147);
inline constexpr HRESULT E_ADDITIONAL_SETTINGS_NOT_ACCESSIBLE = Code(0x8A280A22);
inline constexpr HRESULT E_UNKNOWN_REQUIRED_PLATFORM = Code(0x8A280073);
inline constexpr HRESULT E_REQUIRED_PLATFORM_STRING = Code(0x8A280119);
inline constexpr HRESULT E_ADDITIONAL_COMPONENT_ID_EMPTY = Code(0x8A280146);
inline constexpr HRESULT E_EXTRACT_SETTINGS_NOT_REQUESTED = Code(0x8A280005);
inline constexpr HRESULT E_EXTRACT_ADDITIONAL_SETTINGS_NOT_REQUESTED = Code(0x8A280199);
inline constexpr HRESULT E_COMPONENT_REQUESTED_NOT_GIVEN = Code(0x8A280279);
// Asked before processing / without the reader the answer needs, per call.
inline constexpr HRESULT E_IS_SILENT_NOT_PROCESSED = Code(0x8A280083);
inline constexpr HRESULT E_IS_REBOOT_REQUESTED_NOT_PROCESSED = Code(0x8A280405);
inline constexpr HRESULT E_IS_REBOOT_REQUESTED_NO_READER = Code(0x8A280251);
inline constexpr HRESULT E_GET_RESUME_TYPE_NOT_PROCESSED = Code(0x8A280084);
inline constexpr HRESULT E_GET_RESUME_TYPE_NO_READER = Code(0x8A280252);
inline constexpr HRESULT E_GET_SETUP_ACTION_NOT_PROCESSED = Code(0x8A280085);
inline constexpr HRESULT E_IS_REQUIRED_OS_NOT_PROCESSED = Code(0x8A280086);
inline constexpr HRESULT E_IS_REQUIRED_PLATFORM_NOT_PROCESSED = Code(0x8A280087);
inline constexpr HRESULT E_IS_REMOVE_SHARED_NOT_PROCESSED = Code(0x8A280113);
inline constexpr HRESULT E_IS_REMOVE_SHARED_NO_READER = Code(0x8A280253);
inline constexpr HRESULT E_IS_STARTED_FROM_SETUP_APP_NOT_PROCESSED = Code(0x8A280117);
inline constexpr HRESULT E_IS_STARTED_FROM_SETUP_APP_NO_READER = Code(0x8A280254);
inline constexpr HRESULT E_GET_RELATION_TYPE_NOT_PROCESSED = Code(0x8A280118);
inline constexpr HRESULT E_GET_RELATION_TYPE_NO_READER = Code(0x8A280255);
inline constexpr HRESULT E_GET_REQUIRED_PLATFORM_STRING_NOT_PROCESSED = Code(0x8A280175);
inline constexpr HRESULT E_GET_REQUIRED_PLATFORM_STRING_NO_READER = Code(0x8A280256);
inline constexpr HRESULT E_GET_SETUP_LANGUAGES_NOT_PROCESSED = Code(0x8A280177);
inline constexpr HRESULT E_GET_SETUP_LANGUAGES_NO_READER = Code(0x8A280258);
inline constexpr HRESULT E_IS_DELETE_ON_COMPLETE_NOT_PROCESSED = Code(0x8A280292);
inline constexpr HRESULT E_IS_DELETE_ON_COMPLETE_NO_READER = Code(0x8A280293);
inline constexpr HRESULT E_DISPLAY_REMOVE_USER_SETTINGS_NOT_PROCESSED = Code(0x8A280176);
inline constexpr HRESULT E_DISPLAY_REMOVE_USER_SETTINGS_NO_READER = Code(0x8A280257);
inline constexpr HRESULT E_GET_INSTALLER_UI_LANGUAGE_NOT_PROCESSED = Code(0x8A280290);
inline constexpr HRESULT E_GET_INSTALLER_UI_LANGUAGE_NO_READER = Code(0x8A280291);
inline constexpr HRESULT E_UPDATE_COMPONENTS_NOT_PROCESSED = Code(0x8A280170);
inline constexpr HRESULT E_UPDATE_COMPONENTS_NO_READER = Code(0x8A280259);
inline constexpr HRESULT E_UPDATE_BURN_VARIABLES_NOT_PROCESSED = Code(0x8A280171);
inline constexpr HRESULT E_UPDATE_BURN_VARIABLES_NO_READER = Code(0x8A280260);
inline constexpr HRESULT E_EXTRACT_SETTINGS_NOT_PROCESSED = Code(0x8A280172);
inline constexpr HRESULT E_EXTRACT_SETTINGS_NO_READER = Code(0x8A280261);
inline constexpr HRESULT E_EXTRACT_ADDITIONAL_SETTINGS_NOT_PROCESSED = Code(0x8A280197);
inline constexpr HRESULT E_EXTRACT_ADDITIONAL_SETTINGS_NO_READER = Code(0x8A280198);
inline constexpr HRESULT E_GET_COMPONENT_REQUESTED_NOT_PROCESSED = Code(0x8A280178);
inline constexpr HRESULT E_GET_COMPONENT_REQUESTED_NO_READER = Code(0x8A280179);
}  // namespace config_manager_codes

class StandardConfigManager final
    : public ComObject<StandardConfigManager, IStandardConfigManager, IID_IStandardConfigManager> {
public:
    // The setup manager processes at detect begin, when the engine knows whether this bundle is installed, and
    // lets that turn an install into a repair or stop a silent one. The host processes before detection and
    // ignores it: a plain run stays an install there, and processing never stops early.
    enum class InstalledBundle { Considered, Ignored };

    explicit StandardConfigManager(InstalledBundle installedBundle = InstalledBundle::Considered) noexcept
        : installedBundle_(installedBundle) {}

    // command: the engine's command record; appInfo: the library's module and folder; logging optional.
    HRESULT Initialize(const BOOTSTRAPPER_COMMAND* command, IAppInfo* appInfo, IStandardLogging* logging);
    void Uninitialize();
    // S_OK, 0x0A280002 (a silent install of the installed version: nothing to do) or a failure. Only a run that
    // completes answers the getters.
    HRESULT ProcessConfiguration(IBootstrapperEngine* engine, bool bundleInstalled);

    HRESULT ShouldDisplayRemoveUserSettingsOption(bool* display);
    // The InstallerUILanguage option, else AdditionalSettings.ini's; S_FALSE (empty) when neither gives one.
    HRESULT GetInstallerUILanguage(std::wstring* language);
    HRESULT UpdateComponents(IBootstrapperEngine* engine, StandardComponentManager* components);
    HRESULT UpdateBurnVariables(IBootstrapperEngine* engine);
    HRESULT ExtractSettingsFile();
    HRESULT ExtractAdditionalSettingsFile();
    // The ComponentRequested option's "," list; 0x8A280279 when the option was not given.
    HRESULT GetComponentRequested(std::wstring* components);

    // IStandardConfigManager
    HRESULT IsSilent(bool* silent) override;
    HRESULT IsRebootRequested(bool* requested) override;
    HRESULT GetResumeType(BOOTSTRAPPER_RESUME_TYPE* resumeType) override;
    HRESULT GetSetupAction(SetupAction* action) override;
    HRESULT IsRequiredOS(bool* requiredOS) override;
    HRESULT IsRequiredPlatform(bool* requiredPlatform) override;
    HRESULT IsRemoveShared(bool* removeShared) override;
    HRESULT IsStartedFromSetupApp(bool* started) override;
    HRESULT GetRelationType(BOOTSTRAPPER_RELATION_TYPE* relationType) override;
    HRESULT IsRemoveUserSettings(bool* removeUserSettings) override;
    HRESULT GetRequiredPlatformString(std::wstring* platform) override;
    // Each language once, in the order given; kept after the first call.
    HRESULT GetSetupLanguages(std::vector<std::wstring>* languages) override;
    HRESULT GetFirstSetupLanguage(std::wstring* language) override;
    HRESULT IsDeleteOnComplete(bool* deleteOnComplete) override;

private:
    friend ComObject;
    ~StandardConfigManager() = default;
    void OnFinalRelease() noexcept { Uninitialize(); }

    // Logs the misuse and returns the call's own code.
    HRESULT NotProcessed(HRESULT code) const;

    HRESULT BuildDefaultAdditionalSettingsPath(IBootstrapperEngine* engine);
    HRESULT InitializeSettingsFile();
    HRESULT ChooseBySetupType(IBootstrapperEngine* engine, bool bundleInstalled, bool commandLineSilent);
    HRESULT ChooseByCommandLine(IBootstrapperEngine* engine, bool bundleInstalled, bool commandLineSilent);
    HRESULT ReadBySetupAction(IBootstrapperEngine* engine, SetupAction action, bool silent);
    HRESULT EvaluatePlatform(IBootstrapperEngine* engine);
    HRESULT ProcessDataFile(IBootstrapperEngine* engine);
    HRESULT ChooseAdditionalSettingsPath(IBootstrapperEngine* engine);
    std::wstring InstallationInformationCopy(IBootstrapperEngine* engine) const;
    HRESULT ReadAdditionalSettings();

    HRESULT AddDataFileComponents(StandardComponentManager* components);
    HRESULT ApplySettingsFileComponents(IBootstrapperEngine* engine, StandardComponentManager* components);
    HRESULT ApplyAdditionalSettingsComponents(IBootstrapperEngine* engine, StandardComponentManager* components);
    HRESULT ApplyComponentRequestedOption(StandardComponentManager* components);
    HRESULT MarkUpgradeControl(StandardComponentManager* components);
    struct Extraction;
    template <typename Copy>
    HRESULT Extract(const Extraction& extraction, bool haveReader, Copy copy);
    HRESULT RemovePrefix(IBootstrapperEngine* engine, const ModifyStringBurnVariableData& record);

    const InstalledBundle installedBundle_;
    FailureLog log_;
    std::unique_ptr<CommandLine> commandLine_;
    std::unique_ptr<SettingsFile> settingsFile_;
    std::unique_ptr<DataFile> dataFile_;
    std::unique_ptr<AdditionalSettingsFile> additionalSettings_;
    std::wstring settingsPath_;
    std::wstring defaultAdditionalSettingsPath_;
    std::wstring exampleAdditionalSettingsPath_;
    bool silent_ = false;
    SetupAction setupAction_ = SETUP_ACTION_NONE;
    bool requiredOS_ = false;
    bool requiredPlatform_ = false;
    std::wstring upgradeControlComponentId_;
    bool languagesCached_ = false;
    std::vector<std::wstring> languages_;
    bool processed_ = false;
    bool initialized_ = false;
};
