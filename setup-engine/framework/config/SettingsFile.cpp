/*
 * Reads an INI settings file into one settings record and answers queries from it. Initialize
 * checks the file and opens it; then ReadBySetupType or ReadBySetupAction reads the configuration
 * section, a setup-type section and the component sections which that one lists, and sets read_
 * last. Once past their first checks, both reads drop the old settings, and the getters refuse
 * until a read has succeeded. Missing or invalid content goes through Reject, which logs it and
 * makes a user-facing error current; the calling levels then add log lines of their own.
 */
#include "config/SettingsFile.h"

#include <io.h>
#include "IStandardError.h"
#include "common/FailureLog.h"
#include "common/Format.h"
#include "common/NoCase.h"
#include "config/ConfigErrorReport.h"
#include "config/IniHelpers.h"
#include "config/PathHelpers.h"
#include "config/RecordIteration.h"
#include "config/SetupTypeName.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"

using namespace framework_errors;

namespace {

constexpr wchar_t kConfigurationSection[] = L"configuration";
constexpr wchar_t kNotInitialized[] = L"A function was called before the Settings File Object was initialized.";
constexpr wchar_t kNotRead[] = L"A function was called before the settings file has been read.";
constexpr wchar_t kMissingSectionWhat[] = L"Settings File missing section";
constexpr wchar_t kMissingKeyWhat[] = L"Settings File missing key";
constexpr wchar_t kInvalidValueWhat[] = L"Settings File invalid value";

// Buffer sizes of the reads, terminator included.
constexpr DWORD kShortValueChars = 100;  // ReqPlatform, ComponentId, Reboot
// ReadIniString keeps at most 1999 characters of such a value, cuts off the rest and still returns
// S_OK.
constexpr DWORD kListValueChars = 2000;  // Components, MSIProperties
// Enough for "yes" and "no": a longer value is cut to nine characters, matches neither word and is
// rejected as invalid.
constexpr DWORD kRemoveSharedChars = 10;

// A key without which a section is unusable: the section must hold lines and the key must have a value.
struct RequiredKey {
    const wchar_t* key;
    DWORD maxChars;
    // Two codes keep the two misses apart: this one is for a section without lines, emptyCode for
    // a section whose key is absent or has no value.
    HRESULT sectionMissingCode;
    const wchar_t* sectionMissing;  // each sentence takes the section's name
    const wchar_t* readFailed;
    bool readFailedWithCode;  // else written at the error level without the HRESULT
    HRESULT emptyCode;
    const wchar_t* empty;
};

constexpr RequiredKey kComponentList{L"Components",
                                     kListValueChars,
                                     E_SETUP_TYPE_SECTION_MISSING,
                                     L"The Setup Type Section, %ls, does not exist.",
                                     L"Failed to read component list string setting. Setup Type Section: %ls",
                                     true,
                                     E_COMPONENT_LIST_MISSING,
                                     L"The Setup Type Section, %ls, does not specify a component list."};

constexpr RequiredKey kComponentId{L"ComponentId",
                                   kShortValueChars,
                                   E_COMPONENT_SECTION_MISSING,
                                   L"The Component Section, %ls, does not exist.",
                                   L"Failed to read component Id in the Settings File Component Section, %ls.",
                                   false,
                                   E_COMPONENT_ID_MISSING,
                                   L"The Component Section, %ls, does not specify the required component Id key."};

// Logs the sentence with the code, makes an error of the type current (replacing any) and returns the code.
HRESULT Reject(const FailureLog& log, HRESULT code, StandardErrorType type, const wchar_t* param1,
               const wchar_t* param2, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const std::wstring text = fmt::VFormat(format, args);
    va_end(args);
    // The finished text goes through "%ls" because it may hold values from the file, whose percent
    // signs must not be taken for format specifiers.
    log.Failed(code, L"%ls", text.c_str());
    // Any type other than the two missing ones gets the invalid-value wording, so a further type
    // passed to Reject would need a branch here.
    const wchar_t* what = type == ERROR_TYPE_SETTINGS_SECTION_MISSING ? kMissingSectionWhat
                          : type == ERROR_TYPE_SETTINGS_KEY_MISSING   ? kMissingKeyWhat
                                                                      : kInvalidValueWhat;
    // Returns nothing, so trouble in making the error object cannot replace the code that the
    // caller gets.
    config::ReportCurrentError(log, what, type, code, param1, param2);
    return code;
}

// A read failure of a key: logged with the HRESULT, or at the error level without it.
HRESULT ReadFailed(const FailureLog& log, HRESULT hr, bool withCode, const wchar_t* format, const wchar_t* section) {
    // The section is the only argument, so a format passed in must hold exactly one %ls.
    if (withCode) return log.Failed(hr, format, section);
    log.Error(format, section);
    return hr;
}

// The section must hold lines and the key must have a value; each miss is rejected with its own code and error.
HRESULT ReadRequiredKey(const FailureLog& log, const std::wstring& file, const std::wstring& section,
                        const RequiredKey& required, std::wstring* value) {
    const wchar_t* name = section.c_str();
    // Tested before the read, because reading from a missing section would just yield the default
    // and look like a missing key.
    if (!config::IniSectionExists(file.c_str(), name))
        return Reject(log, required.sectionMissingCode, ERROR_TYPE_SETTINGS_SECTION_MISSING, name, nullptr,
                      required.sectionMissing, name);
    const HRESULT hr = config::ReadIniString(file.c_str(), name, required.key, L"", required.maxChars, value);
    if (FAILED(hr)) return ReadFailed(log, hr, required.readFailedWithCode, required.readFailed, name);
    // The read has an empty default, so an absent key and a key without a value arrive here alike.
    // The error's parameters are the key and then the section, whereas a missing section passes
    // only its name.
    if (value->empty())
        return Reject(log, required.emptyCode, ERROR_TYPE_SETTINGS_KEY_MISSING, required.key, name, required.empty,
                      name);
    return S_OK;
}

// The section of a setup action: "default", "repair", "uninstall"; none for the others.
const wchar_t* SectionOfAction(SetupAction action) {
    switch (action) {
        case SETUP_ACTION_INSTALL:
            return L"default";
        case SETUP_ACTION_REPAIR:
            return L"repair";
        case SETUP_ACTION_UNINSTALL:
            return L"uninstall";
        // Null is an answer and not a failure: ReadBySetupAction then skips the setup-type section
        // and still succeeds.
        default:
            return nullptr;
    }
}

}  // namespace

