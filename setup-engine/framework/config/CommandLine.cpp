/*
 * Turns the engine's command record and the custom options inside it into flags and values that
 * the rest of setup can query. Initialize takes a private copy of the record, Parse fills the
 * results from it in two passes, and the accessors copy single results out through Answer. An
 * accessor gives its value only after a successful Parse; until then it returns a failure code of
 * its own. Both Initialize and Uninitialize discard earlier results, so Parse has to follow every
 * new Initialize.
 */
#include "config/CommandLine.h"

#include <shellapi.h>
#include <shlwapi.h>
#include <new>
#include "common/FailureLog.h"
#include "common/Format.h"
#include "common/NoCase.h"
#include "config/ConfigErrorReport.h"
#include "config/PathHelpers.h"
#include "config/TextHelpers.h"
#include "IStandardError.h"
#include "errors/FrameworkErrors.h"

using namespace framework_errors;

namespace {

// Answer puts this in front of the accessor's name, so the log line ends like "parsed. IsHelp
// failed."
constexpr wchar_t kNotReady[] =
    L"A function was called before the command line object was fully initialized and parsed.";
// These three texts go into the reported error object; the sentence written to the log is passed
// separately.
constexpr wchar_t kMissingWhat[] = L"Command Line Argument missing parameter";
constexpr wchar_t kAccessWhat[] = L"Command Line Argument file parameter access error";
constexpr wchar_t kInvalidWhat[] = L"Command Line Argument invalid parameter";

// An empty argument is fine here: its first character is the terminator, so the answer is false. A
// value cannot start with either character, since it would be taken for the next option.
bool IsOptionText(const wchar_t* text) { return text[0] == L'/' || text[0] == L'-'; }

}  // namespace

// Starts from a clean state, so it can be called again with another record. On failure the object
// stays uninitialized but keeps the logger, so a later Parse or accessor call can still log its
// failure.
HRESULT CommandLine::Initialize(const BOOTSTRAPPER_COMMAND* command, IStandardLogging* logger) {
    Uninitialize();
    // Set after Uninitialize, which resets the log as well.
    log_ = FailureLog{logger};
    if (!command) return log_.Failed(E_COMMAND_ALLOCATION, L"Failed to allocate command object");

    // This copies the pointers only; until the end of the method the record's two strings are
    // still the engine's.
    command_ = *command;
    // Null and empty both end up as an empty string, so these flags keep the difference.
    hasCommandLine_ = command->wzCommandLine != nullptr;
    hasLayoutDirectory_ = command->wzLayoutDirectory != nullptr;
    try {
        commandLine_ = hasCommandLine_ ? command->wzCommandLine : L"";
        layoutDirectory_ = hasLayoutDirectory_ ? command->wzLayoutDirectory : L"";
    } catch (const std::bad_alloc&) {
        // Kept below the barrier: a copy that cannot be made is reported with this code, which callers know.
        Uninitialize();
        // Uninitialize has just dropped the logger, and the failure line below needs it.
        log_ = FailureLog{logger};
        return log_.Failed(E_COMMAND_ALLOCATION, L"Failed to allocate command object");
    }
    // The copy points at its own strings, never at the engine's.
    command_.wzCommandLine = hasCommandLine_ ? commandLine_.data() : nullptr;
    // These pointers stay good only while the two strings are unchanged, so neither may be
    // modified as long as the record is in use.
    command_.wzLayoutDirectory = hasLayoutDirectory_ ? layoutDirectory_.data() : nullptr;
    hasCommand_ = true;
    initialized_ = true;
    return S_OK;
}

void CommandLine::Uninitialize() {
    parsed_ = false;
    initialized_ = false;
    hasCommand_ = false;
    // The record goes before the strings it points into, so it never holds a pointer to cleared
    // text.
    command_ = BOOTSTRAPPER_COMMAND{};
    commandLine_.clear();
    layoutDirectory_.clear();
    hasCommandLine_ = false;
    hasLayoutDirectory_ = false;
    ClearValues();
    log_ = FailureLog{};
}

