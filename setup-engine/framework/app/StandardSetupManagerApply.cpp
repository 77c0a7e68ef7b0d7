// The setup manager during cache and execute: progress, state and current component for the user interface, the
// source of each package, error objects and their display, and the restart decisions.
#include <string>

#include "SetupErrors.h"
#include "app/StandardSetupManager.h"
#include "common/Format.h"
#include "errors/CurrentErrorInfo.h"
#include "errors/ErrorSites.h"
#include "errors/StandardError.h"
#include "process/HostAddresses.h"

using namespace framework_errors;
using setup_errors::E_NOT_A_COMPONENT;

// ---- user interface --------------------------------------------------------------------------------------------

HRESULT StandardSetupManager::SetProgress(int percent) {
    // The guard comes first because the next line uses uiManager_ without a test of its own. A
    // refused call returns the guard's code, so the caller can tell it from a failure of the user
    // interface.
    if (!Guard(E_GUARD_SET_PROGRESS, kUI)) return E_GUARD_SET_PROGRESS;
    const HRESULT hr = uiManager_->OnProgressChange(percent);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to set UI Progress");
    return S_OK;
}

HRESULT StandardSetupManager::SetUIState(int state, bool clearCurrentComponent) {
    if (!Guard(E_GUARD_SET_UI_STATE, kUI)) return E_GUARD_SET_UI_STATE;
    const HRESULT hr = uiManager_->OnStateChange(state, clearCurrentComponent);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to set UI state");
    return S_OK;
}

HRESULT StandardSetupManager::SetCurrentComponent(LPCWSTR packageId) {
    if (!Guard(E_GUARD_SET_CURRENT_COMPONENT, kUI)) return E_GUARD_SET_CURRENT_COMPONENT;
    const HRESULT hr = uiManager_->OnCurrentComponentChange(packageId);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to set Current Component in UI Manager");
    return S_OK;
}

HRESULT StandardSetupManager::UpdateBurnVariables() {
    if (!Guard(E_GUARD_UPDATE_BURN_VARIABLES, kConfig)) return E_GUARD_UPDATE_BURN_VARIABLES;
    const HRESULT hr = configManager_->UpdateBurnVariables(engine_.get());
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to update burn variables in conifguraiton.");
    return S_OK;
}

// ---- sources ---------------------------------------------------------------------------------------------------

HRESULT StandardSetupManager::SetComponentAcquire(LPCWSTR id, BOOTSTRAPPER_CACHE_OPERATION operation, LPCWSTR source) {
    // Records how and from where the package is fetched. CreatePackageCacheError reads both values
    // back by the same id to choose the kind of error and its source text, so they must be stored
    // before a cache failure is reported.
    if (!Guard(E_GUARD_COMPONENT_ACQUIRE, kComponents)) return E_GUARD_COMPONENT_ACQUIRE;
    if (!id) return E_INVALIDARG;
    HRESULT hr = componentManager_->SetComponentAcquireOperation(id, operation);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to set component acquire operation");
    hr = componentManager_->SetComponentAcquireSource(id, source);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to set component acquire source");
    return S_OK;
}

// The addresses serve log text alone, so a failed lookup is logged and then dropped. The caller
// gets a string it can print in either case and needs no error path for it.
std::wstring StandardSetupManager::HostAddressesForLog(LPCWSTR url) {
    std::wstring addresses;
    const HRESULT hr = GetHostAddresses(url, &addresses);
    if (FAILED(hr))
        log_.Tolerated(hr, L"Failed to get Host IP Address from URL for Logging. Ignoring error and continuing.");
    return addresses;
}