HRESULT SettingsFile::Initialize(const wchar_t* path, IStandardLogging* logger) {
    if (!path || !logger) return E_INVALIDARG;
    // Serves the checks below. path_ and log_ are set only once the file is accepted, so a refused
    // call leaves the object as it was.
    const FailureLog log{logger};
    if (!*path) return log.Failed(E_SETTINGS_FILE_NOT_ACCESSIBLE, L"The Settings File path has a length of 0");
    // A folder, a device or a path the profile functions cannot open is no settings file: reading it would only
    // report its sections missing.
    if (!config::IsExistingFile(path) || !config::IsProfileReadable(path)) {
        // Mode 0 tests for existence alone and gives 0 for a folder, too. As the path has already
        // been refused, 0 becomes -1 so that the log does not show a successful access beside the
        // failure.
        int access = ::_waccess(path, 0);
        if (access == 0) access = -1;
        return log.Failed(E_SETTINGS_FILE_NOT_ACCESSIBLE,
                          L"Settings File could not be accessed. File: %ls, AccessResult: %d", path, access);
    }
    path_ = path;
    log_ = log;
    // Without FILE_SHARE_DELETE, the open handle keeps the file from being deleted or renamed,
    // while others may still write to it. Failing to get the handle is logged but does not fail
    // the call, since the reads go by path and not through this handle.
    lock_.reset(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!lock_) log_.Error(L"Failed to lock settings file.");
    initialized_ = true;
    return S_OK;
}

void SettingsFile::Uninitialize() {
    initialized_ = false;
    read_ = false;
    lock_.reset();
    log_ = FailureLog{};
    path_.clear();
    requiredPlatform_ = REQUIRED_PLATFORM_INVALID;
    ClearSettings();
}

// Leaves requiredPlatform_ alone, as it lies outside settings_: ReadConfiguration gives it a value
// during a read, and Uninitialize resets it.
void SettingsFile::ClearSettings() { settings_ = SetupTypeSettings{}; }