// Drops the results of a parse but keeps the copied record, so that Parse can run again on the
// same input. The languages depend on this: they are appended, and a second parse would otherwise
// list each of them twice.
void CommandLine::ClearValues() {
    flags_ = Flags{};
    resumeType_ = BOOTSTRAPPER_RESUME_TYPE_NONE;
    extractSettingsFile_.clear();
    extractAdditionalSettingsFile_.clear();
    replaceSettingsFile_.clear();
    additionalSettingsFile_.clear();
    setupType_.clear();
    installerUILanguage_.clear();
    componentRequested_.clear();
    setupLanguages_.clear();
}

// Runs both passes over the copied record. A command line without custom options makes the second
// pass return S_FALSE, which is not a failure, so the result here is still S_OK. After a failure
// the fields may be partly filled, but the accessors refuse to answer because parsed_ stays false.
HRESULT CommandLine::Parse() {
    if (!initialized_) {
        log_.Error(L"Command Line object not initialized. Parse failed.");
        return E_COMMAND_LINE_NOT_INITIALIZED;
    }
    // Reset before any work, so a failed second parse cannot leave the accessors answering from
    // the first one.
    parsed_ = false;
    ClearValues();
    HRESULT hr = ParseBurnArguments();
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to parse burn supported arguments");
    hr = ParseCustomArguments();
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to parse custom arguments");
    parsed_ = true;
    return S_OK;
}

HRESULT CommandLine::ParseBurnArguments() {
    if (!hasCommand_) return E_COMMAND_NULL;
    resumeType_ = command_.resumeType;
    // Every display other than full counts as silent, so a passive run with only a progress window
    // is silent too.
    flags_.silent = command_.display != BOOTSTRAPPER_DISPLAY_FULL;
    // The record carries one action, so at most one of these flags is set. An action without a
    // case, such as a plain install, leaves them all false.
    switch (command_.action) {
        case BOOTSTRAPPER_ACTION_HELP:
            flags_.help = true;
            break;
        case BOOTSTRAPPER_ACTION_LAYOUT:
            flags_.layout = true;
            // A layout needs a target folder; a null and an empty one are refused alike, and Parse
            // then fails before it looks at the custom options.
            if (!hasLayoutDirectory_ || layoutDirectory_.empty()) {
                log_.Failed(E_LAYOUT_DIRECTORY_MISSING, L"Layout Directory is null");
                config::ReportCurrentError(log_, kMissingWhat, ERROR_TYPE_OPTION_VALUE_MISSING,
                                           E_LAYOUT_DIRECTORY_MISSING, L"Layout");
                return E_LAYOUT_DIRECTORY_MISSING;
            }
            break;
        case BOOTSTRAPPER_ACTION_UNINSTALL:
            flags_.uninstall = true;
            break;
        case BOOTSTRAPPER_ACTION_CACHE:
            flags_.cache = true;
            break;
        case BOOTSTRAPPER_ACTION_MODIFY:
            flags_.modify = true;
            break;
        case BOOTSTRAPPER_ACTION_REPAIR:
            flags_.repair = true;
            break;
        default:
            break;
    }
    return S_OK;
}

// The running result is both input and output: the first error is stored there and silences the
// later ones. That holds for an error without a sentence too. With "/AdditionalSettings /Type" the
// first missing value is recorded quietly, and the missing Type value is then not reported at all.
void CommandLine::ReportOptionError(HRESULT* running, HRESULT code, const wchar_t* sentence, StandardErrorType type,
                                    const wchar_t* what, const std::wstring& option, const wchar_t* path) {
    if (FAILED(*running)) return;  // only the first error is reported
    *running = code;
    if (!sentence) return;  // recorded as the result only
    log_.Failed(code, L"%ls", sentence);
    config::ReportCurrentError(log_, what, type, code, option.c_str(), path);
}

