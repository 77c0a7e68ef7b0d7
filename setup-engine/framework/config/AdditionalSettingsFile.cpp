/*
 * Loads an INI settings file into memory and answers later questions from the stored values.
 * Initialize comes first and finds out whether there is a file; Read then loads the general
 * options and one section for each given component Id that has one; the getters and
 * IterateComponents report the result. A missing file is a normal case: Read takes over the
 * caller's own values and the calls return S_FALSE, which still passes a SUCCEEDED test. CopyTo
 * stands apart from this path and needs only Initialize.
 */
#include "config/AdditionalSettingsFile.h"

#include "common/FailureLog.h"
#include "common/NoCase.h"
#include "config/IniHelpers.h"
#include "config/PathHelpers.h"
#include "config/RecordIteration.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"

using namespace framework_errors;

namespace {

constexpr wchar_t kOptions[] = L"options";
constexpr wchar_t kNotRead[] = L"A function was called before the additional settings file has been read.";
// Buffer sizes of the reads, terminator included.
constexpr DWORD kShortValueChars = 100;        // Language, InstallerUILanguage, Reboot
constexpr DWORD kPropertiesValueChars = 1000;  // MSIProperties

}  // namespace

HRESULT AdditionalSettingsFile::Initialize(const wchar_t* path, const wchar_t* examplePath, IStandardLogging* logger) {
    if (!path || !*path) return E_INVALIDARG;
    // Stored before the existence test, because CopyTo needs the example's path even when there is
    // no settings file.
    examplePath_ = examplePath ? examplePath : L"";
    if (!config::PathExists(path)) {
        path_.clear();
        // Without a settings file the logger passed in is not kept.
        log_ = FailureLog{};
        initialized_ = true;
        return S_FALSE;
    }
    path_ = path;
    log_ = FailureLog{logger};
    initialized_ = true;
    return S_OK;
}

// The flag is stored as a number and anything but 0 is true, so a value of 2 reads as true. The
// default goes in as 1 or 0 for the same reason. On failure *value is not changed.
HRESULT AdditionalSettingsFile::ReadFlag(const wchar_t* key, bool defaultValue, bool* value) const {
    int number = 0;
    const HRESULT hr = config::ReadIniInt(path_.c_str(), kOptions, key, defaultValue ? 1 : 0, &number);
    if (SUCCEEDED(hr)) *value = number != 0;
    return hr;
}

void AdditionalSettingsFile::LogReadFailure(const wchar_t* key) const {
    log_.Error(L"Failed to read the %ls key in the options section of AdditionalSettings.ini.", key);
}

void AdditionalSettingsFile::LogOption(const wchar_t* key, const wchar_t* value) const {
    log_.Info(L"The %ls option in AdditionalSettings.ini is %ls.", key, value);
}

// On success this logs the value in effect, which may be the default and not something written in
// the file.
HRESULT AdditionalSettingsFile::ReadLoggedFlag(const wchar_t* key, bool defaultValue, bool* value) const {
    const HRESULT hr = ReadFlag(key, defaultValue, value);
    if (FAILED(hr)) {
        LogReadFailure(key);
        return hr;
    }
    LogOption(key, config::TrueFalse(*value));
    return hr;
}

HRESULT AdditionalSettingsFile::ReadLoggedText(const wchar_t* key, std::wstring* value) const {
    const HRESULT hr = config::ReadIniString(path_.c_str(), kOptions, key, L"", kShortValueChars, value);
    if (FAILED(hr)) {
        LogReadFailure(key);
        return hr;
    }
    LogOption(key, value->c_str());
    return hr;
}