HRESULT SettingsFile::ReadBySetupType(const wchar_t* setupType, bool silent) {
    if (!setupType) return E_INVALIDARG;
    if (!initialized_) return log_.Failed(E_SETTINGS_READ_BY_TYPE_NOT_INITIALIZED, L"%ls", kNotInitialized);
    read_ = false;
    ClearSettings();

    const std::wstring section = SectionToRead(setupType, silent);
    HRESULT hr = ReadConfiguration();
    // A file without a configuration section gives S_FALSE, which passes this test.
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to read configuration settings");
    hr = ReadSetupTypeSection(section);
    if (FAILED(hr))
        return log_.Failed(
            hr, L"Failed to read setup type settings from settings file. Setup Type: %ls, Setup Type Section: %ls",
            setupType, section.c_str());

    // Action and silence come from the name of the section that was read, not from the arguments.
    // If silent was asked for but the plain section had to be used, it is the plain name that is
    // parsed.
    const SetupTypeName parsed = ParseSetupTypeName(section);
    settings_.silent = parsed.silent;
    settings_.setupAction = parsed.action;
    read_ = true;
    return S_OK;
}

HRESULT SettingsFile::ReadBySetupAction(SetupAction setupAction, bool silent) {
    if (!initialized_) return log_.Failed(E_SETTINGS_READ_BY_ACTION_NOT_INITIALIZED, L"%ls", kNotInitialized);
    read_ = false;
    ClearSettings();

    HRESULT hr = ReadConfiguration();
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to read configuration settings");

    // Values outside 1 to 9 fail the call, while those inside without a section succeed further
    // down. ReadConfiguration has already run, so an invalid ReqPlatform is reported ahead of an
    // unsupported action.
    if (setupAction < 1 || setupAction > 9) {
        log_.Failed(E_SETUP_ACTION_UNSUPPORTED,
                    L"Unsupported setup action specified when determining setup type section for settings file. Setup "
                    L"Action: %d",
                    setupAction);
        return log_.Failed(
            E_SETUP_ACTION_UNSUPPORTED,
            L"Failed to determine setup type section while reading settings file. SetupAction: %d, IsSilent: %ls",
            setupAction, config::TrueFalse(silent));
    }
    const wchar_t* plain = SectionOfAction(setupAction);
    // The two failures logged in this branch do not end the call: it goes on to set read_ and
    // returns S_OK, with no components in the settings.
    if (!plain) {
        // Layout, cache, help and the extractions take nothing from a setup-type section.
        log_.Failed(E_SETUP_ACTION_HAS_NO_SECTION,
                    L"Setup Action is not supported in the settings file. Setup Action: %d", setupAction);
        log_.Failed(E_SETUP_ACTION_HAS_NO_SECTION,
                    L"Unsupported setup action while reading settings file. Skip reading settings file. SetupAction: "
                    L"%d, IsSilent: %ls",
                    setupAction, config::TrueFalse(silent));
    } else {
        const std::wstring section = SectionToRead(plain, silent);
        hr = ReadSetupTypeSection(section);
        if (FAILED(hr)) return log_.Failed(hr, L"Failed to read setup type settings. Section: %ls", section.c_str());
    }
    // Stored as asked for, not as found: silent stays true even when SectionToRead fell back to
    // the plain section.
    settings_.setupAction = setupAction;
    settings_.silent = silent;
    read_ = true;
    return S_OK;
}

std::wstring SettingsFile::SectionToRead(const std::wstring& section, bool silent) const {
    if (!silent) return section;
    std::wstring variant = SilentVariantOf(section);
    // A silent variant without a single line counts as missing. Whether the plain section exists
    // is not tested here; ReadRequiredKey reports that later.
    return config::IniSectionExists(path_.c_str(), variant.c_str()) ? variant : section;
}

