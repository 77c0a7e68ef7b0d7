/*
 * Carries a product's post-install run from the command line to the exit code. Run resolves the
 * version and the settings file, gives both to the environment, then records the full version in
 * the registry or, for an uninstall, compares against that record; the settings file is processed
 * next and an uninstall's registry entries go last. The getters compute on first use and keep the
 * result in a member, where an empty string means "not known yet". They call one another, so order
 * matters: the version must be kept before the installation-information path is built. An
 * expansion failure is remembered until the exit code is chosen.
 */
#include "App.h"

#include "AdditionalSettingsFile.h"
#include "FileVersion.h"
#include "common/NoCase.h"
#include "ProductInfo.h"
#include "Utility.h"
#include "TidewellNames.h"

#include "common/Raii.h"

#include <clocale>
#include <cstdlib>

namespace {

bool IsProductName(const std::wstring& name) {
    return Utility::IsPlainName(name) && name.find(L"${") == std::wstring::npos;
}

// The system's ANSI code page becomes the process's locale, which the C runtime's character and conversion
// functions follow (case-insensitive comparisons do not: they fold by common/NoCase.h's rule).
void UseAnsiCodePageLocale() { std::setlocale(LC_ALL, ".ACP"); }

std::wstring FormatVersion(const FileVersion& version) {
    return std::to_wstring(version.Major()) + L"." + std::to_wstring(version.Minor()) + L"." +
           std::to_wstring(version.Build()) + L"." + std::to_wstring(version.Revision());
}

}  // namespace

// The mode is stored as it was typed, so the comparison has to ignore case.
bool App::IsUninstall() const { return NoCase::Equals(mode_, L"uninstall"); }

int App::Run() {
    UseAnsiCodePageLocale();
    com_.emplace();  // for the shell calls of the run; a failure does not stop it

    // A bad command line ends the run before the logger is initialized, so only the exit code
    // reports it.
    if (!ParseCommandLine()) return tidewell::kExitFailure;

    // Help is answered before the log, the environment or the registry is touched. It needs no
    // product name, because the parser waives that requirement when help is requested.
    if (helpRequested_) {
        ::MessageBoxW(nullptr, kUsageText, L"Usage", MB_ICONINFORMATION | MB_OK);
        return tidewell::kExitSuccess;
    }

    (void)logger_.Init(log_);

    // The version has to be resolved before the settings file. Once it is kept,
    // GetAdditionalSettings can also search the installation-information folder, whose path
    // depends on the version; asked first, a repair without a source folder would give the
    // environment an empty settings path.
    const std::wstring version = GetProductVersion();
    const std::wstring product = product_;
    const std::wstring settings = GetAdditionalSettings();
    const std::wstring sourceDir = sourceDir_;
    if (!environment_.Initialize(sourceDir, settings, product, version)) {
        logger_.Log(L"App::Run error: Failed to initialize the environment object.");
        return tidewell::kExitFailure;
    }
    // The product name and version name folders and registry keys: each must be one plain name, and one
    // without variable references, which the key paths would expand and the folder paths would not.
    for (const auto& [what, name] : {std::pair{L"product name", product}, std::pair{L"product version", version}}) {
        // Empty names pass: a run without arguments has no product name and still has to get
        // through.
        if (name.empty() || IsProductName(name)) continue;
        logger_.Log(L"App::Run error: The %ls '%ls' is not a plain folder name.", what, name.c_str());
        return Exit(false);
    }

    logger_.Log(
        L"App::Run status:\n    Mode: %ls\n    Source Directory: %ls\n    Additional Settings File: %ls\n"
        L"    Product: %ls\n    Product Version: %ls\n    Product Languages: %ls\n"
        L"    Product Full Version: %ls",
        mode_.c_str(), sourceDir_.c_str(), GetAdditionalSettings().c_str(), product_.c_str(),
        GetProductVersion().c_str(), GetProductLanguages().c_str(), GetProductFullVersion().c_str());

    // Install and repair record the full version before the settings are processed, and a failed
    // write does not stop them. An uninstall that is to be ignored leaves here with success,
    // before any setting is processed or any key deleted.
    if (!IsUninstall())
        (void)CreateComponentsRegistryEntry();
    else if (ShouldIgnoreUninstallRequest())
        return tidewell::kExitSuccess;

    // Braced initializers are evaluated from left to right, so the version is kept by the time the
    // installation-information path is asked for.
    const ProductInfo productInfo{product_, GetProductVersion(), GetProductLanguages(),
                                  GetInstallationInformationPath()};
    AdditionalSettingsFile additionalSettingsFile{environment_, logger_};

    bool ok = false;
    if (useAdditionalSettings_)
        ok = additionalSettingsFile.Process(mode_, sourceDir_, GetAdditionalSettings(), productInfo);

    // The registry cleanup does not depend on the outcome of the settings: it runs even when
    // processing failed or was switched off, and its own failures do not change the exit code
    // unless an expansion was too long.
    if (IsUninstall()) {
        (void)DeleteAppConfigurationKey();
        (void)DeleteComponentsRegistryEntry();
    }

    // With settings switched off, `ok` is still false but does not count. With them on, a failed
    // Process gives exit code 1, and so does an expansion failure anywhere in the run, even one
    // whose caller dropped the result.
    return Exit(!(useAdditionalSettings_ && !ok) && !expansionFailed_);
}

