#pragma once
// The setup engine's reader of AdditionalSettings.ini: the "options" flags and languages, and one component
// section per package or component-group Id. The file is optional: without one every answer is S_FALSE with
// the values the run already had.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "IStandardLogging.h"
#include "SetupAction.h"
#include "common/FailureLog.h"
#include "config/ComponentSettings.h"

class AdditionalSettingsFile {
public:
    // 0 goes on, above 0 is logged and goes on, below 0 stops the iteration and is returned.
    using ComponentCallback = std::function<HRESULT(const AdditionalComponentSettings& component)>;

    AdditionalSettingsFile() = default;
    AdditionalSettingsFile(const AdditionalSettingsFile&) = delete;
    AdditionalSettingsFile& operator=(const AdditionalSettingsFile&) = delete;
    ~AdditionalSettingsFile() { Reset(); }

    // S_FALSE when nothing exists at the path: no file is in use then.
    HRESULT Initialize(const wchar_t* path, const wchar_t* examplePath, IStandardLogging* logger);
    // ids: every package Id and component-group Id of the bundle.
    HRESULT Read(const std::vector<std::wstring>& ids, SetupAction setupAction, bool silent, bool removeShared);

    HRESULT IsSilentInstall(bool* value) const;
    HRESULT IsRebootRequested(bool* value) const;
    HRESULT IsRemoveShared(bool* value) const;
    HRESULT ShouldDisplayRemoveUserSettings(bool* value) const;
    HRESULT GetLanguages(std::vector<std::wstring>* value) const;
    HRESULT GetInstallerUILanguage(std::wstring* value) const;
    // Logs through the given log, or the file's own when that has no logger.
    HRESULT IterateComponents(const ComponentCallback& callback, const FailureLog& log) const;

    // Copies the example file (the one next to the setup engine) to the target, replacing it.
    HRESULT CopyTo(const wchar_t* target) const;
    void Reset();

    const std::wstring& GetPath() const noexcept { return path_; }

private:
    // No file is in use: before Initialize, after Reset, or when none was found at the path.
    bool NoFile() const noexcept { return path_.empty(); }
    // S_FALSE without a file, S_OK once read, else the logged code.
    HRESULT State(HRESULT notReadCode) const;
    template <typename T>
    HRESULT Answer(const T& field, T* value, HRESULT notReadCode) const;
    HRESULT ReadFlag(const wchar_t* key, bool defaultValue, bool* value) const;
    // An "options" key whose failure and value are both logged.
    HRESULT ReadLoggedFlag(const wchar_t* key, bool defaultValue, bool* value) const;
    HRESULT ReadLoggedText(const wchar_t* key, std::wstring* value) const;
    void LogReadFailure(const wchar_t* key) const;
    void LogOption(const wchar_t* key, const wchar_t* value) const;
    HRESULT ReadComponents(const std::vector<std::wstring>& ids);

    std::wstring path_;
    std::wstring examplePath_;
    bool initialized_ = false;
    bool read_ = false;
    FailureLog log_;
    std::vector<AdditionalComponentSettings> components_;
    bool silent_ = false;
    bool rebootRequested_ = false;
    bool removeShared_ = false;
    bool displayRemoveUserSettings_ = true;
    std::vector<std::wstring> languages_;
    std::wstring installerUILanguage_;
};