HRESULT SettingsFile::ReadConfiguration() {
    if (!config::IniSectionExists(path_.c_str(), kConfigurationSection)) {
        // No section and no ReqPlatform value both mean any platform. Only this path returns
        // S_FALSE, and the callers treat the two alike because they test with FAILED.
        requiredPlatform_ = REQUIRED_PLATFORM_ANY;
        return S_FALSE;
    }
    std::wstring value;
    HRESULT hr =
        config::ReadIniString(path_.c_str(), kConfigurationSection, L"ReqPlatform", L"", kShortValueChars, &value);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to read required platform from configuration section of the settings file");
    if (value.empty()) {
        requiredPlatform_ = REQUIRED_PLATFORM_ANY;
    } else if (NoCase::Equals(value, L"x86")) {
        requiredPlatform_ = REQUIRED_PLATFORM_X86;
    } else if (NoCase::Equals(value, L"x64")) {
        requiredPlatform_ = REQUIRED_PLATFORM_X64;
    } else {
        // Replaces a platform kept from an earlier read before the value is rejected.
        requiredPlatform_ = REQUIRED_PLATFORM_INVALID;
        return Reject(log_, E_REQUIRED_PLATFORM_INVALID, ERROR_TYPE_SETTINGS_VALUE_INVALID, L"ReqPlatform",
                      kConfigurationSection,
                      L"Invalid required platform specified in the Configuration section of the settings file.");
    }
    return S_OK;
}

HRESULT SettingsFile::ReadSetupTypeSection(const std::wstring& section) {
    const wchar_t* name = section.c_str();
    std::wstring list;
    HRESULT hr = ReadRequiredKey(log_, path_, section, kComponentList, &list);
    if (FAILED(hr)) return hr;

    // Each entry names another section of the same file and is not itself the component's Id,
    // which comes from that section's ComponentId key. A name listed twice is read and added
    // twice.
    for (const auto& component : config::SplitSkippingEmpty(list, L'|')) {
        // A new record for each pass, so the MSI properties added for one component do not carry
        // over to the next.
        StandardComponentSettings settings;
        hr = ReadComponentSection(component, &settings);
        if (FAILED(hr)) {
            log_.Failed(hr, L"Failed to read component settings. Component: %ls", component.c_str());
        } else {
            try {
                settings_.components.push_back(settings);
            } catch (...) {
                // Kept below the barrier: a copy that cannot be made is reported with its own code.
                hr = log_.Failed(E_COMPONENT_SETTINGS_COPY, L"Failed to add component's settings. Component: %ls",
                                 component.c_str());
            }
        }
        // A failed read and a failed copy meet here, and the first of either ends the list. With
        // A|B|C and a faulty B, A is already in settings_ and C is not read; read_ stays false, so
        // A is not handed out.
        if (FAILED(hr))
            return log_.Failed(hr, L"Failed to read components settings from component list. Setup Type Section: %ls",
                               name);
    }

    std::wstring removeShared;
    // The default serves only an absent key: a key that is present without a value reads as empty
    // text and is rejected below.
    hr = config::ReadIniString(path_.c_str(), name, L"RemoveShared", L"no", kRemoveSharedChars, &removeShared);
    if (FAILED(hr))
        return ReadFailed(log_, hr, false, L"Failed to read removeShared key in the Setup Type Section, %ls", name);
    if (NoCase::Equals(removeShared, L"yes")) {
        settings_.removeShared = true;
    } else if (NoCase::Equals(removeShared, L"no")) {
        settings_.removeShared = false;
    } else {
        return Reject(log_, E_REMOVE_SHARED_INVALID, ERROR_TYPE_SETTINGS_VALUE_INVALID, L"RemoveShared", name,
                      L"The Setup Type Section, %ls, has an invalid remove shared key. RemoveSharedValue: %ls", name,
                      removeShared.c_str());
    }
    return S_OK;
}

