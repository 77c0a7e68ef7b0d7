#pragma once
// How the bundle was started: a private copy of the engine's command record, the engine's action and display
// turned into flags, and the custom options of the bundle's command line ("/" or "-", any case).
#include <windows.h>
#include <string>
#include <vector>
#include "IStandardError.h"
#include "IStandardLogging.h"
#include "bundle/BootstrapperApplication.h"
#include "common/FailureLog.h"

class CommandLine {
public:
    CommandLine() = default;
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Copies the record (its strings too) and keeps one reference to the logger (optional).
    HRESULT Initialize(const BOOTSTRAPPER_COMMAND* command, IStandardLogging* logger);
    void Uninitialize();
    // The engine's arguments, then the custom options. Parsed only when both succeed.
    HRESULT Parse();

    HRESULT ParseBurnArguments();
    HRESULT ParseCustomArguments();

    // Each answers S_OK once parsed; before that it logs (with a logger) and returns its own code. A null
    // out-pointer gives E_INVALIDARG.
    HRESULT IsHelp(bool* value) const;
    HRESULT IsMoreHelp(bool* value) const;
    HRESULT IsExtractSettings(bool* value) const;
    HRESULT IsExtractAdditionalSettings(bool* value) const;
    HRESULT IsReplaceSettings(bool* value) const;
    HRESULT IsAdditionalSettings(bool* value) const;
    HRESULT IsSetupType(bool* value) const;
    HRESULT IsSetupLanguage(bool* value) const;
    HRESULT IsLayout(bool* value) const;
    HRESULT IsSilent(bool* value) const;
    HRESULT IsUninstall(bool* value) const;
    HRESULT IsRepair(bool* value) const;
    HRESULT IsModify(bool* value) const;
    HRESULT IsCache(bool* value) const;
    HRESULT IsInstallerUILanguage(bool* value) const;
    HRESULT IsDeleteOnComplete(bool* value) const;
    HRESULT IsComponentRequested(bool* value) const;
    HRESULT GetResumeType(BOOTSTRAPPER_RESUME_TYPE* value) const;
    HRESULT GetExtractSettingsFile(std::wstring* value) const;
    HRESULT GetExtractAdditionalSettingsFile(std::wstring* value) const;
    HRESULT GetReplaceSettingsFile(std::wstring* value) const;
    HRESULT GetAdditionalSettingsFile(std::wstring* value) const;
    HRESULT GetSetupType(std::wstring* value) const;
    HRESULT GetSetupLanguage(std::vector<std::wstring>* value) const;
    HRESULT GetRelationType(BOOTSTRAPPER_RELATION_TYPE* value) const;
    HRESULT IsPassThrough(bool* value) const;
    HRESULT GetInstallerUILanguage(std::wstring* value) const;
    HRESULT GetComponentRequested(std::wstring* value) const;

private:
    struct Flags {
        bool help = false, moreHelp = false, extractSettings = false, extractAdditionalSettings = false;
        bool replaceSettings = false, additionalSettings = false, setupType = false, setupLanguage = false;
        bool layout = false, silent = false, uninstall = false, repair = false, modify = false, cache = false;
        bool installerUILanguage = false, deleteOnComplete = false, componentRequested = false;
    };

    template <typename T>
    HRESULT Answer(const T& field, T* value, HRESULT code, const wchar_t* name) const;
    struct FlagAccessor;
    static const FlagAccessor kFlagAccessors[];
    HRESULT AnswerFlag(bool Flags::*flag, bool* value) const;
    bool Ready() const noexcept { return initialized_ && parsed_; }
    // Logs the option error and makes it current, unless an earlier one is already the running result.
    void ReportOptionError(HRESULT* running, HRESULT code, const wchar_t* sentence, StandardErrorType type,
                           const wchar_t* what, const std::wstring& option, const wchar_t* path = nullptr);
    void AcceptReplaceSettings(HRESULT* running, const std::wstring& option, const std::wstring& value);
    void AcceptLanguage(HRESULT* running, const std::wstring& option, const std::wstring& value);
    void AcceptInstallerUILanguage(HRESULT* running, const std::wstring& option, const std::wstring& value);

    // One custom option: its flag, and for an option with a value where the value goes (stored as given, or
    // handed to a check) and how its absence is reported.
    struct OptionRule {
        const wchar_t* name;
        bool Flags::*flag;
        std::wstring CommandLine::*store;
        void (CommandLine::*accept)(HRESULT* running, const std::wstring& option, const std::wstring& value);
        HRESULT missingCode;             // S_OK: the option takes no value
        const wchar_t* missingSentence;  // null: a missing value is recorded as the result only
    };
    static const OptionRule* FindOption(const std::wstring& name);
    void ClearValues();

    bool initialized_ = false;
    bool parsed_ = false;
    bool hasCommand_ = false;
    BOOTSTRAPPER_COMMAND command_{};
    std::wstring commandLine_;  // owned copies of the record's two strings
    std::wstring layoutDirectory_;
    bool hasCommandLine_ = false;
    bool hasLayoutDirectory_ = false;
    FailureLog log_;

    Flags flags_;
    BOOTSTRAPPER_RESUME_TYPE resumeType_ = BOOTSTRAPPER_RESUME_TYPE_NONE;
    std::wstring extractSettingsFile_;
    std::wstring extractAdditionalSettingsFile_;
    std::wstring replaceSettingsFile_;
    std::wstring additionalSettingsFile_;
    std::wstring setupType_;
    std::wstring installerUILanguage_;
    std::wstring componentRequested_;
    std::vector<std::wstring> setupLanguages_;
};