// Decides between download and local source for a package that is about to be cached. A usable
// download source wins; without one the method returns S_OK with *download false and remembers
// that the local file was missing.
HRESULT StandardSetupManager::ResolveSource(LPCWSTR id, LPCWSTR localSource, LPCWSTR downloadSource, bool* download) {
    if (!Guard(E_GUARD_SOURCE_RESOLUTION, kComponents)) return E_GUARD_SOURCE_RESOLUTION;
    if (!download) return E_INVALIDARG;
    *download = false;
    // Null and an empty string both count as no download source, so either one leads to the local
    // branch below.
    if (downloadSource && *downloadSource) {
        // The arguments are evaluated before the call, so without this test the host lookup would
        // run even when there is no log to receive its result.
        if (log_)
            log_.Info(L"Downloading Component. Id %ls, Source: %ls, HostIPAddresses: %ls", fmt::Text(id),
                      downloadSource, HostAddressesForLog(downloadSource).c_str());
        *download = true;
        return S_OK;
    }
    if (id) {
        // This mark is one of the two conditions in ShouldIgnoreLocalNotFound. Without it a later
        // file-not-found failure could not be ignored, even for a component that permits it.
        const HRESULT hr = componentManager_->SetComponentLocalNotFound(id);
        // An id that the component manager answers with E_NOT_A_COMPONENT is no failure here:
        // there is nothing to mark, and the method goes on to S_OK. Other failures are returned to
        // the caller.
        if (FAILED(hr) && hr != E_NOT_A_COMPONENT) {
            log_.Info(L"Local component not found. Id %ls, Source: %ls", id, fmt::Text(localSource));
            return hr;
        }
    }
    return S_OK;
}

// ---- error objects ---------------------------------------------------------------------------------------------

HRESULT StandardSetupManager::CreatePackageCacheError(LPCWSTR id, HRESULT failure, bool verify) {
    // Common path of CreateAcquireError and CreateVerifyError, which have done the guard check
    // already. The operation and source stored by SetComponentAcquire decide which error object is
    // offered as the current one.
    if (!id) return E_INVALIDARG;
    BOOTSTRAPPER_CACHE_OPERATION operation = BOOTSTRAPPER_CACHE_OPERATION_EXTRACT;
    HRESULT hr = componentManager_->GetComponentAcquireOperation(id, &operation);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to get component acquire operation");
    std::wstring source;
    hr = componentManager_->GetComponentAcquireSource(id, &source);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to get component acquire source");
    if (operation == BOOTSTRAPPER_CACHE_OPERATION_DOWNLOAD)
        log_.Info(L"Component failed to download. Id: %ls, Source: %ls, HostIpAddresses: %ls", id, source.c_str(),
                  HostAddressesForLog(source.c_str()).c_str());

    ErrorSiteResult result = ErrorSiteResult::Kept;
    // The verify case is tested before the operation, because a package that fails verification
    // gets the verify error however it arrived: downloaded, copied or extracted.
    if (verify) {
        result = KeepOrSetCurrentError(
            log_,
            {L"Failed to retrieve Current Error Info instance for component verify error",
             L"Failed to create instance of StandardError for Component Verify error.",
             L"Current Error Object already set. Skip setting component verify error object",
             L"Failed to retrieve the error object for the current error when creating error on unexpected failure. "
             L"Proceeding with null and current HRESULT."},
            ERROR_TYPE_PACKAGE_VERIFY, failure, id, source.c_str());
    } else if (operation == BOOTSTRAPPER_CACHE_OPERATION_DOWNLOAD || operation == BOOTSTRAPPER_CACHE_OPERATION_COPY) {
        // Download and copy share one call and differ in error type and source. For a copy from
        // D:\pkg\a.msi the type is ERROR_TYPE_PACKAGE_COPY and the path goes along; for a download
        // the type is ERROR_TYPE_PACKAGE_DOWNLOAD and the source argument is null.
        const bool downloaded = operation == BOOTSTRAPPER_CACHE_OPERATION_DOWNLOAD;
        result = KeepOrSetCurrentError(
            log_,
            {L"Failed to retrieve Current Error Info instance for component acquire error",
             downloaded ? L"Failed to create instance of StandardError for Component Download error."
                        : L"Failed to create instance of StandardError for Component copy error.",
             nullptr,
             L"Failed to retrieve the error object for the current error when creating error on unexpected failure. "
             L"Proceeding with null and current HRESULT."},
            downloaded ? ERROR_TYPE_PACKAGE_DOWNLOAD : ERROR_TYPE_PACKAGE_COPY, failure, id,
            downloaded ? nullptr : source.c_str());
    } else if (!CurrentErrorInfo::Instance()) {
        // Extracted from the bundle: no error of its own, but a missing holder is still a failure.
        result = ErrorSiteResult::NoHolder;
        log_.Error(L"Failed to retrieve Current Error Info instance for component acquire error");
    }
    // A missing holder is the one result that becomes a failure here. An error that was already
    // set, and so was kept, still gives S_OK, since the first error is the one to show. Verify and
    // acquire have separate codes.
    if (result == ErrorSiteResult::NoHolder) return verify ? E_NO_HOLDER_VERIFY : E_NO_HOLDER_ACQUIRE;
    return S_OK;
}

