// Runs the further component installers that the [options] key "AdditionalComponents" lists. The runner
// itself is still to come: RunInstaller logs that it ran nothing and reports that as a failure.
#pragma once

#include <windows.h>

#include <string>

class Environment;
class Logger;

class CustomInstallUtility {
public:
    CustomInstallUtility(Environment& environment, Logger& logger);

    bool SetSourceDir(const std::wstring& path);         // an existing folder; one trailing backslash removed
    bool SetSettingsFilePath(const std::wstring& path);  // an existing file or folder
    bool SetLogDirectoryPath(const std::wstring& path);  // not checked

    // 0 when the component's installer ran successfully.
    DWORD RunInstaller(const std::wstring& installerName, const std::wstring& mode);

private:
    Environment& environment_;
    Logger& logger_;
    std::wstring sourceDir_;
    std::wstring settingsFilePath_;
    std::wstring settingsDir_;
    std::wstring logDirectoryPath_;
};
