// The end of every run: the user interface's last prompts and its close, the restart or reload, the launch of the
// installed program, the deletion of the bundle file and the stored requests of a final uninstall.
#include "app/StandardSetupManager.h"
// (windows.h first)
#include <shellapi.h>

#include <string>

#include "BundleVariables.h"
#include "SetupErrors.h"
#include "process/BundleStrings.h"
#include "related/InstallRequestedComponents.h"

using namespace framework_errors;
using setup_errors::S_UI_SUPPRESSED;

namespace {

// True, with the line, when a step that a later one needs failed: the later one is skipped and shut-down goes on.
bool SkipAfter(const FailureLog& log, HRESULT hr, const wchar_t* line) {
    // Any success code counts as passed, S_FALSE included, so the caller reads its result only
    // when this returns false.
    if (SUCCEEDED(hr)) return false;
    log.Tolerated(hr, L"%ls", line);
    return true;
}

}  // namespace

// The return value tells only how closing the user interface went; failures in the other steps
// reach the log and not the caller. The UI must be closed before the program launch and the file
// clean-up, and the answer about a restart is settled before that close, while a prompt can still
// be shown.
HRESULT StandardSetupManager::Shutdown(bool* restart, bool* reloadBootstrapper) {
    if (!restart || !reloadBootstrapper) return E_INVALIDARG;
    *restart = false;
    if (!Guard(E_GUARD_SHUTDOWN, kUI | kConfig)) return E_GUARD_SHUTDOWN;
    setupStarted_ = false;

    // Every step below is logged when it fails and the sequence goes on.
    if (!IsFailed()) {
        // A reload needs three things together: prerequisite mode, execution that really started,
        // and an end that was either completed by the user or not shown at all. The suppressed
        // result is tested separately because a silent run need not deliver an end reason; with
        // reason still 0, hr == S_UI_SUPPRESSED alone satisfies that part.
        int reason = 0;
        const HRESULT hr = uiManager_->WaitForSetupEnd(&reason);
        if (FAILED(hr)) {
            log_.Tolerated(hr, L"Failed to wait for setup end on setup shutdown");
        } else if ((reason == END_REASON_COMPLETED || hr == S_UI_SUPPRESSED) && prerequisiteMode_ && executeStarted_) {
            *reloadBootstrapper = true;
        }
    }

    // S_UI_SUPPRESSED is a success code meaning nothing was displayed, so it has to be told apart
    // from plain success: waiting for an answer makes sense only when there is a prompt to answer.
    HRESULT hr = uiManager_->OnComplete();
    if (FAILED(hr)) {
        log_.Tolerated(hr, L"Failed to handle complete on shutdown");
    } else if (hr != S_UI_SUPPRESSED) {
        hr = uiManager_->WaitForCompleteHandled();
        if (FAILED(hr)) log_.Tolerated(hr, L"Failed to wait for complete handled on shutdown");
    }

    // Configuration is asked first. If it already requests the reboot, *restart becomes true
    // without a prompt; otherwise the user decides. With no reboot pending, neither happens and
    // *restart keeps the false set at the top.
    if (rebootPending_) {
        bool requested = false;
        hr = configManager_->IsRebootRequested(&requested);
        if (FAILED(hr)) {
            log_.Tolerated(hr,
                           L"Failed to retrieve if the reboot is requested after installation is completed on "
                           L"shutdown");
            // Reset because the failed call may have written to it. A failed query therefore leads
            // to the prompt and never to an unasked restart.
            requested = false;
        }
        if (requested) {
            *restart = true;
        } else {
            hr = uiManager_->OnReboot(rebootPrompt_);
            if (FAILED(hr)) {
                log_.Tolerated(hr, L"Failed to handle reboot on shutdown");
            } else if (hr != S_UI_SUPPRESSED) {
                bool restartNow = false;
                hr = uiManager_->WaitForRebootHandled(&restartNow);
                if (FAILED(hr)) {
                    log_.Tolerated(hr, L"Failed to wait for reboot handled on shutdown");
                } else {
                    *restart = restartNow;
                }
            }
        }
    }

    // From here on a separate variable carries the outcome, since hr is reused by the launch below
    // and must not change what the caller gets.
    HRESULT result = uiManager_->OnShutdown();
    if (FAILED(result)) {
        log_.Tolerated(result, L"OnShutdown failed");
    } else {
        result = uiManager_->SetupWaitOnShutdownForUIClosed();
        if (FAILED(result)) log_.Tolerated(result, L"Wait for UI CLosed failed on setup shutdown");
    }

    // With a reload the setup is not over yet, so launching the program, deleting the bundle and
    // clearing the stored requests are all left out.
    if (*reloadBootstrapper) {
        // The reloaded application takes the single-instance claim over.
        singleInstance_.Close();
    } else {
        if (ShouldLaunchExeOnInstall()) {
            // A pending reboot turns the launch into a RunOnce entry, so the program starts after
            // the next sign-in instead of before the restart.
            hr = LaunchExeOnInstall(rebootPending_);
            if (FAILED(hr)) log_.Tolerated(hr, L"Failed to launch exe on install. Ignoring error and continuing.");
        }
        MarkBundleForDeletion();
        ClearStoredRequestsAfterUninstall();
    }

    // Comes last because the steps above still use the managers and the engine.
    Uninitialize();
    return result;
}