// The caller's silent and removeShared serve as defaults that the file can override. Two of the
// options are looked up only for an uninstall. The order of the reads matters, since the default
// of RemoveShared depends on SilentInstall.
HRESULT AdditionalSettingsFile::Read(const std::vector<std::wstring>& ids, SetupAction setupAction, bool silent,
                                     bool removeShared) {
    if (!initialized_) return E_ADDITIONAL_READ_NOT_INITIALIZED;
    if (ids.empty()) return E_ADDITIONAL_NO_IDS;
    // Dropped before loading starts, so a repeated Read that fails cannot present the earlier
    // results as current. The component list must be emptied as well, because ReadComponents
    // appends to it.
    read_ = false;
    components_.clear();
    languages_.clear();
    installerUILanguage_.clear();
    if (NoFile()) {
        // With no file to consult, the caller's values become the answers and the read counts as
        // done.
        silent_ = silent;
        removeShared_ = removeShared;
        rebootRequested_ = false;
        read_ = true;
        return S_FALSE;
    }

    // Held open until the read is done, so the file cannot go away half-way. A path the profile functions cannot
    // read would give every option its default unseen.
    raii::UniqueFileHandle file{::CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file || !config::IsProfileReadable(path_)) {
        log_.Error(L"Could not open the additional settings file.");
        return E_ADDITIONAL_OPEN_FAILED;
    }

    // The option tells what the file says; a silent run stays silent whatever it says.
    HRESULT hr = ReadLoggedFlag(L"SilentInstall", silent, &silent_);
    if (FAILED(hr)) return hr;
    hr = ReadLoggedFlag(L"RebootRequested", false, &rebootRequested_);
    if (FAILED(hr)) return hr;
    hr = ReadComponents(ids);
    if (FAILED(hr)) return hr;

    // For actions other than uninstall the file has no say here: the caller's value stands and is
    // the one logged.
    removeShared_ = removeShared;
    if (setupAction == SETUP_ACTION_UNINSTALL) {
        // The default is true if any of the three is. With silent false, SilentInstall=1 and
        // removeShared false, a missing RemoveShared key gives true, while RemoveShared=0 gives
        // false whatever the three say.
        hr = ReadFlag(L"RemoveShared", silent || silent_ || removeShared, &removeShared_);
        if (FAILED(hr)) {
            LogReadFailure(L"RemoveShared");
            return hr;
        }
    }
    LogOption(L"RemoveShared", config::TrueFalse(removeShared_));
    if (setupAction == SETUP_ACTION_UNINSTALL) {
        // A missing key counts as true, so only a 0 in the file turns this off.
        hr = ReadFlag(L"ShouldDisplayRemoveUserSettings", true, &displayRemoveUserSettings_);
        if (FAILED(hr)) return hr;
    }

    std::wstring text;
    hr = ReadLoggedText(L"Language", &text);
    if (FAILED(hr)) return hr;
    languages_ = config::SplitLanguageList(text);
    hr = ReadLoggedText(L"InstallerUILanguage", &text);
    if (FAILED(hr)) return hr;
    // Stored in lower case, so callers should compare it with lower-case names; the log line
    // already written shows the text as it was read.
    installerUILanguage_ = NoCase::ToLower(text);

    // Set last: an earlier error return leaves it false, even though some options have been stored
    // by then.
    read_ = true;
    return S_OK;
}

// Adds one record for each Id that has a section of that name, in the order of the list; an Id
// listed twice gives two records. An error ends the loop and leaves the earlier records in
// components_, but IterateComponents does not hand them out because read_ is still false.
HRESULT AdditionalSettingsFile::ReadComponents(const std::vector<std::wstring>& ids) {
    const wchar_t* file = path_.c_str();
    for (const auto& id : ids) {
        // An empty Id fails the whole read, whereas an Id without a section is merely passed over.
        if (id.empty()) return E_INVALIDARG;
        if (!config::IniSectionExists(file, id.c_str())) continue;

        AdditionalComponentSettings component;
        component.SetComponentId(id);
        std::wstring reboot;
        HRESULT hr = config::ReadIniString(file, id.c_str(), L"Reboot", L"", kShortValueChars, &reboot);
        if (FAILED(hr))
            return log_.Failed(hr,
                               L"Failed to read the Reboot key in the Additional Settings File Component Section, %ls.",
                               id.c_str());
        component.SetRebootType(config::ParseRebootType(reboot));  // an unknown name means no reboot type

        // Defaults to requested, so a section that gives only a Reboot value does not deselect its
        // component.
        int requested = 1;
        hr = config::ReadIniInt(file, id.c_str(), L"ComponentRequested", 1, &requested);
        if (FAILED(hr)) return hr;
        component.SetComponentRequested(requested != 0);

        std::wstring properties;
        hr = config::ReadIniString(file, id.c_str(), L"MSIProperties", L"", kPropertiesValueChars, &properties);
        if (FAILED(hr)) return hr;
        if (!properties.empty()) {
            // The pairs go into the local component, which joins the list only at the end of the
            // loop body, so a parse error leaves no half-filled record behind.
            hr = config::ParseMSIProperties(properties, [&](const std::wstring& name, const std::wstring& value) {
                component.AddMSIProperty(name, value);
            });
            if (FAILED(hr)) return hr;
        }

        // The cast gives the %i in this variadic call a plain int whatever type the enum is based
        // on. The properties appear as read, not as parsed.
        log_.Info(
            L"The following settings were defined for the component %ls in the Additional Settings File\n"
            L"    Component Requested: %ls\n    Reboot Type: %i\n    MSI Properties: %ls",
            id.c_str(), config::TrueFalse(component.IsComponentRequested()),
            static_cast<int>(component.GetRebootType()), properties.c_str());
        components_.push_back(component);
    }
    return S_OK;
}

