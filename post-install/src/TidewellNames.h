// Tidewell's names and codes, each written once: its exit codes, the Win32 error numbers its own code reports,
// the sections and keys of AdditionalSettings.ini it reads, and the files and registry keys and values it
// writes. Log texts keep their names as part of their wording.
#pragma once

#include <windows.h>

namespace tidewell {

// Process exit codes: what the bundle sees.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Win32 error numbers of Tidewell's own failures.
inline constexpr DWORD kErrorNoProgram = ERROR_INVALID_PARAMETER;          // Utility::Run without a program
inline constexpr DWORD kErrorProgramNotFound = ERROR_FILE_NOT_FOUND;       // Utility::Run: not at the path or on PATH
inline constexpr DWORD kErrorNoProcessHandle = ERROR_INVALID_HANDLE;       // started without a process to wait for
inline constexpr DWORD kErrorLogLineNotWritten = ERROR_INVALID_PARAMETER;  // no log file, or a format that fails

// The component-installer runner's results besides an installer's own exit code.
inline constexpr DWORD kErrorNoInstallerName = ERROR_INVALID_PARAMETER;        // an empty component name
inline constexpr DWORD kErrorInstallerMissing = ERROR_FILE_NOT_FOUND;          // no settings file, or no installer
inline constexpr DWORD kErrorComponentUnreadable = ERROR_UNIDENTIFIED_ERROR;   // a section or target that fails
inline constexpr DWORD kErrorUnknownDownloadScheme = ERROR_INVALID_PARAMETER;  // not ftp, http or https

// The download utility's results besides WinInet's and the system's own errors.
inline constexpr DWORD kDownloadNotConnected = 1;                            // also: the file is an HTML page
inline constexpr DWORD kDownloadHtmlPage = 1;                                // the file held "<html"
inline constexpr DWORD kDownloadNoStatusCallback = 1;                        // the session took no status callback
inline constexpr DWORD kDownloadEmpty = 2;                                   // empty, or its size unreadable
inline constexpr DWORD kDownloadTargetNotCreated = ERROR_INVALID_HANDLE;     // 6
inline constexpr DWORD kDownloadBadRequest = ERROR_INVALID_DATA;             // 13: no argument, handle or address
inline constexpr DWORD kDownloadNoWinInet = ERROR_DLL_INIT_FAILED;           // 1114
inline constexpr DWORD kDownloadVanished = ERROR_MEDIA_CHANGED;              // 1154: the target was gone afterwards
inline constexpr DWORD kDownloadNotAuthenticated = ERROR_NOT_AUTHENTICATED;  // 1244
inline constexpr DWORD kDownloadHttpStatus = ERROR_BAD_NET_RESP;             // 58: an HTTP status other than 200
inline constexpr DWORD kDownloadRedirectRefused = ERROR_ACCESS_DENIED;       // 5: redirected off http(s), or off https
// ERROR_INTERNET_CONNECTION_ABORTED: the body is not the length the server announced.
inline constexpr DWORD kDownloadCut = 12030;
// ERROR_INTERNET_TIMEOUT: no answer within a wait's bound, or the download's.
inline constexpr DWORD kDownloadTimedOut = 12002;
// ERROR_HTTP_REDIRECT_FAILED: still redirected after the redirects one download follows.
inline constexpr DWORD kDownloadTooManyRedirects = 12156;
// ERROR_HTTP_INVALID_SERVER_RESPONSE: no status line (HTTP/0.9), or no length to check the body by.
inline constexpr DWORD kDownloadUnverifiableAnswer = 12152;

// Files.
inline constexpr wchar_t kSettingsFileName[] = L"AdditionalSettings.ini";  // beside the bundle and the kept copy
inline constexpr wchar_t kDefaultSettingsFile[] = L"Default.nrv";          // in each language settings folder
inline constexpr wchar_t kConfigNamesFile[] = L"ConfigNames.ini";          // in each language settings folder
inline constexpr wchar_t kDeviceToolFile[] = L"Perimond.exe";              // in the product's program folder
inline constexpr wchar_t kWindowsInstallerProgram[] = L"msiexec.exe";      // the system's own, in System32
inline constexpr wchar_t kDownloadLogFile[] = L"InternetUtility.log";      // in the log folder

// AdditionalSettings.ini.
inline constexpr wchar_t kOptionsSection[] = L"options";
inline constexpr wchar_t kAdditionalComponentsKey[] = L"AdditionalComponents";
inline constexpr wchar_t kProductInformationSection[] = L"Product Information";
inline constexpr wchar_t kProductVersionKey[] = L"Product Version";
inline constexpr wchar_t kProductLanguagesKey[] = L"Product Languages";
inline constexpr wchar_t kKeyAssignmentsSection[] = L"Key Assignments";
inline constexpr wchar_t kConfigurationChangesSection[] = L"Configuration Changes";
inline constexpr wchar_t kConfigNamesSection[] = L"ConfigNames";  // also the section written in ConfigNames.ini
inline constexpr wchar_t kDomainsSection[] = L"Domains";          // also the section written in ConfigNames.ini
inline constexpr wchar_t kVoiceProfilesChangesSection[] = L"Voice Profiles Changes";
inline constexpr wchar_t kDevicesSection[] = L"Devices";
inline constexpr wchar_t kAppConfigurationSection[] = L"AppConfiguration";

// Default.nrv: the values the settings sections set in it.
inline constexpr wchar_t kKeyboardTypeSection[] = L"options";
inline constexpr wchar_t kKeyboardTypeKey[] = L"KeyboardType";
inline constexpr wchar_t kActiveVoiceProfileSection[] = L"Voice Profiles";
inline constexpr wchar_t kActiveVoiceProfileKey[] = L"ActiveVoiceProfileName";
inline constexpr wchar_t kBrailleDisplaySection[] = L"Options";
inline constexpr wchar_t kBrailleDisplayKey[] = L"BrailleDisplay";

// Registry, under HKEY_LOCAL_MACHINE; ${Name} references are expanded through the environment.
inline constexpr wchar_t kComponentsKeyPattern[] = L"SOFTWARE\\Orinthal\\${Product}\\${Version}\\Components";
inline constexpr wchar_t kAppConfigurationKeyPattern[] =
    L"SOFTWARE\\Orinthal\\${Product}\\${Version}\\AppConfiguration";
inline constexpr wchar_t kComponentsValueName[] = L"Tidewell";  // the full version that installed the product

// Installer component sections of AdditionalSettings.ini.
inline constexpr wchar_t kComponentNameKey[] = L"Name";
inline constexpr wchar_t kComponentFileKey[] = L"File";
inline constexpr wchar_t kComponentArgumentsKeySuffix[] = L"Arguments";  // after the mode: "installArguments"
inline constexpr wchar_t kComponentInstallArgumentsKey[] = L"InstallArguments";
inline constexpr wchar_t kComponentArgumentsKey[] = L"Arguments";
inline constexpr wchar_t kComponentProductCodeKey[] = L"ProductCode";
inline constexpr wchar_t kComponentUpgradeCodeKey[] = L"UpgradeCode";
inline constexpr wchar_t kComponentUrlKey[] = L"URL";
inline constexpr wchar_t kComponentCheckExistenceKey[] = L"CheckExistence";
inline constexpr wchar_t kComponentFailCodesKey[] = L"FailCodes";
inline constexpr wchar_t kComponentForceRunKey[] = L"ForceRun";
inline constexpr wchar_t kComponentProgramCompatibilityKey[] = L"ProgramCompatibility";

// Registry keys the runner and its existence rules use.
inline constexpr wchar_t kCompatibilityAssistantKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility Assistant\\Persisted";
inline constexpr wchar_t kNetFramework4Key[] = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
inline constexpr wchar_t kNetFramework4VersionValue[] = L"Version";

// The product's language folders.
inline constexpr wchar_t kLocaleFolderPattern[] = L"${ProgramData}\\Orinthal\\${Product}\\${Version}\\Locale";

}  // namespace tidewell
