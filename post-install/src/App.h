// The program: parsed options, the variable environment, the log and the run sequence.
#pragma once

#include "Environment.h"
#include "Logger.h"

#include "common/Raii.h"

#include <optional>
#include <string>

class App {
public:
    App() = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The whole run; the process exit code, 0 or 1.
    int Run();

    // Reads the process command line into the options; false when the run cannot go on.
    bool ParseCommandLine();
    bool ParseCommandLine(const wchar_t* commandLine);

    std::wstring GetAdditionalSettings();
    std::wstring GetProductVersion();
    std::wstring GetProductFullVersion();
    std::wstring GetProductLanguages();
    std::wstring GetInstallationInformationPath();

    bool CreateComponentsRegistryEntry();
    bool DeleteComponentsRegistryEntry();
    bool DeleteAppConfigurationKey();
    bool ShouldIgnoreUninstallRequest();

    bool IsHelpRequested() const { return helpRequested_; }
    bool UseAdditionalSettings() const { return useAdditionalSettings_; }
    std::wstring GetMode() const { return mode_; }
    std::wstring GetSourceDir() const { return sourceDir_; }
    std::wstring GetLog() const { return log_; }
    std::wstring GetAdditionalSettingsOption() const { return additionalSettings_; }
    std::wstring GetProduct() const { return product_; }
    std::wstring GetVersion() const { return version_; }
    std::wstring GetFullVersion() const { return fullVersion_; }
    std::wstring GetLanguage() const { return language_; }
    std::wstring GetInstallInfo() const { return installInfo_; }

    Environment& GetEnvironment() { return environment_; }
    Logger& GetLogger() { return logger_; }

private:
    bool IsUninstall() const;
    // Logs the run's last line and gives the exit code.
    int Exit(bool success);
    // Expands the environment's variables in `text`; a result beyond the expansion bound is logged and makes
    // the run fail.
    bool Expand(const wchar_t* caller, const std::wstring& text, std::wstring* expanded);
    // The expanded registry path of the product version's Components key; false while a variable of it is
    // unknown, so that no key named after a literal ${Product} is made.
    bool ComponentsKeyPath(const wchar_t* caller, std::wstring* keyPath);

    bool helpRequested_ = false;
    bool useAdditionalSettings_ = true;
    bool expansionFailed_ = false;
    std::wstring mode_ = L"install";
    std::wstring sourceDir_;
    std::wstring log_;
    std::wstring additionalSettings_;
    std::wstring product_;
    std::wstring version_;
    std::wstring fullVersion_;
    std::wstring language_;
    std::wstring installInfo_;

    Environment environment_;
    Logger logger_;

    std::wstring keptAdditionalSettings_;
    std::wstring keptProductVersion_;
    std::wstring keptProductFullVersion_;
    std::wstring keptProductLanguages_;
    std::wstring keptInstallationInformation_;

    std::optional<raii::CoInit> com_;  // declared last: uninitialized first
};

// The usage text shown for --help.
extern const wchar_t* const kUsageText;
