// Applies Tidewell's sections of AdditionalSettings.ini to the installed product's data folders and keeps a
// copy of the file in the installation-information folder for later repairs and uninstalls.
#pragma once

#include "ProductInfo.h"

#include "common/Raii.h"

#include <boost/function.hpp>

#include <string>
#include <vector>

class Environment;
class Logger;

// One add entry of [Devices]: a speech synthesizer ('s') or a braille display ('b') and the six items of its
// value, the first three required (name, language, driver), the last three optional (empty when absent).
struct DeviceEntry {
    wchar_t type = 0;
    std::wstring items[6];
};

class AdditionalSettingsFile {
public:
    using SectionData = std::vector<std::wstring>;  // the section's "key=value" entries in file order

    AdditionalSettingsFile(Environment& environment, Logger& logger);

    bool Process(const std::wstring& mode, const std::wstring& sourceDir, const std::wstring& settingsFilePath,
                 const ProductInfo& productInfo);

    static std::wstring ReadProductVersion(const std::wstring& settingsFilePath, const std::wstring& defaultValue);
    static std::wstring ReadProductLanguages(const std::wstring& settingsFilePath, const std::wstring& defaultValue);

    bool InstallAdditionalComponents(const std::wstring& mode);
    bool ProcessKeyAssignments();
    bool ProcessConfigurationChanges();
    bool ProcessConfigNames();
    bool ProcessDomains();
    bool ProcessVoiceProfilesChanges();
    bool ProcessDevices();
    bool ParseAddDevice(const std::wstring& value, wchar_t type, DeviceEntry* entry);
    bool AddDeviceUsingPerimond(const DeviceEntry& entry);
    bool ProcessAppConfiguration();
    std::wstring GetAppConfigurationKeyPath() const;
    bool InstallAdditionalSettingsFile();
    bool UninstallAdditionalSettingsFile();

    bool ProcessKeyAssignmentsForLanguage(const std::wstring& lang, const SectionData& sectionData);
    bool ProcessConfigurationChangesForLanguage(const std::wstring& lang, const SectionData& sectionData);
    bool ProcessConfigNamesForLanguage(const std::wstring& lang, const SectionData& sectionData);
    bool ProcessDomainsForLanguage(const std::wstring& lang, const SectionData& sectionData);

    std::wstring GetScriptsDirectory() const;
    std::wstring GetSettingsDirectory() const;
    std::wstring GetVoiceProfilesDirectory() const;
    std::wstring GetLanguageScriptsDirectory(const std::wstring& lang) const;
    std::wstring GetLanguageSettingsDirectory(const std::wstring& lang) const;

private:
    using LanguageWorker = boost::function<bool(const std::wstring& lang, const SectionData& sectionData)>;
    // Applies one valid entry; true when it counts as applied.
    using EntryAction = boost::function<bool(const std::wstring& key, const std::wstring& value)>;
    using InvalidEntry = boost::function<void(const std::wstring& entry)>;

    bool IsProductInfoValid() const;
    // The guards of a section step: a settings file in use and, when the step needs them, valid product facts.
    bool StepMayRun(const wchar_t* step, bool needsProductInfo);
    // Reads a whole section; false, after the step's nothing-specified status line, when it has no entry.
    bool ReadSection(const wchar_t* step, const wchar_t* section, const wchar_t* nothingSpecified, SectionData* data);
    // The walk over a section's entries in file order: each entry is split into key and value; a valid one
    // goes to `apply`, an invalid one to `invalid`. True when at least one entry counted as applied.
    static bool ApplyEntries(const SectionData& sectionData, bool allowEmptyValue, const InvalidEntry& invalid,
                             const EntryAction& apply);
    // The guards, the section read and the walk over the product languages shared by the per-language steps.
    bool ProcessForEachLanguage(const wchar_t* step, const wchar_t* section, const wchar_t* nothingSpecified,
                                const LanguageWorker& worker);
    // Settings entries name their files relative to a data folder; one that would lead out of it is refused.
    bool ResolveDataFile(const std::wstring& caller, const std::wstring& folder, const std::wstring& item,
                         std::wstring* path);
    bool ProcessConfigNamesOrDomains(const wchar_t* worker, const wchar_t* section, const wchar_t* notFoundMessage,
                                     const std::wstring& lang, const SectionData& sectionData);
    // One [Configuration Changes] or [Voice Profiles Changes] entry: file|section|key|value below `folder`.
    bool ApplySettingChange(const std::wstring& caller, const std::wstring& prefix, const std::wstring& folder,
                            const std::wstring& value);
    // Writes one Default.nrv value into the settings folder of every product language; the number written.
    int WriteDefaultSettingForEachLanguage(const wchar_t* section, const wchar_t* key, const std::wstring& value,
                                           const wchar_t* statusFormat);
    // "<base>\Orinthal\<product>\<version>\<leaf>", or empty when the product facts are invalid or not plain
    // names, or the path does not fit a path buffer.
    std::wstring ProductPath(const std::wstring& base, const wchar_t* leaf) const;
    std::wstring ProductFolder(const wchar_t* leaf) const;

    Environment& environment_;
    Logger& logger_;
    std::wstring sourceDir_;
    std::wstring settingsFilePath_;
    std::wstring programDataPath_;
    std::wstring programFilesPath_;
    ProductInfo productInfo_;
    raii::UniqueFileHandle file_;  // held open so the file is neither deleted nor moved while the steps run
    bool fileInUse_ = false;
};
