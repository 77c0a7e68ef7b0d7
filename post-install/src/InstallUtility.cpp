#include "InstallUtility.h"

#include "InternetUtility.h"
#include "LoggedRun.h"
#include "common/NoCase.h"
#include "TidewellNames.h"
#include "Utility.h"

#include "common/Raii.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cerrno>
#include <cwchar>
#include <cwctype>

namespace {

std::wstring ReadComponentValue(const std::wstring& file, const std::wstring& section, const wchar_t* key) {
    std::wstring value;
    Utility::ReadIniString(section, key, L"", &value, file);
    return value;
}

// A number when the text begins with a decimal digit (true when not 0), else "yes" or "true" in any case.
bool ParseBoolean(const std::wstring& text) {
    if (!text.empty() && std::iswdigit(text[0])) return std::wcstol(text.c_str(), nullptr, 10) != 0;
    return NoCase::Equals(text, L"yes") || NoCase::Equals(text, L"true");
}

// "{" and "}" added where they are missing.
std::wstring InBraces(std::wstring code) {
    if (code.empty()) return code;
    if (code.front() != L'{') code.insert(code.begin(), L'{');
    if (code.back() != L'}') code.push_back(L'}');
    return code;
}

bool IsProductCodePath(const std::wstring& path) { return !path.empty() && path.front() == L'{'; }

// One exit code of a "FailCodes" list as strtoul reads it with base 0 (0x for hexadecimal, a leading 0 for
// octal, else decimal), but only when the element is that number whole: blanks around it, nothing else, no sign
// and no overflow.
bool ParseExitCode(const std::wstring& element, DWORD* code) {
    const auto first = element.find_first_not_of(L" \t");
    if (first == std::wstring::npos || !std::iswdigit(element[first])) return false;
    const auto last = element.find_last_not_of(L" \t");
    const std::wstring number = element.substr(first, last + 1 - first);
    wchar_t* end = nullptr;
    errno = 0;
    const unsigned long value = std::wcstoul(number.c_str(), &end, 0);
    if (errno == ERANGE || end != number.c_str() + number.size() || value > MAXDWORD) return false;
    *code = static_cast<DWORD>(value);
    return true;
}

std::wstring CurrentDirectory() {
    wchar_t buffer[520] = {};
    const DWORD length = ::GetCurrentDirectoryW(520, buffer);
    if (length == 0 || length >= 520) return {};
    std::wstring folder = buffer;
    if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return folder;
}

// A Windows Installer command named without a folder ("msiexec", "MsiExec.exe"): the system's own program is
// started by its full path, never one that lies in the installer's folder, the current directory.
bool IsBareProgramName(const std::wstring& file) { return file.find_first_of(L"\\/:") == std::wstring::npos; }

}  // namespace

bool ComponentInfo::IsValid() const {
    return !section.empty() && !name.empty() && !file.empty() &&
           !(NoCase::Contains(file, L"msiexec") && arguments.empty());
}

InstallUtility::InstallUtility() = default;

InstallUtility::~InstallUtility() {
    internetUtility_.reset();
    if (!downloadFolder_.empty()) Utility::RemoveTree(downloadFolder_);
}

std::wstring InstallUtility::ExpandPath(const std::wstring& text) { return text; }

void InstallUtility::LogV(const wchar_t*, va_list) {}