// Accepts the value only if it names an existing file. A bare file name is first joined to the
// current directory: "my.ini" in C:\work becomes C:\work\my.ini. A value with a folder or drive
// part is used as given.
void CommandLine::AcceptReplaceSettings(HRESULT* running, const std::wstring& option, const std::wstring& value) {
    std::wstring path = value;
    bool usable = true;
    if (::PathIsFileSpecW(value.c_str())) {
        log_.Info(L"Append replace settings file to the current directory so that a full path is used.");
        wchar_t folder[MAX_PATH] = L"";
        const DWORD length = ::GetCurrentDirectoryW(MAX_PATH, folder);
        // On success the call returns the length without the terminator, which is below MAX_PATH.
        // A larger number is the buffer size it would have needed.
        if (length == 0 || length >= MAX_PATH) {
            // A longer folder is not written at all: never join to what the buffer happens to hold.
            const DWORD error = length == 0 ? ::GetLastError() : ERROR_INSUFFICIENT_BUFFER;
            // An error of 0 would convert to S_OK and log a failure with a success code, hence the
            // substitute.
            log_.Failed(HRESULT_FROM_WIN32(error ? error : ERROR_INSUFFICIENT_BUFFER), L"GetCurrentDirectory failed.");
            usable = false;
        } else if (!::PathAppendW(folder, value.c_str())) {
            // PathAppend fails when the joined path does not fit into MAX_PATH characters.
            log_.Error(L"PathAppend failed.");
            usable = false;
        } else {
            path = folder;
        }
    }
    // When the join failed, path still holds the bare name, and usable keeps it from being looked
    // up. All failures above end in the one report below.
    if (usable && config::IsExistingFile(path)) {
        replaceSettingsFile_ = path;
        return;
    }
    ReportOptionError(running, E_REPLACE_SETTINGS_ACCESS, L"The replace settings file could not be accessed",
                      ERROR_TYPE_REPLACE_SETTINGS_ACCESS, kAccessWhat, option, path.c_str());
}

// Takes a language list of at least three characters, so "EN" is refused while "ENU" goes on to
// the splitter.
void CommandLine::AcceptLanguage(HRESULT* running, const std::wstring& option, const std::wstring& value) {
    // Checked only while no error is recorded; after one, the value is taken as it is.
    if (SUCCEEDED(*running) && value.size() < 3) {
        ReportOptionError(running, E_LANGUAGE_INVALID, L"Language parameter invalid",
                          ERROR_TYPE_LANGUAGE_OPTION_INVALID, kInvalidWhat, option);
        return;
    }
    // Appended, so a second /Language adds to the first, whereas a repeated option with a stored
    // value keeps the last one.
    for (auto& item : config::SplitLanguageList(value)) setupLanguages_.push_back(std::move(item));
}

// Expects exactly one three-character code and stores it in lower case: "ENU" becomes "enu". After
// an earlier error the length is not checked, but Parse fails in that case anyway.
void CommandLine::AcceptInstallerUILanguage(HRESULT* running, const std::wstring& option, const std::wstring& value) {
    if (SUCCEEDED(*running) && value.size() != 3) {
        ReportOptionError(running, E_INSTALLER_UI_LANGUAGE_INVALID, L"InstallerUILanguage parameter invalid",
                          ERROR_TYPE_LANGUAGE_OPTION_INVALID, kInvalidWhat, option);
        return;
    }
    installerUILanguage_ = NoCase::ToLower(value);
}