HRESULT StandardSetupManager::CreateAcquireError(LPCWSTR id, HRESULT hr) {
    if (!Guard(E_GUARD_ACQUIRE_ERROR, kComponents)) return E_GUARD_ACQUIRE_ERROR;
    return CreatePackageCacheError(id, hr, false);
}

HRESULT StandardSetupManager::CreateVerifyError(LPCWSTR id, HRESULT hr) {
    if (!Guard(E_GUARD_VERIFY_OR_EXECUTE_ERROR, kComponents)) return E_GUARD_VERIFY_OR_EXECUTE_ERROR;
    return CreatePackageCacheError(id, hr, true);
}

HRESULT StandardSetupManager::CreateExecuteError(LPCWSTR id, HRESULT hr) {
    // This guard returns the same code as the one in CreateVerifyError, so the code alone does not
    // tell which of the two calls was refused.
    if (!Guard(E_GUARD_VERIFY_OR_EXECUTE_ERROR, kComponents)) return E_GUARD_VERIFY_OR_EXECUTE_ERROR;
    if (!id) return E_INVALIDARG;
    // The execute error carries the package id and the HRESULT but no source, because where the
    // package came from no longer matters once it runs.
    const ErrorSiteResult result = KeepOrSetCurrentError(
        log_,
        {L"Failed to retrieve Current Error Info instance for component execute error",
         L"Failed to create instance of StandardError for Component Execute error.", nullptr,
         L"Failed to retrieve the error object for the current error when creating error on unexpected failure. "
         L"Proceeding with null and current HRESULT."},
        ERROR_TYPE_PACKAGE_EXECUTE, hr, id);
    return result == ErrorSiteResult::NoHolder ? E_NO_HOLDER_EXECUTE : S_OK;
}

// Has no guard, since it needs none of the managers: it works with the current error holder and
// the log. The error type is derived from the HRESULT, as there is no package to describe. An
// error recorded earlier by a more specific step is kept.
HRESULT StandardSetupManager::CreateUnexpectedError(HRESULT hr) {
    const ErrorSiteResult result = KeepOrSetCurrentError(
        log_,
        {L"Failed to retrieve Current Error Info instance for unexpected failure error",
         L"Failed to create instance of StandardError for unhandled error.",
         L"Current Error Object already set. Skip setting unexpected failure object",
         L"Failed to retrieve the error object for the current error when creating error on unexpected failure. "
         L"Proceeding with null and current HRESULT."},
        StandardError::TypeForHResult(hr), hr);
    return result == ErrorSiteResult::NoHolder ? E_NO_HOLDER_UNEXPECTED : S_OK;
}

