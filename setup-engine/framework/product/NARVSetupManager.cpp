/*
 * Adds the product's own steps to the standard setup manager. StartSetup lets the base class go
 * first, then either compares the installed Ostrello edition with the bundle's or, in an
 * uninstall, tries to stop the product. For the launch after an install, other overrides decide
 * whether to start the product, build its path from the registry and stop the running one first.
 * An edition conflict ends the setup, whereas failing to stop the product is only logged and
 * tolerated.
 */
#include "product/NARVSetupManager.h"
// (windows.h first)
#include <shellapi.h>
#include <shlwapi.h>

#include <cwctype>

#include "BundleVariables.h"
#include "common/NoCase.h"
#include "errors/FrameworkErrors.h"
#include "process/BundleStrings.h"
#include "product/ProductRegistry.h"

using namespace framework_errors;

namespace {

constexpr wchar_t kStopProgram[] = L"Quellit.exe";
constexpr wchar_t kProductExecutable[] = L"qtx.exe";
constexpr wchar_t kRunOnceName[] = L"NARV for Windows";
constexpr wchar_t kOstrelloValue[] = L"Ostrello";
constexpr wchar_t kTargetValue[] = L"Target";
constexpr wchar_t kYes[] = L"1";
// The stop program gives up on a product that does not answer after about 40 seconds.
constexpr DWORD kStopProgramWaitMs = 60 * 1000;

// One row for each stage of the registry read: opening the key, asking for the size, reading the
// value. The second entry of each row is S_FALSE without a text, which CheckOstrello passes on as
// "nothing to compare with".
constexpr ProductValueFailures kOstrelloFailures = {
    {{E_OSTRELLO_KEY_OPEN,
      L"Failed to open NARV Registry key to get ostrello value. Key: %ls, RegOpenKeyExW result: %d"},
     {S_FALSE, nullptr}},
    {{E_OSTRELLO_SIZE,
      L"Failed to retrieve size of NARV Ostrello Value from the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW "
      L"result: %d"},
     {S_FALSE, nullptr}},
    {{E_OSTRELLO_READ,
      L"Failed to retrieve the ostrello value from the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW result: "
      L"%d"},
     {S_FALSE, nullptr}},
};

constexpr wchar_t kTargetOpenLine[] = L"Failed to open NARV Registry key. Key: %ls, RegOpenKeyExW result: %d";
constexpr wchar_t kTargetSizeLine[] =
    L"Failed to retrieve size of NARV Directory from the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW "
    L"result: %d";
constexpr wchar_t kTargetReadLine[] =
    L"Failed to retrieve the NARV Directory from the NARV Registry Key. Key: %ls, Value: %ls, RegGetValueW result: %d";
// Both entries of each row are alike, so unlike the Ostrello table this one has no quiet outcome:
// whichever entry applies, the launch gets a failure code.
constexpr ProductValueFailures kTargetFailures = {
    {{E_LAUNCH_KEY_OPEN, kTargetOpenLine}, {E_LAUNCH_KEY_OPEN, kTargetOpenLine}},
    {{E_LAUNCH_TARGET_SIZE, kTargetSizeLine}, {E_LAUNCH_TARGET_SIZE, kTargetSizeLine}},
    {{E_LAUNCH_TARGET_READ, kTargetReadLine}, {E_LAUNCH_TARGET_READ, kTargetReadLine}},
};

// A folder the product can be started from: a full path ("C:\..." or "\\server\share\...") without the
// characters that no file name holds, so that it can be neither searched for nor read as more than a path.
bool IsFullFolderPath(const std::wstring& folder) {
    // The size is tested first so that the three characters exist. "C:\Tools" passes here;
    // "C:Tools" and "Tools" do not, and PathIsUNCW then turns them down as well.
    const bool onDrive = folder.size() >= 3 && std::iswalpha(folder[0]) && folder[1] == L':' && folder[2] == L'\\';
    if (!onDrive && !::PathIsUNCW(folder.c_str())) return false;
    for (const wchar_t c : folder)
        if (c < L' ' || std::wcschr(L"\"<>|*?", c)) return false;
    return true;
}

}  // namespace

