// Tidewell's names and codes, each written once: its exit codes, the Win32 error numbers its own code reports,
// the sections and keys of AdditionalSettings.ini it reads, and the files and registry keys and values it
// writes. Log texts keep their names as part of their wording.
#pragma once

#include <windows.h>

namespace tidewell {

// Process exit codes: what the bundle sees.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;

// Win32 error numbers of Tidewell's own failures.
inline constexpr DWORD ErrorNoProgram = ERROR_INVALID_PARAMETER;          // Utility::Run without a program
inline constexpr DWORD ErrorProgramNotFound = ERROR_FILE_NOT_FOUND;       // Utility::Run: not at the path or on PATH
inline constexpr DWORD ErrorNoProcessHandle = ERROR_INVALID_HANDLE;       // started without a process to wait for
inline constexpr DWORD ErrorLogLineNotWritten = ERROR_INVALID_PARAMETER;  // no log file, or a format that fails

// The component-installer runner's results besides an installer's own exit code.
inline constexpr DWORD ErrorNoInstallerName = ERROR_INVALID_PARAMETER;        // an empty component name
inline constexpr DWORD ErrorInstallerMissing = ERROR_FILE_NOT_FOUND;          // no settings file, or no installer
inline constexpr DWORD ErrorComponentUnreadable = ERROR_UNIDENTIFIED_ERROR;   // a section or target that fails
inline constexpr DWORD ErrorUnknownDownloadScheme = ERROR_INVALID_PARAMETER;  // not ftp, http or https

// The download utility's results besides WinInet's and the system's own errors.
inline constexpr DWORD DownloadNotConnected = 1;                            // also: the file is an HTML page
inline constexpr DWORD DownloadHtmlPage = 1;                                // the file held "<html"
inline constexpr DWORD DownloadEmpty = 2;                                   // empty, or its size unreadable
inline constexpr DWORD DownloadTargetNotCreated = ERROR_INVALID_HANDLE;     // 6
inline constexpr DWORD DownloadBadRequest = ERROR_INVALID_DATA;             // 13: no argument, handle or address
inline constexpr DWORD DownloadNoWinInet = ERROR_DLL_INIT_FAILED;           // 1114
inline constexpr DWORD DownloadVanished = ERROR_MEDIA_CHANGED;              // 1154: the target was gone afterwards
inline constexpr DWORD DownloadNotAuthenticated = ERROR_NOT_AUTHENTICATED;  // 1244
inline constexpr DWORD DownloadHttpStatus = ERROR_BAD_NET_RESP;             // 58: an HTTP status other than 200
inline constexpr DWORD DownloadRedirectRefused = ERROR_ACCESS_DENIED;       // 5: redirected off http(s), or off https
// ERROR_INTERNET_CONNECTION_ABORTED: the body is not the length the server announced.
inline constexpr DWORD DownloadCut = 12030;
// ERROR_INTERNET_TIMEOUT: no answer within a wait's bound, or the download's.
inline constexpr DWORD DownloadTimedOut = 12002;
// ERROR_HTTP_REDIRECT_FAILED: still redirected after the redirects one download follows.
inline constexpr DWORD DownloadTooManyRedirects = 12156;
// ERROR_HTTP_INVALID_SERVER_RESPONSE: no status line (HTTP/0.9), or no length to check the body by.
inline constexpr DWORD DownloadUnverifiableAnswer = 12152;

// Files.
inline constexpr wchar_t SettingsFileName[] = L"AdditionalSettings.ini";  // beside the bundle and the kept copy
inline constexpr wchar_t DefaultSettingsFile[] = L"Default.nrv";          // in each language settings folder
inline constexpr wchar_t ConfigNamesFile[] = L"ConfigNames.ini";          // in each language settings folder
inline constexpr wchar_t DeviceToolFile[] = L"Perimond.exe";              // in the product's program folder
inline constexpr wchar_t WindowsInstallerProgram[] = L"msiexec.exe";      // the system's own, in System32
inline constexpr wchar_t DownloadLogFile[] = L"InternetUtility.log";      // in the log folder

// AdditionalSettings.ini.
inline constexpr wchar_t OptionsSection[] = L"options";
inline constexpr wchar_t AdditionalComponentsKey[] = L"AdditionalComponents";
inline constexpr wchar_t ProductInformationSection[] = L"Product Information";
inline constexpr wchar_t ProductVersionKey[] = L"Product Version";
inline constexpr wchar_t ProductLanguagesKey[] = L"Product Languages";
inline constexpr wchar_t KeyAssignmentsSection[] = L"Key Assignments";
inline constexpr wchar_t ConfigurationChangesSection[] = L"Configuration Changes";
inline constexpr wchar_t ConfigNamesSection[] = L"ConfigNames";  // also the section written in ConfigNames.ini
inline constexpr wchar_t DomainsSection[] = L"Domains";          // also the section written in ConfigNames.ini
inline constexpr wchar_t VoiceProfilesChangesSection[] = L"Voice Profiles Changes";
inline constexpr wchar_t DevicesSection[] = L"Devices";
inline constexpr wchar_t AppConfigurationSection[] = L"AppConfiguration";

// Default.nrv: the values the settings sections set in it.
inline constexpr wchar_t KeyboardTypeSection[] = L"options";
inline constexpr wchar_t KeyboardTypeKey[] = L"KeyboardType";
inline constexpr wchar_t ActiveVoiceProfileSection[] = L"Voice Profiles";
inline constexpr wchar_t ActiveVoiceProfileKey[] = L"ActiveVoiceProfileName";
inline constexpr wchar_t BrailleDisplaySection[] = L"Options";
inline constexpr wchar_t BrailleDisplayKey[] = L"BrailleDisplay";

// Registry, under HKEY_LOCAL_MACHINE; ${Name} references are expanded through the environment.
inline constexpr wchar_t ComponentsKeyPattern[] = L"SOFTWARE\\Orinthal\\${Product}\\${Version}\\Components";
inline constexpr wchar_t AppConfigurationKeyPattern[] = L"SOFTWARE\\Orinthal\\${Product}\\${Version}\\AppConfiguration";
inline constexpr wchar_t ComponentsValueName[] = L"Tidewell";  // the full version that installed the product

// Installer component sections of AdditionalSettings.ini.
inline constexpr wchar_t ComponentNameKey[] = L"Name";
inline constexpr wchar_t ComponentFileKey[] = L"File";
inline constexpr wchar_t ComponentArgumentsKeySuffix[] = L"Arguments";  // after the mode: "installArguments"
inline constexpr wchar_t ComponentInstallArgumentsKey[] = L"InstallArguments";
inline constexpr wchar_t ComponentArgumentsKey[] = L"Arguments";
inline constexpr wchar_t ComponentProductCodeKey[] = L"ProductCode";
inline constexpr wchar_t ComponentUpgradeCodeKey[] = L"UpgradeCode";
inline constexpr wchar_t ComponentUrlKey[] = L"URL";
inline constexpr wchar_t ComponentCheckExistenceKey[] = L"CheckExistence";
inline constexpr wchar_t ComponentFailCodesKey[] = L"FailCodes";
inline constexpr wchar_t ComponentForceRunKey[] = L"ForceRun";
inline constexpr wchar_t ComponentProgramCompatibilityKey[] = L"ProgramCompatibility";

// Registry keys the runner and its existence rules use.
inline constexpr wchar_t CompatibilityAssistantKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";
inline constexpr wchar_t NetFramework4Key[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
inline constexpr wchar_t NetFramework4VersionValue[] = L"Version";

// The product's language folders.
inline constexpr wchar_t LocaleFolderPattern[] = L"${ProgramData}\\Orinthal\\${Product}\\${Version}\\Locale";

}  // namespace tidewell