void InstallUtility::Log(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

bool InstallUtility::SetSourceDir(const std::wstring& path) {
    if (path.empty() || !Utility::IsDirectory(path)) return false;
    sourceDir_ = path;
    if (sourceDir_.size() > 1 && sourceDir_.back() == L'\\') sourceDir_.pop_back();
    return true;
}

bool InstallUtility::SetSettingsFilePath(const std::wstring& path) {
    if (path.empty() || !Utility::PathExists(path)) return false;
    settingsFilePath_ = path;
    settingsDir_ = path;
    Utility::RemoveFileSpec(&settingsDir_);
    return true;
}

bool InstallUtility::SetLogDirectoryPath(const std::wstring& path) {
    if (path.empty()) return false;
    logDirectory_ = path;
    return true;
}

DWORD InstallUtility::RunInstaller(const std::wstring& installerName, const std::wstring& mode) {
    if (installerName.empty()) {
        Log(L"InstallUtility::RunInstaller failed: installerName is empty.");
        return tidewell::kErrorNoInstallerName;
    }
    if (settingsFilePath_.empty()) {
        Log(L"InstallUtility::RunInstaller failed: settingsFilePath is empty.");
        return tidewell::kErrorInstallerMissing;
    }
    if (!Utility::PathExists(settingsFilePath_)) {
        Log(L"InstallUtility::RunInstaller failed: The settings file does not exist.");
        return tidewell::kErrorInstallerMissing;
    }
    ComponentInfo info;
    if (!ReadComponentInfo(settingsFilePath_, installerName, mode, &info)) {
        Log(L"InstallUtility::RunInstaller failed: ReadComponentInfo returned false.");
        return tidewell::kErrorComponentUnreadable;
    }
    std::wstring installerPath;
    if (!GetOutputFilePath(info, &installerPath)) {
        Log(L"InstallUtility::RunInstaller failed: GetOutputFilePath returned false.");
        return tidewell::kErrorComponentUnreadable;
    }
    if (info.productCode.empty() && IsProductCodePath(installerPath)) info.productCode = installerPath;

    const bool isProductCode = IsProductCodePath(installerPath);
    // A folder is no installer: started, it would open in a file window that the run then waits on for ever.
    if (!isProductCode && Utility::IsDirectory(installerPath)) {
        Log(L"InstallUtility::RunInstaller failed: The installer path names a folder, not a file: %ls.",
            installerPath.c_str());
        return tidewell::kErrorInstallerMissing;
    }
    if (!isProductCode && !Utility::PathExists(installerPath)) {
        if (info.url.empty()) {
            Log(L"InstallUtility::RunInstaller failed: The installer does not exist in either the source directory or "
                L"the settings file directory and the URL was not specified.");
            return tidewell::kErrorInstallerMissing;
        }
        info.downloadNeeded = !NoCase::Equals(mode, L"uninstall");
    }

    bool reinstall = false;
    if (!ShouldRunInstaller(mode, installerPath, info, &reinstall)) return ERROR_SUCCESS;

    if (info.downloadNeeded && IsInternetAvailable()) {
        const DWORD result = DownloadInstaller(info.url, installerPath);
        if (result != ERROR_SUCCESS) return result;
    }
    if (!isProductCode && !Utility::PathExists(installerPath)) return tidewell::kErrorInstallerMissing;

    // The installer runs with its own folder as the current directory, so that a package named by a relative
    // path in Windows Installer arguments is taken from there.
    const std::wstring savedDirectory = CurrentDirectory();
    std::wstring installerFolder = installerPath;
    Utility::RemoveFileSpec(&installerFolder);
    bool changedDirectory = false;
    if (!installerFolder.empty() && !NoCase::Equals(installerFolder, savedDirectory)) {
        Log(L"InstallUtility::RunInstaller status: Setting current directory to %ls.", installerFolder.c_str());
        changedDirectory = ::SetCurrentDirectoryW(installerFolder.c_str()) != FALSE;
    }

    if (info.programCompatibility) SetProgramCompatibility(installerPath);
    AddToArguments(&info, reinstall);

    std::wstring program = info.isMsiexec ? info.file : installerPath;
    if (info.isMsiexec && IsBareProgramName(program))
        program = Utility::SystemProgramPath(tidewell::kWindowsInstallerProgram);
    bool ran = false;
    DWORD result = RunProgram(program, info.arguments, &ran);

    if (changedDirectory) ::SetCurrentDirectoryW(savedDirectory.c_str());

    // The fail codes name the installer's exit codes that count as failure; a launch that failed stays one.
    if (ran && !info.failCodes.empty()) {
        bool listed = false;
        for (const DWORD code : info.failCodes) listed = listed || code == result;
        if (!listed) result = ERROR_SUCCESS;
    }
    return result;
}

bool InstallUtility::ReadComponentInfo(const std::wstring& settingsFilePath, const std::wstring& installerName,
                                       const std::wstring& mode, ComponentInfo* info) {
    *info = ComponentInfo{};
    if (settingsFilePath.empty() || installerName.empty()) return false;
    const auto read = [&](const wchar_t* key) { return ReadComponentValue(settingsFilePath, installerName, key); };

    info->section = installerName;
    info->name = read(tidewell::kComponentNameKey);
    info->file = ExpandPath(read(tidewell::kComponentFileKey));

    std::wstring arguments = read((mode + tidewell::kComponentArgumentsKeySuffix).c_str());
    if (arguments.empty() && NoCase::Equals(mode, L"repair")) arguments = read(tidewell::kComponentInstallArgumentsKey);
    if (arguments.empty() && (NoCase::Equals(mode, L"install") || NoCase::Equals(mode, L"repair")))
        arguments = read(tidewell::kComponentArgumentsKey);
    info->arguments = ExpandPath(arguments);

    info->productCode = InBraces(read(tidewell::kComponentProductCodeKey));
    info->upgradeCode = InBraces(read(tidewell::kComponentUpgradeCodeKey));
    info->url = read(tidewell::kComponentUrlKey);
    info->checkExistence = read(tidewell::kComponentCheckExistenceKey);

    // Every exit code outside the list counts as success: a list that cannot be read whole is not applied, and
    // the installer's own exit code stands. An empty element names no code.
    const std::wstring failCodes = read(tidewell::kComponentFailCodesKey);
    for (const auto& element : Utility::Split(failCodes, L'|')) {
        if (element.find_first_not_of(L" \t") == std::wstring::npos) continue;
        DWORD code = 0;
        if (!ParseExitCode(element, &code)) {
            Log(L"InstallUtility::ReadComponentInfo status: FailCodes element '%ls' is no exit code; the list is "
                L"ignored and the installer's exit code counts as it is.",
                element.c_str());
            info->failCodes.clear();
            break;
        }
        info->failCodes.push_back(code);
    }

    info->isMsiexec = IsMsiexecCommand(info->file, info->arguments);
    info->forceRun = ParseBoolean(read(tidewell::kComponentForceRunKey));
    info->programCompatibility = ParseBoolean(read(tidewell::kComponentProgramCompatibilityKey));

    // Uninstalling by product code needs no arguments of its own. The code is one argument, whatever it holds.
    if (NoCase::Contains(info->file, L"msiexec") && info->arguments.empty() && NoCase::Equals(mode, L"uninstall") &&
        !info->productCode.empty()) {
        info->isMsiexec = true;
        info->arguments = L"/qn /x " + Utility::QuoteArgumentIfNeeded(info->productCode) + L" REBOOT=ReallySuppress";
    }

    if (!info->IsValid()) {
        *info = ComponentInfo{};
        return false;
    }
    return true;
}

bool InstallUtility::IsMsiexecCommand(const std::wstring& file, const std::wstring& arguments) {
    return !file.empty() && !arguments.empty() && NoCase::Contains(file, L"msiexec") &&
           (NoCase::Contains(arguments, L".msi") || arguments.find_first_of(L"{}") != std::wstring::npos);
}

bool InstallUtility::GetMsiexecTarget(const std::wstring& arguments, std::wstring* target) {
    target->clear();
    if (arguments.empty()) return false;
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(arguments.c_str(), &count);
    const raii::UniqueLocal owner{reinterpret_cast<HLOCAL>(argv)};
    if (!argv) return false;
    for (int i = 0; i < count; ++i) {
        const std::wstring element = argv[i];
        if (NoCase::Contains(element, L".msi") ||
            (element.size() >= 2 && element.front() == L'{' && element.back() == L'}')) {
            *target = element;
            return true;
        }
    }
    return false;
}

bool InstallUtility::GetOutputFilePath(const ComponentInfo& info, std::wstring* path) {
    path->clear();
    if (!info.IsValid()) return false;
    std::wstring candidate = info.file;
    if (info.isMsiexec) {
        if (!GetMsiexecTarget(info.arguments, &candidate)) return false;
        // The product code that msiexec is to act on; a file name is looked for like any other.
        if (IsProductCodePath(candidate)) {
            *path = candidate;
            return true;
        }
    }

    if (!::PathIsRelativeW(candidate.c_str()) && Utility::PathExists(candidate)) {
        *path = candidate;
        return true;
    }
    // A relative name stays inside the folder it is looked up in.
    std::wstring joined;
    if (!sourceDir_.empty() && Utility::JoinInside(sourceDir_, candidate, &joined) && Utility::PathExists(joined)) {
        *path = joined;
        return true;
    }
    if (!settingsDir_.empty() && !NoCase::Equals(settingsDir_, sourceDir_) &&
        Utility::JoinInside(settingsDir_, candidate, &joined) && Utility::PathExists(joined)) {
        *path = joined;
        return true;
    }

    // Found nowhere: the download target, in the run's private download folder under its relative name (or
    // its last element, for a name that would lead out of the folder).
    if (!EnsureDownloadFolder()) return false;
    if (Utility::JoinInside(downloadFolder_, candidate, path)) return true;
    std::wstring fileName = candidate;
    Utility::StripPath(&fileName);
    return Utility::JoinInside(downloadFolder_, fileName, path);
}

bool InstallUtility::EnsureDownloadFolder() {
    if (!downloadFolder_.empty()) return true;
    if (Utility::CreatePrivateFolder(Utility::GetTempPath(), L"TidewellDownload", &downloadFolder_)) return true;
    Log(L"InstallUtility::GetOutputFilePath failed: The download folder could not be created. Error: %lu.",
        ::GetLastError());
    return false;
}

void InstallUtility::AddToArguments(ComponentInfo* info, bool reinstall) {
    if (!info->isMsiexec) return;
    if (reinstall) {
        if (!NoCase::Contains(info->arguments, L"REINSTALL=")) {
            info->arguments += L" REINSTALL=ALL";
            Log(L"InstallUtility::AddToArguments status: Added the REINSTALL property.");
        } else {
            Log(L"InstallUtility::AddToArguments status: Did not add the REINSTALL property.");
        }
        if (!NoCase::Contains(info->arguments, L"REINSTALLMODE=")) {
            info->arguments += L" REINSTALLMODE=vomus";
            Log(L"InstallUtility::AddToArguments status: Added the REINSTALLMODE property.");
        } else {
            Log(L"InstallUtility::AddToArguments status: Did not add the REINSTALLMODE property.");
        }
    }
    if (NoCase::Contains(info->arguments, L"/l")) return;
    const std::wstring logPath = GetInstallerLogPath(*info);
    // The log path is one argument of its own, whatever the component's name holds.
    if (!logPath.empty()) info->arguments += L" /l*v " + Utility::QuoteArgument(logPath);
}

std::wstring InstallUtility::GetInstallerLogPath(const ComponentInfo& info) {
    std::wstring path;
    if (logDirectory_.empty() || !Utility::JoinInside(logDirectory_, info.name + L".log", &path)) return {};
    return path;
}

bool InstallUtility::EnsureInternetUtility() {
    if (!internetUtilityCreated_) {
        internetUtilityCreated_ = true;
        internetUtility_ = std::make_unique<InternetUtility>();
        std::wstring logPath;
        if (!logDirectory_.empty() && Utility::JoinInside(logDirectory_, tidewell::kDownloadLogFile, &logPath)) {
            internetUtility_->SetLogPath(logPath);
            internetUtility_->EnableLogging();
        }
    }
    return internetUtility_ != nullptr;
}

bool InstallUtility::IsInternetAvailable() {
    return EnsureInternetUtility() && internetUtility_->CheckInternetConnection() == ERROR_SUCCESS;
}

DWORD InstallUtility::DownloadInstaller(const std::wstring& urlList, const std::wstring& target) {
    DWORD result = ERROR_SUCCESS;
    for (const auto& url : Utility::Split(urlList, L';')) {
        Log(L"InstallUtility::DownloadInstaller status: Attempting to download '%ls'.",
            Utility::WithoutCredentials(url).c_str());
        result = DownloadFile(url, target);
        Log(L"InstallUtility::DownloadInstaller status: DownloadFile result: %lu.", result);
        if (result == ERROR_SUCCESS) break;
    }
    // What a failed download leaves (a cut file, an error page) must not be found later as the installer, by
    // another component of the same file name.
    if (result != ERROR_SUCCESS && Utility::PathExists(target)) {
        Log(L"InstallUtility::DownloadInstaller status: Deleting what the failed download left.");
        if (!::DeleteFileW(target.c_str()))
            Log(L"InstallUtility::DownloadInstaller status: Failed to delete it. Error %lu.", ::GetLastError());
    }
    return result;
}

DWORD InstallUtility::DownloadFile(const std::wstring& url, const std::wstring& target) {
    if (url.empty() || target.empty()) return ERROR_INVALID_PARAMETER;
    EnsureInternetUtility();
    if (Utility::PathExists(target)) {
        Log(L"InstallUtility::DownloadFile status: Deleting pre-existing target file.");
        if (!::DeleteFileW(target.c_str()))
            Log(L"InstallUtility::DownloadFile status: Failed to delete target file. Error %lu.", ::GetLastError());
    }
    if (NoCase::StartsWith(url, L"ftp://")) {
        const DWORD result = internetUtility_->DownloadUsingFTP(url, target);
        Log(L"InstallUtility::DownloadFile status: DownloadUsingFTP result: %lu.", result);
        return result;
    }
    if (NoCase::StartsWith(url, L"http://") || NoCase::StartsWith(url, L"https://")) {
        const DWORD result = internetUtility_->DownloadUsingHTTP(url, target);
        Log(L"InstallUtility::DownloadFile status: DownloadUsingHTTP result: %lu.", result);
        return result;
    }
    Log(L"InstallUtility::DownloadFile error: Unknown download protocol.");
    return tidewell::kErrorUnknownDownloadScheme;
}

void InstallUtility::SetProgramCompatibility(const std::wstring& path) {
    raii::RegKey key;
    if (::RegCreateKeyW(HKEY_CURRENT_USER, tidewell::kCompatibilityAssistantKey, key.put()) != ERROR_SUCCESS) return;
    const DWORD one = 1;
    ::RegSetValueExW(key.get(), path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    ::RegFlushKey(key.get());
}

DWORD InstallUtility::RunProgram(const std::wstring& path, const std::wstring& arguments, bool* ran) {
    // Property values may carry passwords or keys: the log shows their names only.
    return Utility::RunLogged([this](auto... args) { Log(args...); }, L"InstallUtility::RunProgram", path, arguments,
                              Utility::MaskArgumentValues(arguments), SW_MINIMIZE, ran);
}
