/*
 * Runs one pass over an additional settings file for an install, an uninstall or another mode such
 * as a repair, and reports whether at least one step succeeded. Process checks its arguments,
 * stores them in members and opens the file; the steps then find paths, product facts and the
 * in-use flag there, so it has to come first. Component installers run in every mode. After them
 * an uninstall only deletes the kept copy of the file, while other modes apply the sections and
 * refresh that copy. The folder getters and the section helpers further down serve those section
 * steps.
 */
#include "AdditionalSettingsFile.h"

#include "CustomInstallUtility.h"
#include "Logger.h"
#include "common/NoCase.h"
#include "Utility.h"
#include "TidewellNames.h"

#include <shlwapi.h>

#include <cstdio>

// Both objects are held by reference, so they must outlive this one.
AdditionalSettingsFile::AdditionalSettingsFile(Environment& environment, Logger& logger)
    : environment_(environment), logger_(logger) {}

// The result is false when a check fails or no step succeeds. A missing settings file is not an
// error, since the file is optional. Modes are compared without regard to case, and anything that
// is neither install nor uninstall takes the same branch as an install, but with the looser source
// folder checks.
bool AdditionalSettingsFile::Process(const std::wstring& mode, const std::wstring& sourceDir,
                                     const std::wstring& settingsFilePath, const ProductInfo& productInfo) {
    const bool install = NoCase::Equals(mode, L"install");
    const bool uninstall = NoCase::Equals(mode, L"uninstall");

    // Only an install insists on a source folder. A repair or an uninstall can run when the
    // original media is gone, so for them an empty or missing folder passes both checks.
    if (sourceDir.empty() && install) {
        logger_.Log(L"AdditionalSettingsFile::Process failed: sourceDir is empty.");
        return false;
    }
    if (!sourceDir.empty() && !Utility::IsDirectory(sourceDir) && install) {
        logger_.Log(L"AdditionalSettingsFile::Process failed: sourceDir is not a directory.");
        return false;
    }
    if (!productInfo.IsValid()) {
        logger_.Log(L"AdditionalSettingsFile::Process failed: productInfo is invalid.");
        return false;
    }

    // Stored before the first early return that counts as success, and before any step, because
    // the steps take no paths of their own and read these members instead.
    sourceDir_ = sourceDir;
    settingsFilePath_ = settingsFilePath;
    productInfo_ = productInfo;

    if (settingsFilePath_.empty() || !Utility::PathExists(settingsFilePath_)) {
        logger_.Log(L"AdditionalSettingsFile::Process status: No additional settings file is in use.");
        return true;
    }

    // ProductPath builds on this value, so it has to be known before a step asks for a data
    // folder.
    programDataPath_ = Utility::GetProgramDataPath();
    if (programDataPath_.empty()) {
        logger_.Log(L"AdditionalSettingsFile::Process failed: Failed to get the ProgramData path.");
        return false;
    }
    programFilesPath_ = Utility::GetProgramFilesPath();
    if (programFilesPath_.empty()) {
        logger_.Log(L"AdditionalSettingsFile::Process failed: Failed to get the ProgramFiles path.");
        return false;
    }

    // The share flags let the steps open the same file by name for reading and copying while this
    // handle is held. FILE_SHARE_DELETE is left out on purpose: its absence is what blocks a
    // delete or rename by others.
    file_.reset(::CreateFileW(settingsFilePath_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) {
        logger_.Log(L"AdditionalSettingsFile::Process failed: Could not open the additional settings file.");
        return false;
    }
    // StepMayRun and InstallAdditionalComponents refuse to work until this is set, so a step
    // called before Process has opened a file fails instead of reading from an empty path.
    fileInUse_ = true;
    logger_.Log(L"AdditionalSettingsFile::Process status: Processing the additional settings file '%ls'.",
                settingsFilePath_.c_str());

    // Adding up the results, rather than joining the calls with ||, makes every step run whatever
    // the earlier ones returned. If one step returns true and all others false, the count is 1 and
    // Process returns true. A step with nothing to do can count as well:
    // InstallAdditionalComponents returns true when no components are listed.
    int succeeded = 0;
    succeeded += InstallAdditionalComponents(mode) ? 1 : 0;
    if (uninstall) {
        // The settings file may be the kept copy itself. With the handle still open, the delete in
        // the next step would then end in a sharing violation.
        file_.reset();
        succeeded += UninstallAdditionalSettingsFile() ? 1 : 0;
    } else {
        succeeded += ProcessKeyAssignments() ? 1 : 0;
        succeeded += ProcessConfigurationChanges() ? 1 : 0;
        succeeded += ProcessConfigNames() ? 1 : 0;
        succeeded += ProcessDomains() ? 1 : 0;
        succeeded += ProcessVoiceProfilesChanges() ? 1 : 0;
        succeeded += ProcessDevices() ? 1 : 0;
        succeeded += ProcessAppConfiguration() ? 1 : 0;
        succeeded += InstallAdditionalSettingsFile() ? 1 : 0;
    }
    file_.reset();
    return succeeded > 0;
}

namespace {

// An empty path yields an empty string and not defaultValue; the default applies only when there
// is a file name to read from.
std::wstring ReadProductInformation(const std::wstring& settingsFilePath, const wchar_t* key,
                                    const std::wstring& defaultValue) {
    if (settingsFilePath.empty()) return {};
    std::wstring value;
    Utility::ReadIniString(tidewell::kProductInformationSection, key, defaultValue, &value, settingsFilePath);
    return value;
}

}  // namespace

// Static, like ReadProductLanguages, so a caller can read these values before it has the
// ProductInfo that Process requires.
std::wstring AdditionalSettingsFile::ReadProductVersion(const std::wstring& settingsFilePath,
                                                        const std::wstring& defaultValue) {
    return ReadProductInformation(settingsFilePath, tidewell::kProductVersionKey, defaultValue);
}

std::wstring AdditionalSettingsFile::ReadProductLanguages(const std::wstring& settingsFilePath,
                                                          const std::wstring& defaultValue) {
    return ReadProductInformation(settingsFilePath, tidewell::kProductLanguagesKey, defaultValue);
}

// True when no components are listed or at least one installer returned 0. The setup calls come
// first because the installer object needs its folders before RunInstaller.
bool AdditionalSettingsFile::InstallAdditionalComponents(const std::wstring& mode) {
    if (!fileInUse_) {
        logger_.Log(
            L"AdditionalSettingsFile::InstallAdditionalComponents failed: No Additional Settings file is in use.");
        return false;
    }
    CustomInstallUtility installer{environment_, logger_};
    // The source folder is handed over in every mode, but an uninstall goes on when it is refused,
    // in line with the checks in Process.
    if (!installer.SetSourceDir(sourceDir_) && !NoCase::Equals(mode, L"uninstall")) {
        logger_.Log(
            L"AdditionalSettingsFile::InstallAdditionalComponentsfailed: CustomInstallUtility::SetSourceDir "
            L"returned false.");
        return false;
    }
    if (!installer.SetSettingsFilePath(settingsFilePath_)) {
        logger_.Log(
            L"AdditionalSettingsFile::InstallAdditionalComponents failed: "
            L"CustomInstallUtility::SetSettingsFilePath returned false.");
        return false;
    }
    // A refused log folder is only reported; it is no reason to leave the components out.
    if (logger_.IsEnabled() && !installer.SetLogDirectoryPath(logger_.GetLogDirectory())) {
        logger_.Log(
            L"AdditionalSettingsFile::InstallAdditionalComponents failed: "
            L"CustomInstallUtility::SetLogDirectoryPath returned false.");
    }

    std::wstring components;
    Utility::ReadIniString(tidewell::kOptionsSection, tidewell::kAdditionalComponentsKey, L"", &components,
                           settingsFilePath_);
    if (components.empty()) {
        logger_.Log(
            L"AdditionalSettingsFile::InstallAdditionalComponents status: No additional components were "
            L"specified.");
        return true;
    }
    logger_.Log(L"AdditionalSettingsFile::InstallAdditionalComponents status: AdditionalComponents key: %ls.",
                components.c_str());

    bool anySucceeded = false;
    // The installers run in the listed order and one failure does not stop the rest. Return codes
    // of 5, 0 and 5 give true; only when none is 0 does the step fail.
    for (const auto& name : Utility::Split(components)) {
        logger_.Log(L"AdditionalSettingsFile::InstallAdditionalComponents status: Running installer %ls.",
                    name.c_str());
        if (installer.RunInstaller(name, mode) == 0) anySucceeded = true;
    }
    if (!anySucceeded) {
        logger_.Log(
            L"AdditionalSettingsFile::InstallAdditionalComponents failed: All additional components "
            L"installers failed.");
        return false;
    }
    return true;
}

namespace {

// Compares full path names without regard to case, not the identity of the files. When either name
// cannot be resolved the answer is false, and the caller goes on to try the copy.
bool IsSameFile(const std::wstring& a, const std::wstring& b) {
    std::wstring fullA, fullB;
    return Utility::FullPathName(a, &fullA) && Utility::FullPathName(b, &fullB) && NoCase::Equals(fullA, fullB);
}

}  // namespace

// Creates the information folder when needed and puts the settings file there under its fixed
// name, whatever the source file was called. Without an information folder there is nowhere to
// keep it, and the step counts as failed.
bool AdditionalSettingsFile::InstallAdditionalSettingsFile() {
    const std::wstring& folder = productInfo_.installationInformation;
    if (folder.empty()) return false;
    if (!Utility::CreateDirectoryTree(folder)) return false;
    std::wstring target = folder;
    if (!Utility::PathAppendW(&target, tidewell::kSettingsFileName)) return false;
    // A repair that found no other file runs from the kept copy itself: it is already where it belongs, and
    // copying a file onto itself would only fail with a sharing violation.
    if (IsSameFile(settingsFilePath_, target)) {
        logger_.Log(
            L"AdditionalSettingsFile::InstallAdditionalSettingsFile status: The settings file '%ls' is the "
            L"kept copy already.",
            target.c_str());
        return true;
    }
    // FALSE lets the copy replace an older one, so installing again with a changed file leaves the
    // newer settings for later repairs.
    if (!::CopyFileW(settingsFilePath_.c_str(), target.c_str(), FALSE)) {
        logger_.Log(
            L"AdditionalSettingsFile::InstallAdditionalSettingsFile failed: The file '%ls' could not be copied "
            L"to '%ls'. Last error: %#x.",
            settingsFilePath_.c_str(), target.c_str(), ::GetLastError());
        return false;
    }
    logger_.Log(
        L"AdditionalSettingsFile::InstallAdditionalSettingsFile status: Copied the settings file '%ls' to '%ls'.",
        settingsFilePath_.c_str(), target.c_str());
    return true;
}

// A folder or copy that is already gone counts as success, so a repeated uninstall does not fail
// here. Only an empty folder name or a failed delete gives false; folders that cannot be removed
// are logged and do not change the result.
bool AdditionalSettingsFile::UninstallAdditionalSettingsFile() {
    const std::wstring& folder = productInfo_.installationInformation;
    if (folder.empty()) return false;
    if (!Utility::IsDirectory(folder)) return true;
    std::wstring copy = folder;
    if (!Utility::PathAppendW(&copy, tidewell::kSettingsFileName) || !Utility::PathExists(copy)) return true;

    logger_.Log(L"AdditionalSettingsFile::UninstallAdditionalSettingsFile status: Deleting the settings file '%ls'.",
                copy.c_str());
    if (!::DeleteFileW(copy.c_str())) {
        logger_.Log(
            L"AdditionalSettingsFile::UninstallAdditionalSettingsFile status: Failed to delete '%ls'. Last "
            L"error: %#x.",
            copy.c_str(), ::GetLastError());
        return false;
    }

    // Only empty folders go, so files that others placed there survive.
    const auto removeIfEmpty = [this](const std::wstring& path) {
        if (!Utility::IsDirectory(path) || !::PathIsDirectoryEmptyW(path.c_str())) return;
        logger_.Log(L"AdditionalSettingsFile::UninstallAdditionalSettingsFile status: Deleting the directory '%ls'.",
                    path.c_str());
        if (!::RemoveDirectoryW(path.c_str()))
            logger_.Log(
                L"AdditionalSettingsFile::UninstallAdditionalSettingsFile status: Failed to delete the "
                L"directory '%ls'.",
                path.c_str());
    };
    // The inner folder has to go first, since its parent can be empty only once it is gone.
    removeIfEmpty(folder);
    // The bundle passes the folder with a trailing backslash; without it the parent is the folder itself.
    std::vector<wchar_t> trimmed(folder.begin(), folder.end());
    // PathRemoveBackslashW edits its argument in place and needs a writable, terminated buffer.
    // "C:\Info\App\" becomes "C:\Info\App", whose parent is then "C:\Info".
    trimmed.push_back(L'\0');
    ::PathRemoveBackslashW(trimmed.data());
    std::wstring parent = trimmed.data();
    if (Utility::RemoveFileSpec(&parent)) removeIfEmpty(parent);
    return true;
}

bool AdditionalSettingsFile::IsProductInfoValid() const { return productInfo_.IsValid(); }

// With the base "C:\ProgramData", product "App", version "2020" and leaf "Settings" the result is
// "C:\ProgramData\Orinthal\App\2020\Settings". The path is only composed here; ProductFolder
// checks that it exists.
std::wstring AdditionalSettingsFile::ProductPath(const std::wstring& base, const wchar_t* leaf) const {
    // The product name and version become folder names of their own, never paths that lead elsewhere.
    if (!IsProductInfoValid() || !Utility::IsPlainName(productInfo_.product) ||
        !Utility::IsPlainName(productInfo_.version))
        return {};
    wchar_t buffer[MAX_PATH] = {};
    const int length = std::swprintf(buffer, MAX_PATH, L"%ls\\Orinthal\\%ls\\%ls\\%ls", base.c_str(),
                                     productInfo_.product.c_str(), productInfo_.version.c_str(), leaf);
    // swprintf returns a negative number when the text and its terminator do not fit, so the
    // longest accepted path has 259 characters. A longer one gives an empty result, never a
    // shortened path that could name another folder.
    if (length < 0 || length >= MAX_PATH) return {};
    return buffer;
}

// Callers get either an existing folder or an empty string, so a test for empty is enough. It
// depends on the ProgramData path and product facts stored by Process.
std::wstring AdditionalSettingsFile::ProductFolder(const wchar_t* leaf) const {
    // A base path that does not fit a path buffer counts as not found.
    std::wstring folder = ProductPath(programDataPath_, leaf);
    return Utility::IsDirectory(folder) ? folder : std::wstring();
}

std::wstring AdditionalSettingsFile::GetScriptsDirectory() const { return ProductFolder(L"Scripts"); }

std::wstring AdditionalSettingsFile::GetSettingsDirectory() const { return ProductFolder(L"Settings"); }

namespace {

// An empty parent gives an empty result, which lets the getters below chain without checks in
// between. The name must be a plain one and the folder must exist; nothing is created here.
std::wstring SubFolder(const std::wstring& folder, const std::wstring& name) {
    std::wstring path;
    if (folder.empty() || !Utility::IsPlainName(name) || !Utility::JoinInside(folder, name, &path) ||
        !Utility::IsDirectory(path))
        return {};
    return path;
}

}  // namespace

std::wstring AdditionalSettingsFile::GetVoiceProfilesDirectory() const {
    return SubFolder(GetSettingsDirectory(), L"VoiceProfiles");
}

// The language is used as a folder name, so "deu" leads to the "deu" folder below Scripts, and a
// language without an installed folder gives an empty string.
std::wstring AdditionalSettingsFile::GetLanguageScriptsDirectory(const std::wstring& lang) const {
    return SubFolder(GetScriptsDirectory(), lang);
}

std::wstring AdditionalSettingsFile::GetLanguageSettingsDirectory(const std::wstring& lang) const {
    return SubFolder(GetSettingsDirectory(), lang);
}

// The step name serves only the log line. The product facts are checked just for steps that ask
// for it, so the others can run without them.
bool AdditionalSettingsFile::StepMayRun(const wchar_t* step, bool needsProductInfo) {
    if (!fileInUse_) {
        logger_.Log(L"AdditionalSettingsFile::%ls failed: No Additional Settings file is in use.", step);
        return false;
    }
    if (needsProductInfo && !IsProductInfoValid()) {
        logger_.Log(L"AdditionalSettingsFile::%ls failed: productInfo is invalid.", step);
        return false;
    }
    return true;
}

// False means that there is nothing to apply, not that reading failed. The entries replace
// whatever data held before.
bool AdditionalSettingsFile::ReadSection(const wchar_t* step, const wchar_t* section, const wchar_t* nothingSpecified,
                                         SectionData* data) {
    bool cut = false;
    *data = Utility::ReadIniSection(section, settingsFilePath_, &cut);
    // An overlong section is still used as far as it was read; the warning gives the number of
    // entries kept so that the cut can be found in the file.
    if (cut)
        logger_.Log(
            L"AdditionalSettingsFile::%ls status: The section '%ls' is longer than %zu characters; the entries "
            L"beyond the first %zu are not applied.",
            step, section, Utility::kMaxIniSectionCharacters, data->size());
    if (!data->empty()) return true;
    logger_.Log(L"AdditionalSettingsFile::%ls status: %ls", step, nothingSpecified);
    return false;
}

// Every valid entry is applied, even after an earlier one failed. Of three entries where the first
// applies, the second cannot be split and the third is refused, the result is still true. The
// apply function must be set, because calling an empty boost::function throws.
bool AdditionalSettingsFile::ApplyEntries(const SectionData& sectionData, bool allowEmptyValue,
                                          const InvalidEntry& invalid, const EntryAction& apply) {
    bool anyApplied = false;
    for (const auto& entry : sectionData) {
        std::wstring key;
        std::wstring value;
        if (!Utility::SplitKeyValue(entry, &key, &value, allowEmptyValue)) {
            // The handler for invalid entries is optional; without one they are passed over
            // silently.
            if (invalid) invalid(entry);
            continue;
        }
        if (apply(key, value)) anyApplied = true;
    }
    return anyApplied;
}

// On success path holds the joined name; on false the caller must drop the entry and not use path.
// Unlike the step names above, caller is logged as given, so it has to carry its class prefix
// itself.
bool AdditionalSettingsFile::ResolveDataFile(const std::wstring& caller, const std::wstring& folder,
                                             const std::wstring& item, std::wstring* path) {
    if (Utility::JoinInside(folder, item, path)) return true;
    logger_.Log(L"%ls status: The file '%ls' does not name a file inside '%ls'. The entry is skipped.", caller.c_str(),
                item.c_str(), folder.c_str());
    return false;
}