// Compares the whole name without regard to case and returns null for an unknown one. The result
// points into a static table, so it stays valid and must not be freed. A row whose code is not
// S_OK must have either a store member or an accept method, because the parser calls accept
// whenever store is null.
const CommandLine::OptionRule* CommandLine::FindOption(const std::wstring& name) {
    // A flag is set as soon as its option is seen; an option with a value stores it or checks it first.
    static const OptionRule kOptions[] = {
        {L"ExtractSettings", &Flags::extractSettings, &CommandLine::extractSettingsFile_, nullptr,
         E_EXTRACT_SETTINGS_MISSING, L"ExtractSettings parameter not found"},
        {L"ExtractAdditionalSettings", &Flags::extractAdditionalSettings, &CommandLine::extractAdditionalSettingsFile_,
         nullptr, E_EXTRACT_ADDITIONAL_SETTINGS_MISSING, L"ExtractAdditionalSettings parameter not found"},
        {L"morehelp", &Flags::moreHelp, nullptr, nullptr, S_OK, nullptr},
        {L"ReplaceSettings", &Flags::replaceSettings, nullptr, &CommandLine::AcceptReplaceSettings,
         E_REPLACE_SETTINGS_MISSING, L"ReplaceSettings parameter not found"},
        // A missing value is recorded as the result only: no log line, no error object.
        {L"AdditionalSettings", &Flags::additionalSettings, &CommandLine::additionalSettingsFile_, nullptr,
         E_ADDITIONAL_SETTINGS_MISSING, nullptr},
        {L"Type", &Flags::setupType, &CommandLine::setupType_, nullptr, E_TYPE_MISSING, L"Type parameter not found"},
        {L"Language", &Flags::setupLanguage, nullptr, &CommandLine::AcceptLanguage, E_LANGUAGE_MISSING,
         L"Language parameter not found"},
        {L"InstallerUILanguage", &Flags::installerUILanguage, nullptr, &CommandLine::AcceptInstallerUILanguage,
         E_INSTALLER_UI_LANGUAGE_MISSING, L"InstallerUILanguage parameter not found"},
        {L"DeleteOnComplete", &Flags::deleteOnComplete, nullptr, nullptr, S_OK, nullptr},
        {L"ComponentRequested", &Flags::componentRequested, &CommandLine::componentRequested_, nullptr,
         E_COMPONENT_REQUESTED_MISSING, L"ComponentRequested parameter not found"},
    };
    for (const auto& rule : kOptions) {
        if (NoCase::Equals(name, rule.name)) return &rule;
    }
    return nullptr;
}

HRESULT CommandLine::ParseCustomArguments() {
    if (!hasCommand_) return E_INVALIDARG;
    log_.Info(L"Command Line: %ls", commandLine_.c_str());
    // S_FALSE tells a direct caller that there was nothing to parse; Parse treats it as success.
    if (!hasCommandLine_ || commandLine_.empty()) return S_FALSE;

    // A dummy program name first, so that the first real argument follows the ordinary splitting rules.
    const std::wstring line = L"program " + commandLine_;
    // CommandLineToArgvW splits the first argument by the special rules for a program name, so the
    // dummy takes that place.
    int count = 0;
    // The array and its strings are one local allocation, so this owner must outlive the loop that
    // reads them.
    raii::UniqueLocal argvOwner{reinterpret_cast<HLOCAL>(::CommandLineToArgvW(line.c_str(), &count))};
    if (!argvOwner) return log_.Failed(E_COMMAND_LINE_SPLIT, L"Failed to split custom command line arguments");
    wchar_t** argv = reinterpret_cast<wchar_t**>(argvOwner.get());

    // Holds the first error while the loop goes on, so the remaining options still set their flags
    // and values. The loop starts at 1 to skip the dummy name.
    HRESULT running = S_OK;
    for (int i = 1; i < count; ++i) {
        if (!IsOptionText(argv[i])) continue;
        const std::wstring option = argv[i] + 1;  // as typed, without its one leading "/" or "-"
        const OptionRule* rule = FindOption(option);
        // The value of an unknown option needs no handling: as plain text it is skipped on the
        // next round.
        if (!rule) continue;  // not ours
        flags_.*(rule->flag) = true;
        if (!rule->missingCode) continue;  // takes no value

        // The value: the next argument, unless there is none, it is another option or it is empty.
        if (i + 1 >= count || IsOptionText(argv[i + 1]) || !argv[i + 1][0]) {
            // The index does not move here, so an option standing where the value should be is
            // still parsed in its own right.
            ReportOptionError(&running, rule->missingCode, rule->missingSentence, ERROR_TYPE_OPTION_VALUE_MISSING,
                              kMissingWhat, option);
            continue;
        }
        // Consumes the value as well. For "/Type full /morehelp" the count is 4: at index 1 the
        // value is taken from 2, and the loop goes on at 3.
        const std::wstring value = argv[++i];
        if (rule->store)
            this->*(rule->store) = value;
        else
            (this->*(rule->accept))(&running, option, value);
    }
    return running;
}

// Shared end of all accessors: checks the pointer, then the state, then copies the field. A null
// pointer is refused before anything is logged, and on failure the caller's variable is left
// untouched.
template <typename T>
HRESULT CommandLine::Answer(const T& field, T* value, HRESULT code, const wchar_t* name) const {
    if (!value) return E_INVALIDARG;
    if (!Ready()) return log_.Failed(code, L"%ls %ls failed.", kNotReady, name);
    *value = field;
    return S_OK;
}