NARVSetupManager::~NARVSetupManager() = default;

// Logs the failure itself, and its callers add a line with their own context, so one failure shows
// up twice in the log.
HRESULT NARVSetupManager::ProductKeyPath(std::wstring* path) {
    const HRESULT hr = BuildProductRegistryKeyPath(Engine(), path);
    if (FAILED(hr)) return Log().Failed(hr, L"Failed to retrieve NARV Version when storing setup languages");
    return hr;
}

HRESULT NARVSetupManager::StartSetup(bool* complete, bool bundleInstalled) {
    HRESULT hr = StandardSetupManager::StartSetup(complete, bundleInstalled);
    // A setup that the base class has failed or already completed ends here, before the edition
    // check and the stop program.
    if (FAILED(hr) || (complete && *complete)) return hr;
    // Kept because hr is reused below. The caller gets the base class's own success code, not the
    // S_FALSE of an edition check without a product or the error of a tolerated stop.
    const HRESULT started = hr;

    const bool uninstall = GetBurnAction() == BOOTSTRAPPER_ACTION_UNINSTALL;
    if (uninstall) {
        // Removing the product puts no edition on the machine: nothing to compare, and a bundle that cannot
        // tell its edition must still be able to remove the product.
        Log().Info(L"Skipped the Ostrello edition check during an uninstall.");
    } else {
        hr = CheckOstrello();
        if (FAILED(hr)) return hr;
    }

    if (uninstall) {
        BOOTSTRAPPER_RELATION_TYPE relation = BOOTSTRAPPER_RELATION_NONE;
        // A missing configuration becomes E_POINTER and so takes the same path as a failed read:
        // with the relation unknown, the product is not stopped and the uninstall goes on.
        hr = Configuration() ? Configuration()->GetRelationType(&relation) : E_POINTER;
        if (FAILED(hr)) {
            Log().Tolerated(hr,
                            L"Failed to retrieve relation type from config manager to determine stopping NARV. "
                            L"Ignoring error and Skipping stop.");
        } else if (relation == BOOTSTRAPPER_RELATION_UPGRADE) {
            Log().Info(L"Skipped stopping NARV during an uninstall executed during an upgrade");
        } else {
            // No process handle is asked for, so the uninstall continues without waiting for the
            // stop program to end.
            hr = StopProduct();
            if (FAILED(hr))
                Log().Tolerated(hr,
                                L"Failed to stop NARV during StartSetup on an uninstall. Ignoring error and "
                                L"continuing uninstall.");
        }
    }
    return started;
}

// S_OK means that no conflict was found, S_FALSE that there is nothing to compare. A bundle value
// of 0 against an installed "1" gives E_OSTRELLO_EDITION_INSTALLED; 1 against "0" gives
// E_OSTRELLO_EDITION_NOT_INSTALLED.
HRESULT NARVSetupManager::CheckOstrello() {
    std::wstring packageId;
    HRESULT hr = GetProductPackageId(&packageId);
    if (FAILED(hr))
        return Log().Failed(hr, L"Failed to get the NARV Package Id when determining if ostrello was enabled.");
    const std::wstring variable = packageId + bundle_variables::kOstrelloSuffix;
    LONGLONG ostrello = 0;
    hr = Engine()->GetVariableNumeric(variable.c_str(), &ostrello);
    if (FAILED(hr)) return Log().Failed(hr, L"Failed to retrieve Ostrello Burn Variable when handling Ostrello Error.");
    std::wstring keyPath;
    hr = ProductKeyPath(&keyPath);
    if (FAILED(hr)) return Log().Failed(hr, L"Failed to retrieve NARV Registry Key Path when handling Ostrello Error.");

    std::wstring installed;
    hr = ReadProductValue(Log(), keyPath, nullptr, kOstrelloValue, kOstrelloFailures, &installed);
    if (hr != S_OK) return hr;  // a failure, or no installed product to compare with
    if (installed.empty()) return S_FALSE;

    // Any text other than "0" counts as an edition with Ostrello; the empty text has already been
    // dealt with above.
    const bool installedHasOstrello = !NoCase::Equals(installed, L"0");
    if (ostrello == 0 && installedHasOstrello)
        return Log().Failed(E_OSTRELLO_EDITION_INSTALLED,
                            L"A version of NARV with Ostrello is already installed. Please uninstall that version "
                            L"before installing a version of NARV without Ostrello.");
    if (ostrello == 1 && !installedHasOstrello)
        return Log().Failed(E_OSTRELLO_EDITION_NOT_INSTALLED,
                            L"A version of NARV without Ostrello is already installed. Please uninstall that version "
                            L"before installing a version of NARV with Ostrello.");
    return S_OK;
}