// On failure the component may be partly filled; the caller adds it to the settings only after
// success.
HRESULT SettingsFile::ReadComponentSection(const std::wstring& section, StandardComponentSettings* component) {
    const wchar_t* name = section.c_str();
    std::wstring id;
    HRESULT hr = ReadRequiredKey(log_, path_, section, kComponentId, &id);
    if (FAILED(hr)) return hr;
    component->SetComponentId(id);

    std::wstring reboot;
    // An absent Reboot key means "defer". One that is present but empty parses to
    // REBOOT_TYPE_INVALID and is rejected.
    hr = config::ReadIniString(path_.c_str(), name, L"Reboot", L"defer", kShortValueChars, &reboot);
    if (FAILED(hr))
        return ReadFailed(log_, hr, false,
                          L"Failed to read the Reboot key in the Settings File Component Section, %ls.", name);
    const RebootType rebootType = config::ParseRebootType(reboot);
    if (rebootType == REBOOT_TYPE_INVALID)
        return Reject(log_, E_REBOOT_INVALID, ERROR_TYPE_SETTINGS_VALUE_INVALID, L"Reboot", name,
                      L"The Component Section, %ls, has an invalid Reboot Key.", name);
    component->SetRebootType(rebootType);

    std::wstring properties;
    hr = config::ReadIniString(path_.c_str(), name, L"MSIProperties", L"", kListValueChars, &properties);
    if (FAILED(hr))
        return log_.Failed(hr, L"Failed to read MSI Properties string from settings file. Component Section: %ls",
                           name);
    // Pairs are added while the text is being parsed: "A=1|B" adds A and then fails at B. An empty
    // text adds nothing and returns S_FALSE, which counts as success.
    hr = config::ParseMSIProperties(properties, [&](const std::wstring& property, const std::wstring& value) {
        component->AddMSIProperty(property, value);
    });
    if (FAILED(hr)) {
        constexpr wchar_t kParseFailed[] =
            L"Failed to parse and add MSI Properties from settings file. Component Section: %ls, MSIProperties: %ls";
        // Only malformed text, a mistake in the file's content, becomes a user-facing error.
        // Another failure code would just be logged, with the same sentence.
        if (hr != E_MSI_PROPERTIES_INVALID) return log_.Failed(hr, kParseFailed, name, properties.c_str());
        return Reject(log_, hr, ERROR_TYPE_SETTINGS_VALUE_INVALID, L"MSIProperties", name, kParseFailed, name,
                      properties.c_str());
    }
    return S_OK;
}

HRESULT SettingsFile::NotRead(HRESULT code) const { return log_.Failed(code, L"%ls", kNotRead); }

// A null pointer is refused before read_ is looked at, and without a log line. On failure the
// caller's value stays untouched. The template's body is in this file, so new callers belong here
// too.
template <typename T>
HRESULT SettingsFile::Answer(const T& field, T* value, HRESULT notReadCode) const {
    if (!value) return E_INVALIDARG;
    if (!read_) return NotRead(notReadCode);
    *value = field;
    return S_OK;
}

HRESULT SettingsFile::IsSilent(bool* value) const {
    return Answer(settings_.silent, value, E_SETTINGS_IS_SILENT_NOT_READ);
}
HRESULT SettingsFile::GetSetupAction(SetupAction* value) const {
    return Answer(settings_.setupAction, value, E_SETTINGS_SETUP_ACTION_NOT_READ);
}
HRESULT SettingsFile::GetRequiredPlatform(RequiredPlatform* value) const {
    // Guarded by read_ like the settings, so the platform is not given out when ReadConfiguration
    // succeeded but a later section failed.
    return Answer(requiredPlatform_, value, E_SETTINGS_PLATFORM_NOT_READ);
}
HRESULT SettingsFile::GetRemoveShared(bool* value) const {
    return Answer(settings_.removeShared, value, E_SETTINGS_REMOVE_SHARED_NOT_READ);
}

HRESULT SettingsFile::IterateComponents(const ComponentCallback& callback, const FailureLog& log) const {
    // Tested before the callback, the reverse of the order in Answer: an empty callback passed
    // before a read gets the not-read code.
    if (!read_) return NotRead(E_SETTINGS_COMPONENTS_NOT_READ);
    if (!callback) return E_INVALIDARG;
    return config::IterateRecords(settings_.components, callback, log, L"Continuing IterateComponents on Success Code.",
                                  L"Stopping IterateComponents on Error Code.");
}

HRESULT SettingsFile::CopyTo(const wchar_t* target) const {
    // Only Initialize is needed, not a read: the file at path_ is copied as it is on disk,
    // whatever settings_ holds.
    if (!initialized_) return log_.Failed(E_SETTINGS_COPY_NOT_INITIALIZED, L"%ls", kNotInitialized);
    if (!target || !*target) return E_INVALIDARG;
    // FALSE lets CopyFileW overwrite a target that already exists.
    if (!::CopyFileW(path_.c_str(), target, FALSE)) {
        // Fetched before anything else runs, since a later call such as the logging could change
        // the thread's last error.
        const DWORD error = ::GetLastError();
        return log_.Failed(E_SETTINGS_COPY_FAILED,
                           L"Failed to copy settings file to extracted settings file. Error: %ld",
                           static_cast<long>(error));
    }
    return S_OK;
}
