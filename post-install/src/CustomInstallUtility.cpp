#include "CustomInstallUtility.h"

#include "Logger.h"
#include "Utility.h"
#include "TidewellNames.h"

CustomInstallUtility::CustomInstallUtility(Environment& environment, Logger& logger)
    : environment_(environment), logger_(logger) {}

bool CustomInstallUtility::SetSourceDir(const std::wstring& path) {
    if (path.empty() || !Utility::IsDirectory(path)) return false;
    sourceDir_ = path;
    if (sourceDir_.size() > 1 && sourceDir_.back() == L'\\') sourceDir_.pop_back();
    return true;
}

bool CustomInstallUtility::SetSettingsFilePath(const std::wstring& path) {
    if (path.empty() || !Utility::PathExists(path)) return false;
    settingsFilePath_ = path;
    settingsDir_ = path;
    Utility::RemoveFileSpec(settingsDir_);
    return true;
}

bool CustomInstallUtility::SetLogDirectoryPath(const std::wstring& path) {
    if (path.empty()) return false;
    logDirectoryPath_ = path;
    return true;
}

DWORD CustomInstallUtility::RunInstaller(const std::wstring& installerName, const std::wstring& mode) {
    // Seam: the component-installer runner (its section reader, existence rules, downloads and msiexec
    // handling) is not part of this build yet.
    logger_.Log(
        L"InstallUtility::RunInstaller status: The component installer runner is not available; '%ls' was not "
        L"run (mode %ls).",
        installerName.c_str(), mode.c_str());
    return tidewell::ErrorInstallerNotRun;
}