int App::Exit(bool success) {
    if (!success) {
        logger_.Log(L"App::Run status: Returning EXIT_FAILURE.");
        return tidewell::kExitFailure;
    }
    logger_.Log(L"App::Run status: Returning EXIT_SUCCESS.");
    return tidewell::kExitSuccess;
}

bool App::Expand(const wchar_t* caller, const std::wstring& text, std::wstring* expanded) {
    if (environment_.Expand(text, expanded)) return true;
    logger_.Log(L"%ls failed: The expansion of '%ls' is longer than %zu characters.", caller, text.c_str(),
                Environment::kMaxExpandedLength);
    // Never reset, so callers may ignore a false result and the run still ends as a failure.
    expansionFailed_ = true;
    return false;
}

// Looks in three places: the path given as an option, the source folder, then the
// installation-information folder. Only a path that exists is kept; a miss returns an empty string
// and the next call searches again, which lets a repair or uninstall find the file once the
// version is known.
std::wstring App::GetAdditionalSettings() {
    if (!keptAdditionalSettings_.empty()) return keptAdditionalSettings_;

    // An option that names a missing file is not an error; the search goes on with the source
    // folder.
    if (!additionalSettings_.empty() && Utility::PathExists(additionalSettings_)) {
        keptAdditionalSettings_ = additionalSettings_;
        return keptAdditionalSettings_;
    }

    std::wstring candidate;
    if (!sourceDir_.empty()) {
        candidate = sourceDir_;
        if (!Utility::PathAppendW(&candidate, tidewell::kSettingsFileName)) {
            logger_.Log(L"App::GetAdditionalSettings failed: Utility::PathAppendW returned false.");
            return {};
        }
    }

    // The copy kept in the installation-information folder serves repairs and uninstalls only. The product
    // version getter calls this one before it keeps its value, so that first call never looks there.
    if ((candidate.empty() || !Utility::PathExists(candidate)) && !keptProductVersion_.empty() &&
        !NoCase::Equals(mode_, L"install")) {
        std::wstring kept = GetInstallationInformationPath();
        if (Utility::IsDirectory(kept)) {
            if (!Utility::PathAppendW(&kept, tidewell::kSettingsFileName)) {
                logger_.Log(L"App::GetAdditionalSettings failed: Utility::PathAppendW returned false.");
                return {};
            }
            // The kept copy replaces the source folder's candidate only when it exists, so a
            // failed lookup leaves the candidate as it was.
            if (Utility::PathExists(kept)) candidate = kept;
        }
    }

    if (!candidate.empty() && Utility::PathExists(candidate)) keptAdditionalSettings_ = candidate;
    return keptAdditionalSettings_;
}

