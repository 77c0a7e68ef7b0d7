#include "config/SettingsFile.h"

#include <io.h>
#include "IStandardError.h"
#include "common/FailureLog.h"
#include "config/ConfigCodes.h"
#include "config/ConfigErrorReport.h"
#include "config/PathHelpers.h"
#include "config/IniHelpers.h"
#include "config/SetupTypeName.h"
#include "config/TextHelpers.h"

using namespace config_codes;

namespace {

constexpr wchar_t kConfigurationSection[] = L"configuration";
constexpr wchar_t kNotInitialized[] = L"A function was called before the Settings File Object was initialized.";
constexpr wchar_t kNotRead[] = L"A function was called before the settings file has been read.";
constexpr wchar_t kMissingSectionWhat[] = L"Settings File missing section";
constexpr wchar_t kMissingKeyWhat[] = L"Settings File missing key";
constexpr wchar_t kInvalidValueWhat[] = L"Settings File invalid value";

// Buffer sizes of the reads, terminator included.
constexpr DWORD kShortValueChars = 100;   // ReqPlatform, ComponentId, Reboot
constexpr DWORD kListValueChars = 2000;   // Components, MSIProperties
constexpr DWORD kRemoveSharedChars = 10;

const wchar_t* TrueFalse(bool value) { return value ? L"true" : L"false"; }

// The section of a setup action: "default", "repair", "uninstall"; none for the others.
const wchar_t* SectionOfAction(int action) {
    switch (action) {
    case SetupTypeActionInstall: return L"default";
    case SetupTypeActionRepair: return L"repair";
    case SetupTypeActionUninstall: return L"uninstall";
    default: return nullptr;
    }
}

}  // namespace

HRESULT SettingsFile::Initialize(const wchar_t* path, IStandardLogging* logger) {
    if (!path || !logger) return E_INVALIDARG;
    const FailureLog log{logger};
    if (!*path) return log.Failed(E_SETTINGS_FILE_NOT_ACCESSIBLE, L"The Settings File path has a length of 0");
    // A folder of that name is no settings file: reading it would only report its sections missing.
    if (!config::IsExistingFile(path)) {
        int access = ::_waccess(path, 0);
        if (access == 0) access = -1;
        return log.Failed(E_SETTINGS_FILE_NOT_ACCESSIBLE, L"Settings File could not be accessed. File: %ls, AccessResult: %d",
                          path, access);
    }
    path_ = path;
    logger_ = raii::ComPtr<IStandardLogging>(logger);
    lock_.reset(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!lock_) log.Error(L"Failed to lock settings file.");
    initialized_ = true;
    return S_OK;
}

void SettingsFile::Uninitialize() {
    initialized_ = false;
    read_ = false;
    lock_.reset();
    logger_.reset();
    path_.clear();
    requiredPlatform_ = RequiredPlatformInvalid;
    ClearSettings();
}

void SettingsFile::ClearSettings() { settings_ = SetupTypeSettings{}; }

HRESULT SettingsFile::ReadBySetupType(const wchar_t* setupType, bool silent) {
    if (!setupType) return E_INVALIDARG;
    const FailureLog log{logger_.get()};
    if (!initialized_) return log.Failed(E_SETTINGS_READ_BY_TYPE_NOT_INITIALIZED, L"%ls", kNotInitialized);
    read_ = false;
    ClearSettings();

    std::wstring section = setupType;
    if (silent) {
        const std::wstring variant = SilentVariantOf(section);
        if (config::IniSectionExists(path_.c_str(), variant.c_str())) section = variant;
    }
    HRESULT hr = ReadConfiguration();
    if (FAILED(hr)) return log.Failed(hr, L"Failed to read configuration settings");
    hr = ReadSetupTypeSection(section);
    if (FAILED(hr))
        return log.Failed(hr, L"Failed to read setup type settings from settings file. Setup Type: %ls, Setup Type Section: %ls",
                          setupType, section.c_str());

    const SetupTypeName parsed = ParseSetupTypeName(section);
    settings_.silent = parsed.silent;
    settings_.setupAction = parsed.action;
    read_ = true;
    return S_OK;
}