// Returns once the stop program has started, not when it has ended. A caller that wants to wait
// passes process and then owns the handle; otherwise the handle is closed on return, which does
// not end the program.
HRESULT NARVSetupManager::StopProduct(raii::UniqueHandle* process) {
    if (!AppInfo()) return Log().Failed(E_STOP_NO_APP_INFO, L"App Info Interface is null. Failed to stop NARV.");
    std::wstring folder;
    AppInfo()->GetModuleFolder(&folder);
    const std::wstring program = folder + L"\\" + kStopProgram;

    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof(start);
    // The first flag makes the shell hand back a process handle in hProcess; the second keeps it
    // from showing an error box of its own.
    start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = L"open";
    start.lpFile = program.c_str();
    start.lpDirectory = folder.c_str();
    start.nShow = SW_HIDE;
    const BOOL ok = ::ShellExecuteExW(&start);
    // Owned before the result is tested, so each way out closes it. It can be null even after a
    // successful start, which is why LaunchExeOnInstall tests it before waiting.
    raii::UniqueHandle started{start.hProcess};
    // This is a number rather than a real handle: above 32 it means success, otherwise it is the
    // error. A missing file gives 2, which is what the log line then shows.
    const auto result = reinterpret_cast<INT_PTR>(start.hInstApp);
    if (!ok || result <= 32)
        return Log().Failed(E_STOP_PROGRAM_START, L"Failed to execute Quellit.exe. Error: %d",
                            static_cast<int>(result));
    if (process) *process = std::move(started);
    return S_OK;
}

// Every doubt is answered with false: a package id or variable that cannot be read skips the
// launch, and does not fail the setup.
bool NARVSetupManager::ShouldLaunchExeOnInstall() {
    if (!StandardSetupManager::ShouldLaunchExeOnInstall() || !Engine()) return false;
    std::wstring packageId;
    HRESULT hr = GetProductPackageId(&packageId);
    if (FAILED(hr)) {
        Log().Tolerated(hr,
                        L"Failed to get the NARV Package Id when determining Launch Exe on Install. Ignoring error "
                        L"and Skipping launch exe on install");
        return false;
    }
    // Each line is used as a format with the variable's name as its only argument, so a new entry
    // needs exactly one %ls.
    const struct {
        const wchar_t* suffix;
        const wchar_t* failedLine;
    } switches[] = {
        {bundle_variables::kInstallSafeSuffix,
         L"Failed to read the %ls burn variable containing the NARV Safe Install Property value. Ignoring error and "
         L"Skipping launch exe on install"},
        {bundle_variables::kRemoteOnlySuffix,
         L"Failed to read the %ls burn variable containing the NARV Remote Only Property value. Ignoring error and "
         L"Skipping launch exe on install"},
    };
    for (const auto& option : switches) {
        const std::wstring variable = packageId + option.suffix;
        std::wstring value;
        hr = GetStringVariable(Engine(), variable.c_str(), &value);
        if (FAILED(hr)) {
            Log().Tolerated(hr, option.failedLine, variable.c_str());
            return false;
        }
        // Only the exact text "1" forbids the launch; with "0" the loop goes on to the next
        // switch.
        if (value == kYes) return false;
    }
    return true;
}