std::wstring App::GetProductVersion() {
    if (!keptProductVersion_.empty()) return keptProductVersion_;

    std::wstring version = version_;
    if (version.empty()) version = std::to_wstring(FileVersion().Major());

    // This call and GetAdditionalSettings refer to each other. The value is kept only after it
    // returns, and the other side asks for the installation path only when a version is kept, so
    // the two cannot recurse or build a path from an unfinished version.
    const std::wstring settings = GetAdditionalSettings();
    if (!settings.empty()) version = AdditionalSettingsFile::ReadProductVersion(settings, version);

    keptProductVersion_ = version;
    return keptProductVersion_;
}

std::wstring App::GetProductFullVersion() {
    if (!keptProductFullVersion_.empty()) return keptProductFullVersion_;

    std::wstring fullVersion = fullVersion_;
    if (fullVersion.empty()) {
        logger_.Log(L"App::GetProductFullVersion status: Getting Product Full Version from the Tidewell component.");
        fullVersion = FormatVersion(FileVersion());
    }
    keptProductFullVersion_ = fullVersion;
    return keptProductFullVersion_;
}

// Prefers the language folders found on disk, then the language option, then "enu", and lets the
// settings file replace the result. The version is resolved first so that the settings lookup near
// the end can also reach the installation-information folder.
std::wstring App::GetProductLanguages() {
    if (!keptProductLanguages_.empty()) return keptProductLanguages_;
    (void)GetProductVersion();

    std::wstring languages;
    std::wstring localeFolder;
    if (Expand(L"App::GetProductLanguages", tidewell::kLocaleFolderPattern, &localeFolder) &&
        Utility::PathExists(localeFolder)) {
        wchar_t fullPath[MAX_PATH] = {};
        const DWORD length = ::GetFullPathNameW(localeFolder.c_str(), MAX_PATH, fullPath, nullptr);
        std::wstring pattern = fullPath;
        // GetFullPathNameW returns 0 on failure and the needed size when the buffer is too small,
        // so only a length below MAX_PATH means that `fullPath` was filled.
        if (length > 0 && length < MAX_PATH && Utility::PathAppendW(&pattern, L"*")) {
            std::vector<std::wstring> found;
            WIN32_FIND_DATAW data = {};
            raii::UniqueFind find{::FindFirstFileW(pattern.c_str(), &data)};
            // FindFirstFileW has already filled `data` with the first entry, so the body runs once
            // before FindNextFileW is called; a failed search skips the loop.
            for (bool more = static_cast<bool>(find); more; more = ::FindNextFileW(find.get(), &data)) {
                const std::wstring name = data.cFileName;
                // A language is a folder whose name has exactly three characters. This also drops
                // the "." and ".." entries.
                if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name.size() == 3) found.push_back(name);
            }
            if (!found.empty()) {
                // "enu" is added only when other folders were found: deu and fra give
                // "deu|fra|enu". With none found the list stays empty and the language option
                // below decides.
                if (!Utility::ContainsNoCase(found, L"enu")) found.push_back(L"enu");
                for (const auto& name : found) languages += (languages.empty() ? L"" : L"|") + name;
            }
        }
    }

    if (languages.empty()) {
        languages = language_;
        // The option may already be a list. "deu" becomes "deu|enu", while "ENU|deu" stays as it
        // is because the search ignores case.
        if (!languages.empty() && !NoCase::Contains(languages, L"enu")) languages += L"|enu";
        if (languages.empty()) languages = L"enu";
    }

    const std::wstring settings = GetAdditionalSettings();
    if (!settings.empty()) languages = AdditionalSettingsFile::ReadProductLanguages(settings, languages);

    keptProductLanguages_ = languages;
    return keptProductLanguages_;
}

// Builds the path from the kept version without resolving it, and keeps the result for the rest of
// the run. Call it only after GetProductVersion, or a path made with an empty version would stay.
std::wstring App::GetInstallationInformationPath() {
    if (!keptInstallationInformation_.empty()) return keptInstallationInformation_;
    std::wstring path = installInfo_;
    if (path.empty()) path = Utility::GetInstallationInformationPath(product_, keptProductVersion_);
    keptInstallationInformation_ = path;
    return keptInstallationInformation_;
}