// The caller supplies the not-read code, so each getter fails with a code of its own while the log
// text is the same for all.
HRESULT AdditionalSettingsFile::State(HRESULT notReadCode) const {
    if (NoFile()) return S_FALSE;
    if (read_) return S_OK;
    return log_.Failed(notReadCode, L"%ls", kNotRead);
}

// The field is copied before the state is checked, so *value is overwritten even when a not-read
// code comes back. Callers must look at the result before using the value; with S_FALSE it is
// usable.
template <typename T>
HRESULT AdditionalSettingsFile::Answer(const T& field, T* value, HRESULT notReadCode) const {
    if (!value) return E_INVALIDARG;
    *value = field;
    return State(notReadCode);
}

HRESULT AdditionalSettingsFile::IsSilentInstall(bool* value) const {
    return Answer(silent_, value, E_ADDITIONAL_SILENT_NOT_READ);
}
HRESULT AdditionalSettingsFile::IsRebootRequested(bool* value) const {
    return Answer(rebootRequested_, value, E_ADDITIONAL_REBOOT_REQUESTED_NOT_READ);
}
HRESULT AdditionalSettingsFile::IsRemoveShared(bool* value) const {
    return Answer(removeShared_, value, E_ADDITIONAL_REMOVE_SHARED_NOT_READ);
}
HRESULT AdditionalSettingsFile::ShouldDisplayRemoveUserSettings(bool* value) const {
    return Answer(displayRemoveUserSettings_, value, E_ADDITIONAL_DISPLAY_REMOVE_USER_SETTINGS_NOT_READ);
}
HRESULT AdditionalSettingsFile::GetLanguages(std::vector<std::wstring>* value) const {
    return Answer(languages_, value, E_ADDITIONAL_LANGUAGES_NOT_READ);
}
HRESULT AdditionalSettingsFile::GetInstallerUILanguage(std::wstring* value) const {
    return Answer(installerUILanguage_, value, E_ADDITIONAL_INSTALLER_UI_LANGUAGE_NOT_READ);
}

// Without a file the callback is not run at all, and S_FALSE is returned even if the callback is
// empty.
HRESULT AdditionalSettingsFile::IterateComponents(const ComponentCallback& callback, const FailureLog& log) const {
    if (NoFile()) return S_FALSE;
    // The caller's log is preferred when it tests true; otherwise the one from Initialize is used.
    const FailureLog& used = log ? log : log_;
    if (!read_) return used.Failed(E_ADDITIONAL_COMPONENTS_NOT_READ, L"%ls", kNotRead);
    if (!callback) return E_INVALIDARG;
    return config::IterateRecords(components_, callback, used, L"Continuing IterateComponents on Success Code.",
                                  L"Stopping IterateComponents on Error Code.");
}

HRESULT AdditionalSettingsFile::CopyTo(const wchar_t* target) const {
    if (!initialized_)
        return log_.Failed(E_ADDITIONAL_COPY_NOT_INITIALIZED,
                           L"A function was called before the additional settings file object was initialized.");
    if (!target || !*target) return E_INVALIDARG;
    // FALSE lets CopyFileW overwrite an existing target.
    if (!::CopyFileW(examplePath_.c_str(), target, FALSE)) {
        // Fetched at once, because a later system call, such as one made while logging, could
        // replace it. The number goes only into the log; the caller gets a fixed code.
        const DWORD error = ::GetLastError();
        return log_.Failed(
            setup_errors::E_EXAMPLE_SETTINGS_COPY_FAILED,
            L"Failed to copy example additionalsettings file to extracted additionalsettings file. Error: %ld",
            static_cast<long>(error));
    }
    return S_OK;
}

// After this, Initialize must be called again before Read or CopyTo will work.
// displayRemoveUserSettings_ goes back to true, unlike the other flags, to match the default Read
// uses for it.
void AdditionalSettingsFile::Reset() {
    path_.clear();
    examplePath_.clear();
    initialized_ = false;
    read_ = false;
    log_ = FailureLog{};
    components_.clear();
    silent_ = false;
    rebootRequested_ = false;
    removeShared_ = false;
    displayRemoveUserSettings_ = true;
    languages_.clear();
    installerUILanguage_.clear();
}