HRESULT SettingsFile::ReadBySetupAction(int setupAction, bool silent) {
    const FailureLog log{logger_.get()};
    if (!initialized_) return log.Failed(E_SETTINGS_READ_BY_ACTION_NOT_INITIALIZED, L"%ls", kNotInitialized);
    read_ = false;
    ClearSettings();

    HRESULT hr = ReadConfiguration();
    if (FAILED(hr)) return log.Failed(hr, L"Failed to read configuration settings");

    if (setupAction < 1 || setupAction > 9) {
        log.Failed(E_SETUP_ACTION_UNSUPPORTED,
                   L"Unsupported setup action specified when determining setup type section for settings file. Setup Action: %d",
                   setupAction);
        return log.Failed(E_SETUP_ACTION_UNSUPPORTED,
                          L"Failed to determine setup type section while reading settings file. SetupAction: %d, IsSilent: %ls",
                          setupAction, TrueFalse(silent));
    }
    const wchar_t* plain = SectionOfAction(setupAction);
    if (!plain) {
        // Layout, cache, help and the extractions take nothing from a setup-type section.
        log.Failed(E_SETUP_ACTION_HAS_NO_SECTION, L"Setup Action is not supported in the settings file. Setup Action: %d",
                   setupAction);
        log.Failed(E_SETUP_ACTION_HAS_NO_SECTION,
                   L"Unsupported setup action while reading settings file. Skip reading settings file. SetupAction: %d, IsSilent: %ls",
                   setupAction, TrueFalse(silent));
    } else {
        std::wstring section = plain;
        if (silent) {
            const std::wstring variant = SilentVariantOf(section);
            if (config::IniSectionExists(path_.c_str(), variant.c_str())) section = variant;
        }
        hr = ReadSetupTypeSection(section);
        if (FAILED(hr)) return log.Failed(hr, L"Failed to read setup type settings. Section: %ls", section.c_str());
    }
    settings_.setupAction = setupAction;
    settings_.silent = silent;
    read_ = true;
    return S_OK;
}

HRESULT SettingsFile::ReadConfiguration() {
    const FailureLog log{logger_.get()};
    if (!config::IniSectionExists(path_.c_str(), kConfigurationSection)) {
        requiredPlatform_ = RequiredPlatformAny;
        return S_FALSE;
    }
    std::wstring value;
    HRESULT hr = config::ReadIniString(path_.c_str(), kConfigurationSection, L"ReqPlatform", L"", kShortValueChars, value);
    if (FAILED(hr)) return log.Failed(hr, L"Failed to read required platform from configuration section of the settings file");
    if (value.empty()) {
        requiredPlatform_ = RequiredPlatformAny;
    } else if (config::EqualsNoCase(value, L"x86")) {
        requiredPlatform_ = RequiredPlatformX86;
    } else if (config::EqualsNoCase(value, L"x64")) {
        requiredPlatform_ = RequiredPlatformX64;
    } else {
        requiredPlatform_ = RequiredPlatformInvalid;
        log.Failed(E_REQUIRED_PLATFORM_INVALID, L"Invalid required platform specified in the Configuration section of the settings file.");
        config::ReportCurrentError(logger_.get(), kInvalidValueWhat, standard_error_type::kSettingsValueInvalid,
                                   E_REQUIRED_PLATFORM_INVALID, L"ReqPlatform", kConfigurationSection);
        return E_REQUIRED_PLATFORM_INVALID;
    }
    return S_OK;
}