// The flag accessors: the flag each answers, its code before the parse and its name in the log line.
struct CommandLine::FlagAccessor {
    bool Flags::*flag;
    HRESULT notParsed;
    const wchar_t* name;
};

// AnswerFlag searches by flag, so the order of the rows is free, but each flag needs its own row.
const CommandLine::FlagAccessor CommandLine::kFlagAccessors[] = {
    {&Flags::help, E_IS_HELP_NOT_PARSED, L"IsHelp"},
    {&Flags::moreHelp, E_IS_MORE_HELP_NOT_PARSED, L"IsMoreHelp"},
    {&Flags::extractSettings, E_IS_EXTRACT_SETTINGS_NOT_PARSED, L"IsExtractSettings"},
    {&Flags::extractAdditionalSettings, E_IS_EXTRACT_ADDITIONAL_SETTINGS_NOT_PARSED, L"IsExtractAdditionalSettings"},
    {&Flags::replaceSettings, E_IS_REPLACE_SETTINGS_NOT_PARSED, L"IsReplaceSettings"},
    {&Flags::additionalSettings, E_IS_ADDITIONAL_SETTINGS_NOT_PARSED, L"IsAdditionalSettings"},
    {&Flags::setupType, E_IS_SETUP_TYPE_NOT_PARSED, L"IsSetupType"},
    {&Flags::setupLanguage, E_IS_SETUP_LANGUAGE_NOT_PARSED, L"IsSetupLanguage"},
    {&Flags::layout, E_IS_LAYOUT_NOT_PARSED, L"IsLayout"},
    {&Flags::silent, E_IS_SILENT_NOT_PARSED, L"IsSilent"},
    {&Flags::uninstall, E_IS_UNINSTALL_NOT_PARSED, L"IsUninstall"},
    {&Flags::repair, E_IS_REPAIR_NOT_PARSED, L"IsRepair"},
    {&Flags::modify, E_IS_MODIFY_NOT_PARSED, L"IsModify"},
    {&Flags::cache, E_IS_CACHE_NOT_PARSED, L"IsCache"},
    {&Flags::installerUILanguage, E_IS_INSTALLER_UI_LANGUAGE_NOT_PARSED, L"IsInstallerUILanguage"},
    {&Flags::deleteOnComplete, E_IS_DELETE_ON_COMPLETE_NOT_PARSED, L"IsDeleteOnComplete"},
    {&Flags::componentRequested, E_IS_COMPONENT_REQUESTED_NOT_PARSED, L"IsComponentRequested"},
};

HRESULT CommandLine::AnswerFlag(bool Flags::*flag, bool* value) const {
    for (const auto& accessor : kFlagAccessors) {
        if (accessor.flag == flag) return Answer(flags_.*flag, value, accessor.notParsed, accessor.name);
    }
    // Reached only for a flag without a row in the table.
    return E_UNEXPECTED;
}

