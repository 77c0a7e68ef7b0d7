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
    // S_OK, S_ALREADY_INSTALLED (a silent install of the installed version: nothing to do) or a failure. Only a run that
    // completes answers the getters.
    HRESULT ProcessConfiguration(IBootstrapperEngine* engine, bool bundleInstalled);

    HRESULT ShouldDisplayRemoveUserSettingsOption(bool* display);
    // The InstallerUILanguage option, else AdditionalSettings.ini's; S_FALSE (empty) when neither gives one.
    HRESULT GetInstallerUILanguage(std::wstring* language);
    HRESULT UpdateComponents(IBootstrapperEngine* engine, StandardComponentManager* components);
    HRESULT UpdateBurnVariables(IBootstrapperEngine* engine);
    HRESULT ExtractSettingsFile();
    HRESULT ExtractAdditionalSettingsFile();
    // The ComponentRequested option's "," list; E_COMPONENT_REQUESTED_NOT_GIVEN when the option was not given.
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
    // The four readers, made by Initialize and kept until Uninitialize.
    bool HasReaders() const;
    template <typename T, typename Step>
    HRESULT Answer(T* value, HRESULT notProcessed, HRESULT noReader, Step step);
    template <typename T>
    HRESULT AnswerStored(T* value, HRESULT notProcessed, const T& stored);
    HRESULT ReadSetupLanguages();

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
    HRESULT Extract(const Extraction& extraction, Copy copy);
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