HRESULT SettingsFile::ReadSetupTypeSection(const std::wstring& section) {
    const FailureLog log{logger_.get()};
    const wchar_t* file = path_.c_str();
    if (!config::IniSectionExists(file, section.c_str())) {
        log.Failed(E_SETUP_TYPE_SECTION_MISSING, L"The Setup Type Section, %ls, does not exist.", section.c_str());
        config::ReportCurrentError(logger_.get(), kMissingSectionWhat, standard_error_type::kSettingsSectionMissing,
                                   E_SETUP_TYPE_SECTION_MISSING, section.c_str());
        return E_SETUP_TYPE_SECTION_MISSING;
    }

    std::wstring list;
    HRESULT hr = config::ReadIniString(file, section.c_str(), L"Components", L"", kListValueChars, list);
    if (FAILED(hr))
        return log.Failed(hr, L"Failed to read component list string setting. Setup Type Section: %ls", section.c_str());
    if (list.empty()) {
        log.Failed(E_COMPONENT_LIST_MISSING, L"The Setup Type Section, %ls, does not specify a component list.",
                   section.c_str());
        config::ReportCurrentError(logger_.get(), kMissingKeyWhat, standard_error_type::kSettingsKeyMissing,
                                   E_COMPONENT_LIST_MISSING, L"Components", section.c_str());
        return E_COMPONENT_LIST_MISSING;
    }

    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(L'|', start);
        if (end == std::wstring::npos) end = list.size();
        if (end > start) {
            const std::wstring name = list.substr(start, end - start);
            StandardComponentSettings component;
            hr = ReadComponentSection(name, component);
            if (FAILED(hr)) log.Failed(hr, L"Failed to read component settings. Component: %ls", name.c_str());
            if (SUCCEEDED(hr)) {
                try {
                    settings_.components.push_back(component);
                } catch (...) {
                    hr = log.Failed(E_COMPONENT_SETTINGS_COPY, L"Failed to add component's settings. Component: %ls",
                                    name.c_str());
                }
            }
            if (FAILED(hr))
                return log.Failed(hr, L"Failed to read components settings from component list. Setup Type Section: %ls",
                                  section.c_str());
        }
        start = end + 1;
    }

    std::wstring removeShared;
    hr = config::ReadIniString(file, section.c_str(), L"RemoveShared", L"no", kRemoveSharedChars, removeShared);
    if (FAILED(hr))
        return log.Failed(hr, L"Failed to read removeShared key in the Setup Type Section, %ls", section.c_str());
    if (config::EqualsNoCase(removeShared, L"yes")) {
        settings_.removeShared = true;
    } else if (config::EqualsNoCase(removeShared, L"no")) {
        settings_.removeShared = false;
    } else {
        log.Failed(E_REMOVE_SHARED_INVALID, L"The Setup Type Section, %ls, has an invalid remove shared key. RemoveSharedValue: %ls",
                   section.c_str(), removeShared.c_str());
        config::ReportCurrentError(logger_.get(), kInvalidValueWhat, standard_error_type::kSettingsValueInvalid,
                                   E_REMOVE_SHARED_INVALID, L"RemoveShared", section.c_str());
        return E_REMOVE_SHARED_INVALID;
    }
    return S_OK;
}