void StandardSetupManager::MarkBundleForDeletion() {
    // A prerequisite run that completed keeps the bundle file, since the main setup is still to
    // come from it. Failure or cancellation qualifies in either mode: a cancelled prerequisite run
    // passes through the third test although the first is false.
    if (!((IsApplyCompleted() && !IsPrereq()) || IsFailed() || IsCancelled())) return;
    bool deleteOnComplete = false;
    if (SkipAfter(log_, configManager_->IsDeleteOnComplete(&deleteOnComplete),
                  L"Failed to retrieve delete on complete from config manager. Skipping setup package deletion on "
                  L"complete and continuing."))
        return;
    if (!deleteOnComplete) return;
    std::wstring bundleFile;
    if (SkipAfter(log_, GetStringVariable(engine_.get(), bundle_variables::kWixBundleOriginalSource, &bundleFile),
                  L"Failed to retrieve WixBundleOriginalSource burn variable. Skipping setup package deletion on "
                  L"complete and continuing."))
        return;
    // With a null target and the delay flag, Windows only records the deletion and carries it out
    // at the next restart; the file stays in place until then. Recording it needs administrator
    // rights.
    if (!::MoveFileExW(bundleFile.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        log_.Error(
            L"Failed to mark setup package for deletion on complete with MoveFileExW. Continuing. Last Error: %lu",
            ::GetLastError());
}

void StandardSetupManager::ClearStoredRequestsAfterUninstall() {
    BOOTSTRAPPER_RELATION_TYPE relation = BOOTSTRAPPER_RELATION_NONE;
    // When the relation cannot be read, an upgrade cannot be ruled out, so the stored requests are
    // kept.
    if (SkipAfter(log_, configManager_->GetRelationType(&relation),
                  L"Failed to get setup command line relation type when determining whether to clear stored "
                  L"requested components. Ignoring error and continuing."))
        return;
    // An uninstall that is part of an upgrade keeps them for the version that replaces this one.
    if (!IsApplyCompleted() || IsPrereq() || !executeStarted_ || setupAction_ != SETUP_ACTION_UNINSTALL ||
        relation == BOOTSTRAPPER_RELATION_UPGRADE)
        return;
    const HRESULT hr = DeleteInstallRequestedComponents(engine_.get());
    if (FAILED(hr)) log_.Tolerated(hr, L"Failed to clear stored requested components. Ignoring error and continuing.");
}

// ---- launch of the installed program ---------------------------------------------------------------------------

bool StandardSetupManager::ShouldLaunchExeOnInstall() {
    // Returns false as well as logging, so each test can log its reason and leave in one
    // statement.
    const auto skip = [this](const wchar_t* line) {
        log_.Error(L"%ls", line);
        return false;
    };
    // Must stay the first test, because the later ones dereference both pointers.
    if (!uiManager_ || !relatedBundles_)
        return skip(L"Setup Manager object null when determining to launch exe on install. Skipping launch.");
    if (!executeStarted_) return skip(L"Execution has not been started. Skipping launch exe on install.");
    if (failed_) return skip(L"The setup has failed. Skipping launch exe on install.");
    if (uiManager_->IsUISuppressed()) return skip(L"The setup is silent. Skipping launch exe on install.");
    if (prerequisiteMode_) return skip(L"The setup is a prereq setup. Skipping launch exe on install.");
    if (setupAction_ != SETUP_ACTION_INSTALL)
        return skip(L"The setup is a not an install. Skipping launch exe on install.");
    // Patches count as upgrades here, as in the start phase: the program is launched after a first
    // install only.
    bool upgrade = false;
    if (SkipAfter(log_, AnyRelatedUpgrade(&upgrade),
                  L"Failed to determine if related bundle with an upgrade or a patch relation existed. Skipping "
                  L"launch exe on install."))
        return false;
    if (upgrade)
        return skip(L"A related bundle with an upgrade or a patch relation exists. Skipping launch exe on install.");
    // The one refusal without a log line of its own: an install that passed the tests above but
    // did not complete its apply phase.
    return IsApplyCompleted();
}

// With runOnce the program is only registered for the next sign-in; without it, it is started at
// once. An empty path or an empty value name means there is nothing to do and gives S_OK, while a
// path that names nothing on disk is an error in both modes.
HRESULT StandardSetupManager::LaunchExeOnInstall(bool runOnce) {
    std::wstring exePath;
    std::wstring runOnceName;
    HRESULT hr = GetLaunchExeOnInstallInfo(&exePath, &runOnceName);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve launch exe on install information.");
    if (exePath.empty()) {
        log_.Info(L"Launch Exe on Install exe path is empty. Skipping launching exe on install.");
        return S_OK;
    }
    if (::GetFileAttributesW(exePath.c_str()) == INVALID_FILE_ATTRIBUTES)
        return log_.Failed(E_LAUNCH_EXE_MISSING, L"The exe at path: %ls does not exist.", exePath.c_str());

    if (runOnce) {
        if (runOnceName.empty()) {
            log_.Info(L"Launch Exe on Install RunOnce Key name is empty. Skipping setting run once key.");
            return S_OK;
        }
        raii::RegKey key;
        // Opens the key if it exists and creates it otherwise. Being under HKEY_CURRENT_USER, the
        // entry runs when this same user next signs in, and Windows removes it once used.
        LSTATUS status = ::RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                                           0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr);
        if (status != ERROR_SUCCESS)
            return log_.Failed(E_RUN_ONCE_OPEN, L"Failed to open run once key. RegCreateKeyExW result: %d",
                               static_cast<int>(status));
        // Quoted, so that a path with blanks starts the program and nothing else.
        const std::wstring command = L"\"" + exePath + L"\"";
        // The size is in bytes and includes the terminator. For C:\a.exe the quoted command has 10
        // characters, so (10 + 1) * 2 = 22 bytes are written.
        status =
            ::RegSetValueExW(key.get(), runOnceName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                             static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS)
            return log_.Failed(E_RUN_ONCE_WRITE,
                               L"Failed to set run once key value. ExePath: %ls, RunOnceKeyName: %ls, RegSetValueExW "
                               L"result: %d",
                               exePath.c_str(), runOnceName.c_str(), static_cast<int>(status));
        return S_OK;
    }

    const auto started =
        reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", exePath.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32, not with a real handle. A result of 2,
    // file not found, is therefore a failure, and 33 or more a success.
    if (started <= 32)
        return log_.Failed(E_LAUNCH_EXE_FAILED, L"Failed to execute exe on install. Path: %ls, ShellExecute Result: %d",
                           exePath.c_str(), static_cast<int>(started));
    return S_OK;
}
