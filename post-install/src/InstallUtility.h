// Runs the further component installers that AdditionalSettings.ini describes, one section per component:
// finds the installer beside the bundle or the settings file or downloads it, decides from the existence rules
// and the installed products whether to run it, adapts Windows Installer command lines for repair and logging,
// runs it and turns its exit code into the result.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

class InternetUtility;

// One component section, read fresh for every run of an installer.
struct ComponentInfo {
    std::wstring section;          // the name listed under "AdditionalComponents"
    std::wstring name;             // "Name": display name, also the name of the installer's log
    std::wstring file;             // "File", expanded
    std::wstring arguments;        // the arguments for the mode, expanded; extended by AddToArguments
    std::wstring productCode;      // "ProductCode" in braces, or empty
    std::wstring upgradeCode;      // "UpgradeCode" in braces, or empty
    std::wstring url;              // "URL": ";"-separated download locations
    std::wstring checkExistence;   // "CheckExistence": the existence rules
    std::vector<DWORD> failCodes;  // "FailCodes": exit codes that count as failure
    bool isMsiexec = false;        // a Windows Installer command with a package or a product code
    bool downloadNeeded = false;
    bool forceRun = false;
    bool programCompatibility = false;

    bool IsValid() const;
};

// Installed-version states of GetInstallerVersionState.
inline constexpr int kInstalledNewer = 1;    // the installer is newer, or only the installed product has a version
inline constexpr int kInstalledSame = 0;     // equal versions, or neither has one
inline constexpr int kInstalledOlder = -1;   // the installer is older, or only the installer has a version
inline constexpr int kInstalledAbsent = -2;  // not installed, or the codes to look it up are missing

// Outcomes of RunCheckExistence.
inline constexpr int kExistenceSkip = 0;       // skip the installer
inline constexpr int kExistenceRun = 1;        // run it even when its product is installed
inline constexpr int kExistenceNoOpinion = 2;  // the installed-version state decides

class InstallUtility {
public:
    InstallUtility();
    virtual ~InstallUtility();
    InstallUtility(const InstallUtility&) = delete;
    InstallUtility& operator=(const InstallUtility&) = delete;

    bool SetSourceDir(const std::wstring& path);         // an existing folder; one trailing backslash removed
    bool SetSettingsFilePath(const std::wstring& path);  // an existing file or folder
    bool SetLogDirectoryPath(const std::wstring& path);  // not checked

    // Runs the component of section `installerName` for `mode`; 0 on success, else a Win32 error number, a
    // download result or the installer's exit code.
    DWORD RunInstaller(const std::wstring& installerName, const std::wstring& mode);

    bool ReadComponentInfo(const std::wstring& settingsFilePath, const std::wstring& installerName,
                           const std::wstring& mode, ComponentInfo* info);
    // The installer's location, the download target when it is found nowhere, or the product code that
    // msiexec is to act on.
    bool GetOutputFilePath(const ComponentInfo& info, std::wstring* path);
    void AddToArguments(ComponentInfo* info, bool reinstall);

    // Existence rules and the installed-version state; `reinstall` is only ever set to true.
    bool ShouldRunInstaller(const std::wstring& mode, const std::wstring& installerPath, const ComponentInfo& info,
                            bool* reinstall);
    int RunCheckExistence(const std::wstring& checkExistence, const std::wstring& productCode);
    bool DoesRegKeyExist(const std::wstring& value);

    // Windows Installer queries.
    static int GetInstallerVersionState(const std::wstring& installerPath, const std::wstring& productCode,
                                        const std::wstring& upgradeCode);
    static bool GetPackageCodes(const std::wstring& packagePath, std::wstring* productCode, std::wstring* upgradeCode,
                                std::wstring* version);
    static UINT GetPackageProperty(unsigned long database, const std::wstring& name, std::wstring* value);
    static int CompareWithInstalledProduct(const std::wstring& productCode, const std::wstring& upgradeCode,
                                           const std::wstring& expectedVersion);
    static int CompareVersionStrings(const std::wstring& a, const std::wstring& b);
    static bool Is64BitWindows();
    static std::wstring GetNetFramework4Version();

    // Tries each ";"-separated address until one download succeeds; the last result.
    DWORD DownloadInstaller(const std::wstring& urlList, const std::wstring& target);
    DWORD DownloadFile(const std::wstring& url, const std::wstring& target);
    // Starts a program minimized and waits for it. `ran` tells an exit code from a launch error.
    DWORD RunProgram(const std::wstring& path, const std::wstring& arguments, bool* ran);

    static bool IsMsiexecCommand(const std::wstring& file, const std::wstring& arguments);
    static bool GetMsiexecTarget(const std::wstring& arguments, std::wstring* target);

    // The folder that downloads go to, made at the first need; empty before.
    const std::wstring& GetDownloadFolder() const { return downloadFolder_; }

protected:
    virtual std::wstring ExpandPath(const std::wstring& text);
    virtual void LogV(const wchar_t* format, va_list args);
    void Log(const wchar_t* format, ...);

private:
    std::wstring GetInstallerLogPath(const ComponentInfo& info);
    bool EnsureInternetUtility();
    bool IsInternetAvailable();
    void SetProgramCompatibility(const std::wstring& path);
    // The private per-run folder downloads go to, made at the first call.
    bool EnsureDownloadFolder();

    std::wstring sourceDir_;
    std::wstring settingsFilePath_;
    std::wstring settingsDir_;
    std::unique_ptr<InternetUtility> internetUtility_;
    bool internetUtilityCreated_ = false;
    std::wstring logDirectory_;
    std::wstring downloadFolder_;
};