HRESULT SettingsFile::ReadComponentSection(const std::wstring& section, StandardComponentSettings& component) {
    const FailureLog log{logger_.get()};
    const wchar_t* file = path_.c_str();
    if (!config::IniSectionExists(file, section.c_str())) {
        log.Failed(E_COMPONENT_SECTION_MISSING, L"The Component Section, %ls, does not exist.", section.c_str());
        config::ReportCurrentError(logger_.get(), kMissingSectionWhat, standard_error_type::kSettingsSectionMissing,
                                   E_COMPONENT_SECTION_MISSING, section.c_str());
        return E_COMPONENT_SECTION_MISSING;
    }

    std::wstring id;
    HRESULT hr = config::ReadIniString(file, section.c_str(), L"ComponentId", L"", kShortValueChars, id);
    if (FAILED(hr))
        return log.Failed(hr, L"Failed to read component Id in the Settings File Component Section, %ls.", section.c_str());
    if (id.empty()) {
        log.Failed(E_COMPONENT_ID_MISSING, L"The Component Section, %ls, does not specify the required component Id key.",
                   section.c_str());
        config::ReportCurrentError(logger_.get(), kMissingKeyWhat, standard_error_type::kSettingsKeyMissing,
                                   E_COMPONENT_ID_MISSING, L"ComponentId", section.c_str());
        return E_COMPONENT_ID_MISSING;
    }
    component.SetComponentId(id);

    std::wstring reboot;
    hr = config::ReadIniString(file, section.c_str(), L"Reboot", L"defer", kShortValueChars, reboot);
    if (FAILED(hr))
        return log.Failed(hr, L"Failed to read the Reboot key in the Settings File Component Section, %ls.", section.c_str());
    const RebootType rebootType = config::ParseRebootType(reboot);
    if (rebootType == RebootTypeInvalid) {
        log.Failed(E_REBOOT_INVALID, L"The Component Section, %ls, has an invalid Reboot Key.", section.c_str());
        config::ReportCurrentError(logger_.get(), kInvalidValueWhat, standard_error_type::kSettingsValueInvalid,
                                   E_REBOOT_INVALID, L"Reboot", section.c_str());
        return E_REBOOT_INVALID;
    }
    component.SetRebootType(rebootType);

    std::wstring properties;
    hr = config::ReadIniString(file, section.c_str(), L"MSIProperties", L"", kListValueChars, properties);
    if (FAILED(hr))
        return log.Failed(hr, L"Failed to read MSI Properties string from settings file. Component Section: %ls",
                          section.c_str());
    hr = config::ParseMSIProperties(properties, [&](const std::wstring& name, const std::wstring& value) {
        component.AddMSIProperty(name, value);
    });
    if (FAILED(hr)) {
        log.Failed(hr, L"Failed to parse and add MSI Properties from settings file. Component Section: %ls, MSIProperties: %ls",
                   section.c_str(), properties.c_str());
        if (hr == E_MSI_PROPERTIES_INVALID)
            config::ReportCurrentError(logger_.get(), kInvalidValueWhat, standard_error_type::kSettingsValueInvalid,
                                       E_MSI_PROPERTIES_INVALID, L"MSIProperties", section.c_str());
        return hr;
    }
    return S_OK;
}

HRESULT SettingsFile::NotRead(HRESULT code) const {
    return FailureLog{logger_.get()}.Failed(code, L"%ls", kNotRead);
}

HRESULT SettingsFile::IsSilent(bool& value) const {
    if (!read_) return NotRead(E_SETTINGS_IS_SILENT_NOT_READ);
    value = settings_.silent;
    return S_OK;
}

HRESULT SettingsFile::GetSetupAction(int& value) const {
    if (!read_) return NotRead(E_SETTINGS_SETUP_ACTION_NOT_READ);
    value = settings_.setupAction;
    return S_OK;
}

HRESULT SettingsFile::GetRequiredPlatform(RequiredPlatform& value) const {
    if (!read_) return NotRead(E_SETTINGS_PLATFORM_NOT_READ);
    value = requiredPlatform_;
    return S_OK;
}

HRESULT SettingsFile::GetRemoveShared(bool& value) const {
    if (!read_) return NotRead(E_SETTINGS_REMOVE_SHARED_NOT_READ);
    value = settings_.removeShared;
    return S_OK;
}

HRESULT SettingsFile::IterateComponents(const ComponentCallback& callback, IStandardLogging* logger) const {
    if (!read_) return NotRead(E_SETTINGS_COMPONENTS_NOT_READ);
    if (!callback) return E_INVALIDARG;
    const FailureLog log{logger};
    for (const auto& component : settings_.components) {
        const HRESULT hr = callback(component);
        if (hr > 0) log.Tolerated(hr, L"Continuing IterateComponents on Success Code.");
        if (hr < 0) return log.Failed(hr, L"Stopping IterateComponents on Error Code.");
    }
    return S_OK;
}

HRESULT SettingsFile::CopyTo(const wchar_t* target) const {
    const FailureLog log{logger_.get()};
    if (!initialized_) return log.Failed(E_SETTINGS_COPY_NOT_INITIALIZED, L"%ls", kNotInitialized);
    if (!target || !*target) return E_INVALIDARG;
    if (!::CopyFileW(path_.c_str(), target, FALSE)) {
        const DWORD error = ::GetLastError();
        return log.Failed(E_SETTINGS_COPY_FAILED, L"Failed to copy settings file to extracted settings file. Error: %ld",
                          static_cast<long>(error));
    }
    return S_OK;
}