HRESULT CommandLine::IsHelp(bool* v) const { return AnswerFlag(&Flags::help, v); }
HRESULT CommandLine::IsMoreHelp(bool* v) const { return AnswerFlag(&Flags::moreHelp, v); }
// After a successful Parse, a set flag whose option stores a value means that the matching getter
// returns non-empty text, because a missing or empty value makes Parse fail.
HRESULT CommandLine::IsExtractSettings(bool* v) const { return AnswerFlag(&Flags::extractSettings, v); }
HRESULT CommandLine::IsExtractAdditionalSettings(bool* v) const {
    return AnswerFlag(&Flags::extractAdditionalSettings, v);
}
HRESULT CommandLine::IsReplaceSettings(bool* v) const { return AnswerFlag(&Flags::replaceSettings, v); }
HRESULT CommandLine::IsAdditionalSettings(bool* v) const { return AnswerFlag(&Flags::additionalSettings, v); }
HRESULT CommandLine::IsSetupType(bool* v) const { return AnswerFlag(&Flags::setupType, v); }
HRESULT CommandLine::IsSetupLanguage(bool* v) const { return AnswerFlag(&Flags::setupLanguage, v); }
HRESULT CommandLine::IsLayout(bool* v) const { return AnswerFlag(&Flags::layout, v); }
HRESULT CommandLine::IsSilent(bool* v) const { return AnswerFlag(&Flags::silent, v); }
HRESULT CommandLine::IsUninstall(bool* v) const { return AnswerFlag(&Flags::uninstall, v); }
HRESULT CommandLine::IsRepair(bool* v) const { return AnswerFlag(&Flags::repair, v); }
HRESULT CommandLine::IsModify(bool* v) const { return AnswerFlag(&Flags::modify, v); }
HRESULT CommandLine::IsCache(bool* v) const { return AnswerFlag(&Flags::cache, v); }
HRESULT CommandLine::IsInstallerUILanguage(bool* v) const { return AnswerFlag(&Flags::installerUILanguage, v); }
HRESULT CommandLine::IsDeleteOnComplete(bool* v) const { return AnswerFlag(&Flags::deleteOnComplete, v); }
HRESULT CommandLine::IsComponentRequested(bool* v) const { return AnswerFlag(&Flags::componentRequested, v); }
HRESULT CommandLine::GetResumeType(BOOTSTRAPPER_RESUME_TYPE* v) const {
    return Answer(resumeType_, v, E_GET_RESUME_TYPE_NOT_PARSED, L"GetResumeType");
}
HRESULT CommandLine::GetExtractSettingsFile(std::wstring* v) const {
    return Answer(extractSettingsFile_, v, E_GET_EXTRACT_SETTINGS_FILE_NOT_PARSED, L"GetExtractSettingsFile");
}
HRESULT CommandLine::GetExtractAdditionalSettingsFile(std::wstring* v) const {
    return Answer(extractAdditionalSettingsFile_, v, E_GET_EXTRACT_ADDITIONAL_SETTINGS_FILE_NOT_PARSED,
                  L"GetExtractAdditionalSettingsFile");
}
HRESULT CommandLine::GetReplaceSettingsFile(std::wstring* v) const {
    return Answer(replaceSettingsFile_, v, E_GET_REPLACE_SETTINGS_FILE_NOT_PARSED, L"GetReplaceSettingsFile");
}
HRESULT CommandLine::GetAdditionalSettingsFile(std::wstring* v) const {
    return Answer(additionalSettingsFile_, v, E_GET_ADDITIONAL_SETTINGS_FILE_NOT_PARSED, L"GetAdditionalSettingsFile");
}
HRESULT CommandLine::GetSetupType(std::wstring* v) const {
    return Answer(setupType_, v, E_GET_SETUP_TYPE_NOT_PARSED, L"GetSetupType");
}
// Copies the whole list; without a /Language option it is empty and the result is still S_OK.
HRESULT CommandLine::GetSetupLanguage(std::vector<std::wstring>* v) const {
    return Answer(setupLanguages_, v, E_GET_SETUP_LANGUAGE_NOT_PARSED, L"GetSetupLanguage");
}
// The relation type is read straight from the copied record, not from a parsed field, yet it is
// given out only after Parse like the others.
HRESULT CommandLine::GetRelationType(BOOTSTRAPPER_RELATION_TYPE* v) const {
    const BOOTSTRAPPER_RELATION_TYPE relation = command_.relationType;  // parsed implies the copy
    return Answer(relation, v, E_GET_RELATION_TYPE_NOT_PARSED, L"GetRelationType");
}
HRESULT CommandLine::IsPassThrough(bool* v) const {
    // The record holds a BOOL, in which any nonzero value means true.
    const bool passThrough = command_.fPassthrough != FALSE;
    return Answer(passThrough, v, E_IS_PASS_THROUGH_NOT_PARSED, L"IsPassThrough");
}
// Empty with S_OK when the option was not given; IsInstallerUILanguage tells whether it was.
HRESULT CommandLine::GetInstallerUILanguage(std::wstring* v) const {
    return Answer(installerUILanguage_, v, E_GET_INSTALLER_UI_LANGUAGE_NOT_PARSED, L"GetInstallerUILanguage");
}
HRESULT CommandLine::GetComponentRequested(std::wstring* v) const {
    return Answer(componentRequested_, v, E_GET_COMPONENT_REQUESTED_NOT_PARSED, L"GetComponentRequested");
}
