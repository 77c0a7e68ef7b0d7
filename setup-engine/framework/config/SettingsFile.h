#pragma once
// Settings.ini: the bundle author's setup types. For the chosen setup type (by Type name or by setup action) it
// gives the components with their reboot types and MSI properties, RemoveShared, and the required platform.
// The file stays open (read and write shared, delete not) from Initialize to Uninitialize.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "IStandardLogging.h"
#include "SetupAction.h"
#include "common/FailureLog.h"
#include "common/Raii.h"
#include "config/ComponentSettings.h"

enum RequiredPlatform : int {
    REQUIRED_PLATFORM_INVALID = 0,
    REQUIRED_PLATFORM_X86 = 1,
    REQUIRED_PLATFORM_X64 = 2,
    REQUIRED_PLATFORM_ANY = 3,
};

struct SetupTypeSettings {
    bool silent = false;
    SetupAction setupAction = SETUP_ACTION_NONE;
    bool removeShared = false;
    std::vector<StandardComponentSettings> components;  // in the order of the Components list
};

class SettingsFile {
public:
    // 0 goes on, above 0 is logged and goes on, below 0 stops the iteration and is returned.
    using ComponentCallback = std::function<HRESULT(const StandardComponentSettings& component)>;

    SettingsFile() = default;
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    HRESULT Initialize(const wchar_t* path, IStandardLogging* logger);
    void Uninitialize();

    HRESULT ReadBySetupType(const wchar_t* setupType, bool silent);
    HRESULT ReadBySetupAction(SetupAction setupAction, bool silent);

    HRESULT IsSilent(bool* value) const;
    HRESULT GetSetupAction(SetupAction* value) const;
    HRESULT GetRequiredPlatform(RequiredPlatform* value) const;
    HRESULT GetRemoveShared(bool* value) const;
    HRESULT IterateComponents(const ComponentCallback& callback, const FailureLog& log) const;

    // Copies the file in use to the target, replacing it.
    HRESULT CopyTo(const wchar_t* target) const;

    const std::wstring& GetPath() const noexcept { return path_; }

private:
    // A silent run reads the section's silent variant when the file has it.
    std::wstring SectionToRead(const std::wstring& section, bool silent) const;
    HRESULT ReadConfiguration();
    HRESULT ReadSetupTypeSection(const std::wstring& section);
    HRESULT ReadComponentSection(const std::wstring& section, StandardComponentSettings* component);
    HRESULT NotRead(HRESULT code) const;
    template <typename T>
    HRESULT Answer(const T& field, T* value, HRESULT notReadCode) const;
    void ClearSettings();

    std::wstring path_;
    raii::UniqueFileHandle lock_;
    FailureLog log_;
    RequiredPlatform requiredPlatform_ = REQUIRED_PLATFORM_INVALID;
    bool initialized_ = false;
    bool read_ = false;
    SetupTypeSettings settings_;
};