HRESULT NARVSetupManager::AppendProductExecutable(LPCWSTR folder, std::wstring* path) {
    if (!folder || !path) return E_INVALIDARG;
    // This also keeps the copy below within its buffer. The file name has 7 characters, so a
    // folder of 253 reaches 260 and is refused. One of 252 passes, but PathAppendW then has room
    // only if the folder already ends in a backslash.
    if (std::wcslen(folder) + std::wcslen(kProductExecutable) >= MAX_PATH)
        return Log().Failed(E_LAUNCH_PATH_TOO_LONG, L"The length of file path and file name are longer than MAX_PATH.");
    // The folder comes from the registry: a relative one would be looked for wherever the process stands.
    if (!IsFullFolderPath(folder)) {
        Log().Error(L"The NARV Directory is not a full folder path. Directory: %ls", folder);
        return Log().Failed(E_LAUNCH_PATH_APPEND, L"Failed to append filename to path.");
    }
    wchar_t buffer[MAX_PATH] = {};
    std::wcscpy(buffer, folder);
    // Adds the backslash where the folder lacks one: "C:\NARV" becomes "C:\NARV\qtx.exe". The
    // caller's path is assigned only after this succeeds.
    if (!::PathAppendW(buffer, kProductExecutable))
        return Log().Failed(E_LAUNCH_PATH_APPEND, L"Failed to append filename to path.");
    *path = buffer;
    return S_OK;
}

HRESULT NARVSetupManager::GetLaunchExeOnInstallInfo(std::wstring* exePath, std::wstring* runOnceName) {
    if (!exePath || !runOnceName) return E_INVALIDARG;
    // Both texts are emptied before anything can fail, and the name is set last, so a failure past
    // this point leaves neither an old path nor a name behind.
    exePath->clear();
    runOnceName->clear();
    if (!Engine())
        return Log().Failed(E_LAUNCH_NO_ENGINE,
                            L"The engine is not valid when getting launch exe on isntall information for NARV");
    std::wstring keyPath;
    HRESULT hr = ProductKeyPath(&keyPath);
    if (FAILED(hr))
        return Log().Failed(hr, L"Failed to retrieve NARV Registry key Path when getting Launch Exe Information.");
    std::wstring folder;
    hr = ReadProductValue(Log(), keyPath, nullptr, kTargetValue, kTargetFailures, &folder);
    if (FAILED(hr)) return hr;
    hr = AppendProductExecutable(folder.c_str(), exePath);
    // The registry read has succeeded by now, so the result number in this line is a fixed 0.
    if (FAILED(hr))
        return Log().Failed(hr,
                            L"Failed to append narv exe to the NARV Directory from the NARV Registry Key. Key: %ls, "
                            L"Value: %ls, RegGetValueW result: %d",
                            keyPath.c_str(), kTargetValue, 0);
    *runOnceName = kRunOnceName;
    return S_OK;
}

// With runOnce nothing is stopped here and the base class gets the request directly. Otherwise the
// wait lasts at most 60 seconds, more than the stop program's own limit, and neither a failed
// start nor a time-out prevents the launch.
HRESULT NARVSetupManager::LaunchExeOnInstall(bool runOnce) {
    if (!runOnce) {
        // The running product goes before the new one starts: wait for the stop program, which ends by itself,
        // so that it cannot meet the product just started.
        raii::UniqueHandle stopProgram;
        const HRESULT hr = StopProduct(&stopProgram);
        if (FAILED(hr)) {
            Log().Tolerated(hr,
                            L"Failed to stop narv when launching exe on install. Ignoring error and continuing "
                            L"launch.");
        } else if (stopProgram && ::WaitForSingleObject(stopProgram.get(), kStopProgramWaitMs) != WAIT_OBJECT_0) {
            Log().Error(L"Quellit.exe did not end in time. Continuing launch.");
        }
    }
    return StandardSetupManager::LaunchExeOnInstall(runOnce);
}