// Reports a failure to the user and waits until it has been handled. The object recorded by one of
// the Create methods is preferred, and one built from hr is the fallback. After the guard, trouble
// with the display is logged and answered with S_OK, so it does not replace the failure that the
// caller is dealing with.
HRESULT StandardSetupManager::HandleError(HRESULT hr, LPCWSTR text) {
    // Marked before the guard: a failure that cannot be shown still fails the run, once.
    SetFailed(true);
    errorShown_ = true;
    if (!Guard(E_GUARD_HANDLE_ERROR, kUI)) return E_GUARD_HANDLE_ERROR;
    // The text is passed as an argument to %ls and not as the format itself, so a percent sign in
    // it, as in "50% done", is printed and not read as a placeholder.
    if (text) {
        log_.Tolerated(hr, L"%ls", text);
    } else {
        log_.Tolerated(hr);
    }

    raii::ComPtr<IStandardError> error;
    if (CurrentErrorInfo* holder = CurrentErrorInfo::Instance()) {
        const HRESULT hrGet = holder->GetError(error.put());
        if (FAILED(hrGet)) {
            log_.Tolerated(hrGet,
                           L"Failed to retrieve the error object for the current error. Proceeding with null "
                           L"and current HRESULT.");
            // Clears whatever the failed call may have left in the pointer, so that the null test
            // below leads to the object built from hr.
            error.reset();
        }
    }
    // Reached with null when there is no holder, when reading it failed or when it held no error.
    // The user then still gets a message based on the bare HRESULT.
    if (!error) error = StandardError::CreateForHResult(hr);

    // The error goes out even as null, so that the user interface and the wait stay in step.
    const HRESULT hrShow = uiManager_->OnError(error.get());
    // Returning here skips the wait: if the user interface did not accept the error, waiting for
    // it to be handled would have nothing to wait for.
    if (FAILED(hrShow)) {
        log_.Tolerated(hrShow, L"HandleError Failed. Ignoring error and continuing");
        return S_OK;
    }
    const HRESULT hrWait = uiManager_->WaitForErrorHandled();
    if (FAILED(hrWait)) log_.Tolerated(hrWait, L"WaitForErrorHandled failed. Ignoring Error and continuing.");
    return S_OK;
}

// S_OK means that the user interface accepted the message. S_FALSE covers the harmless ways of
// showing nothing: no message implemented, an empty one, no user interface, or one that refused
// it. A failure code is left for a refused guard or a message that could not be retrieved.
HRESULT StandardSetupManager::HandleVerifySetupMessage() {
    if (!Guard(E_GUARD_VERIFY_MESSAGE, 0)) return E_GUARD_VERIFY_MESSAGE;
    std::wstring message;
    HRESULT hr = GetVerifySetupMessage(&message);
    // E_NOTIMPL is itself a failure code, so it has to be picked out before the FAILED test;
    // otherwise a product without such a message would report an error at launch.
    if (hr == E_NOTIMPL) return S_FALSE;
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to Handle UI Message for verify setup.");
    if (message.empty()) {
        log_.Error(L"Retrieved UI message for verify setup was empty. Not setting UI Message and continuing.");
        return S_FALSE;
    }
    log_.Info(L"Handling UI Message for Popup at Launch: %ls", message.c_str());
    const auto messageObject = StandardError::Create(ERROR_TYPE_VERIFY_SETUP_MESSAGE, S_OK, message.c_str(), nullptr);
    if (!messageObject) log_.Error(L"Failed to create instance of StandardError for message object.");
    // The guard above asks for no manager, so the user interface manager may be absent here and
    // must be tested before use.
    if (!uiManager_) return S_FALSE;
    hr = uiManager_->OnVerifySetupMessage(messageObject.get());
    if (FAILED(hr)) {
        log_.Tolerated(hr, L"HandleVerifySetupMessage Failed. Ignoring error and continuing");
        return S_FALSE;
    }
    return S_OK;
}

// ---- restarts --------------------------------------------------------------------------------------------------

