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
inline constexpr DWORD ErrorNoProgram = ERROR_INVALID_PARAMETER;           // Utility::Run without a program
inline constexpr DWORD ErrorProgramNotFound = ERROR_FILE_NOT_FOUND;        // Utility::Run: not at the path or on PATH
inline constexpr DWORD ErrorNoProcessHandle = ERROR_INVALID_HANDLE;        // started without a process to wait for
inline constexpr DWORD ErrorInstallerNotRun = ERROR_CALL_NOT_IMPLEMENTED;  // component installers are not run yet
inline constexpr DWORD ErrorLogLineNotWritten = ERROR_INVALID_PARAMETER;   // no log file, or a format that fails

// Files.
inline constexpr wchar_t SettingsFileName[] = L"AdditionalSettings.ini";  // beside the bundle and the kept copy
inline constexpr wchar_t DefaultSettingsFile[] = L"Default.nrv";          // in each language settings folder
inline constexpr wchar_t ConfigNamesFile[] = L"ConfigNames.ini";          // in each language settings folder
inline constexpr wchar_t DeviceToolFile[] = L"Perimond.exe";              // in the product's program folder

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

// The product's language folders.
inline constexpr wchar_t LocaleFolderPattern[] = L"${ProgramData}\\Orinthal\\${Product}\\${Version}\\Locale";

}  // namespace tidewell