// A variable the environment does not know stays as written (a run without arguments keys on "${Product}").
bool App::ComponentsKeyPath(const wchar_t* caller, std::wstring* keyPath) {
    return Expand(caller, tidewell::kComponentsKeyPattern, keyPath);
}

bool App::CreateComponentsRegistryEntry() {
    std::wstring keyPath;
    if (!ComponentsKeyPath(L"App::CreateComponentsRegistryEntry", &keyPath)) return false;
    raii::RegKey key;
    // Opens the key if it exists and creates it otherwise, so a repair or a second install
    // overwrites the earlier value.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS) {
        logger_.Log(L"App::CreateComponentsRegistryEntry failed: The '%ls' key could not be created.", keyPath.c_str());
        return false;
    }
    const std::wstring fullVersion = GetProductFullVersion();
    if (::RegSetValueExW(key.get(), tidewell::kComponentsValueName, 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(fullVersion.c_str()),
                         static_cast<DWORD>((fullVersion.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
        logger_.Log(L"App::CreateComponentsRegistryEntry failed: The Tidewell entry could could not be written.");
        return false;
    }
    logger_.Log(
        L"App::CreateComponentsRegistryEntry status: Wrote the Tidewell entry to [HKEY_LOCAL_MACHINE\\%ls], "
        L"value: %ls.",
        keyPath.c_str(), fullVersion.c_str());
    return true;
}

bool App::DeleteComponentsRegistryEntry() {
    std::wstring keyPath;
    if (!ComponentsKeyPath(L"App::DeleteComponentsRegistryEntry", &keyPath)) return false;
    raii::RegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS) {
        logger_.Log(L"App::DeleteComponentsRegistryEntry failed: The '%ls' key could not be created.", keyPath.c_str());
        return false;
    }
    // Removes just this one value; the key and its other values stay. A value that is already gone
    // counts as a failure here, which Run ignores.
    if (::RegDeleteValueW(key.get(), tidewell::kComponentsValueName) != ERROR_SUCCESS) {
        logger_.Log(L"App::DeleteComponentsRegistryEntry failed: The Tidewell entry could could not be deleted.");
        return false;
    }
    logger_.Log(
        L"App::DeleteComponentsRegistryEntry status: Deleted the Tidewell entry from [HKEY_LOCAL_MACHINE\\%ls].",
        keyPath.c_str());
    return true;
}

bool App::DeleteAppConfigurationKey() {
    std::wstring keyPath;
    if (!Expand(L"App::DeleteAppConfigurationKey", tidewell::kAppConfigurationKeyPattern, &keyPath)) return false;
    // A 32-bit process on 64-bit Windows has to name the 64-bit view, the one
    // ProcessAppConfiguration writes to; otherwise the deletion could be redirected to the 32-bit
    // view.
    const REGSAM view = Utility::IsWow64() ? KEY_WOW64_64KEY : 0;
    // RegDeleteKeyExW refuses a key that still has subkeys. A failure, including a key that was
    // never created, returns false without a log line.
    if (::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), view, 0) != ERROR_SUCCESS) return false;
    logger_.Log(L"App::DeleteAppConfigurationKey status: Deleted the registry key [HKEY_LOCAL_MACHINE\\%ls].",
                keyPath.c_str());
    return true;
}

bool App::ShouldIgnoreUninstallRequest() {
    if (!IsUninstall()) return false;
    std::wstring installed;
    std::wstring keyPath;
    if (ComponentsKeyPath(L"App::ShouldIgnoreUninstallRequest", &keyPath))
        Utility::ReadRegistryEntry(keyPath, &installed);
    // Without a recorded version there is nothing to compare with, and the uninstall is skipped.
    if (installed.empty()) {
        logger_.Log(L"App::ShouldIgnoreUninstallRequest status: Failed to get the installed product version.");
        return true;
    }
    const std::wstring own = GetProductFullVersion();
    if (FileVersion(own).Compare(FileVersion(installed)) < 0) {
        logger_.Log(
            L"App::ShouldIgnoreUninstallRequest status: The version being uninstalled (%ls) is older than the "
            L"currently installed version (%ls). Skipping uninstall.",
            own.c_str(), installed.c_str());
        return true;
    }
    return false;
}