HRESULT StandardSetupManager::HandleComponentReboot(LPCWSTR packageId, BOOTSTRAPPER_APPLY_RESTART restart) {
    // Merges the restart wish of one package into rebootPending_, rebootPrompt_ and
    // rebootImmediate_, which carry over from package to package. Apart from REBOOT_TYPE_FORCE, a
    // later package can make a pending restart stricter, by dropping the prompt or making it
    // immediate, but cannot relax it.
    if (!Guard(E_GUARD_COMPONENT_REBOOT, kComponents)) return E_GUARD_COMPONENT_REBOOT;
    RebootType type = REBOOT_TYPE_INVALID;
    const HRESULT hr = componentManager_->GetComponentRebootType(packageId, &type);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to retrieve component reboot type. Id: %ls", fmt::Text(packageId));
    // A package without a known type still gets its restart honoured, in the mildest form: later,
    // and with a prompt.
    if (type == REBOOT_TYPE_INVALID) {
        log_.Info(L"Retrieved component reboot type is unknown. Defaulting to Defer. Id: %ls", fmt::Text(packageId));
        type = REBOOT_TYPE_DEFER;
    }

    // A restart that is required and one that was already initiated count alike; the switch asks
    // merely whether there is one.
    const bool needed = restart != BOOTSTRAPPER_APPLY_RESTART_NONE;
    // Read once before the switch, so both tests within a case see what earlier packages left
    // behind and not what set has just written.
    const bool pending = rebootPending_;
    const auto set = [this](bool prompt, bool immediate) {
        rebootPending_ = true;
        rebootPrompt_ = prompt;
        rebootImmediate_ = immediate;
    };
    switch (type) {
        case REBOOT_TYPE_DEFER:
            // With a restart already pending nothing changes. Calling set here would bring back a
            // prompt that a forced package had removed, or put off an immediate restart.
            if (needed && !pending) set(true, false);
            break;
        case REBOOT_TYPE_DEFER_FORCE:
            if (needed && !pending) set(false, false);
            // Takes away the prompt and leaves the timing alone. A DEFER package followed by a
            // DEFER_FORCE package goes from prompt true, immediate false to prompt false,
            // immediate false.
            if (needed && pending) rebootPrompt_ = false;
            break;
        case REBOOT_TYPE_IMMEDIATE:
            if (needed && !pending) set(true, true);
            // Brings the restart forward and keeps the prompt as it was. If a DEFER_FORCE package
            // came before, the result is an immediate restart without a prompt.
            if (needed && pending) rebootImmediate_ = true;
            break;
        case REBOOT_TYPE_IMMEDIATE_FORCE:
            if (needed && !pending) set(false, true);
            // Both flags take their stricter value, so this result does not depend on the type of
            // the package that asked first.
            if (needed && pending) {
                rebootImmediate_ = true;
                rebootPrompt_ = false;
            }
            break;
        case REBOOT_TYPE_FORCE:
            set(false, true);  // a restart at once, whether or not the package asked for one
            break;
        // The wish of such a package is dropped even when restart reports one, while a restart
        // that is already pending because of another package stays.
        case REBOOT_TYPE_NONE:
            break;
        default:
            return log_.Failed(E_UNKNOWN_REBOOT_TYPE, L"Component Reboot type is not handled. Id: %ls, RebooType: %d",
                               fmt::Text(packageId), static_cast<int>(type));
    }
    return S_OK;
}

HRESULT StandardSetupManager::HandleRelatedBundleReboot(LPCWSTR, BOOTSTRAPPER_APPLY_RESTART restart) {
    if (!Guard(E_GUARD_RELATED_BUNDLE_REBOOT, kRelated)) return E_GUARD_RELATED_BUNDLE_REBOOT;
    // No reboot type is looked up for a related bundle, so the rule is the same as for
    // REBOOT_TYPE_DEFER: a later restart with a prompt, and no change to one that is already
    // pending.
    if (restart != BOOTSTRAPPER_APPLY_RESTART_NONE && !rebootPending_) {
        rebootPending_ = true;
        rebootPrompt_ = true;
        rebootImmediate_ = false;
    }
    return S_OK;
}

HRESULT StandardSetupManager::IsRelatedBundle(LPCWSTR id, bool* result) {
    if (!Guard(E_GUARD_IS_RELATED_BUNDLE, kRelated)) return E_GUARD_IS_RELATED_BUNDLE;
    const HRESULT hr = relatedBundles_->IsKnown(id, result);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to determine if related bundle");
    return S_OK;
}
