/*
 * Receives setup events, presents them in dialogs and answers through callback_. Initialize must
 * succeed and SetCallback must supply a callback first, or the startup, error, reboot and
 * completion handlers refuse with their own codes. The last state and component name stay in
 * members, from which UpdateStatus rebuilds the status line. Failures passed to HandleUIError ask
 * the engine to end setup, and the dialog is closed directly when that does not work. At the end
 * OnShutdown releases the thread blocked in SetupWaitOnShutdownForUIClosed.
 */
#include "manager/UIManagerBase.h"

#include <shlwapi.h>

#include <memory>
#include <vector>

#include "IStandardUI.h"
#include "IStandardUICallback.h"
#include "PrimwickErrors.h"
#include "SetupAction.h"
#include "common/OutParams.h"
#include "dialogs/Anchor.h"
#include "dialogs/BaseDlg.h"
#include "dialogs/DialogIds.h"
#include "dialogs/MessageDlgs.h"
#include "manager/Localize.h"
#include "manager/TextFormat.h"
#include "process/VerbiskLoader.h"

using namespace primwick_errors;

namespace {

// A modal result that leaves a prompt's answer at its default.
constexpr INT_PTR kDialogNotRun = -1;
constexpr INT_PTR kDialogAborted = 3;

// Taking the getter as a member pointer lets one function serve all three parameters. A null
// error, a failed getter and a null string all give an empty text, so the placeholder vanishes
// from the description and the rest is still shown.
std::wstring TakeParam(IStandardError* error, HRESULT (STDMETHODCALLTYPE IStandardError::*getter)(BSTR*)) {
    raii::Bstr value;
    if (!error || FAILED(ReceiveFromPeer(&value, [&](BSTR* out) { return (error->*getter)(out); })) || !value.get())
        return L"";
    return value.get();
}

}  // namespace

// The event is auto-reset and starts unsignalled: one SetEvent releases one waiter and stays
// pending if nobody waits yet. Callers that come after shutdown go by shutDown_ instead.
UIManagerBase::UIManagerBase() : shutdownEvent_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

UIManagerBase::~UIManagerBase() = default;

// The logger is stored before the first load so that load failures can be logged. initialized_ is
// set last, so after a failed load the event handlers that test it keep refusing.
HRESULT UIManagerBase::Initialize(const wchar_t* productName, IUIMTALogging* logger, const wchar_t* folder) {
    if (!productName || !logger || !folder) return E_INVALIDARG;
    productName_ = productName;
    log_ = FailureLog{logger};
    folder_ = folder;

    HRESULT hr = LoadResourceLibrary(GetResourceDllName().c_str(), E_DIALOG_LIBRARY_PATH,
                                     L"Failed to create path to the default resource module, %ls",
                                     L"Failed to load the default resource module, %ls. Error: %lu", &dialogLibrary_);
    if (FAILED(hr)) return hr;
    hr = LoadResourceLibrary(kErrorLibraryName, E_ERROR_LIBRARY_PATH,
                             L"Failed to create path to the error resource module, %ls",
                             L"Failed to load the error resource module, %ls. Error: %lu", &errorLibrary_);
    if (FAILED(hr)) return hr;
    SetDialogResourceModule(dialogLibrary_);

    const std::wstring libraryName = GetResourceDllName();
    // Drops the extension: "Panelkit.dll" becomes "Panelkit". A name without a dot would be kept
    // whole, since substr then gets npos as its length.
    const std::wstring localizationName = libraryName.substr(0, libraryName.find_last_of(L'.'));
    if (LoadVerbiskInterface()) {
        GetVerbisk()->AddResourceLibrary(dialogLibrary_, localizationName.c_str(), folder_.c_str());
    } else {
        // Not fatal, because Localize falls back to the English defaults.
        log_.Error(L"Failed to initialize localization for UIManagerBase");
    }
    initialized_ = true;
    return S_OK;
}

HRESULT UIManagerBase::LoadResourceLibrary(const wchar_t* name, HRESULT pathFailure, const wchar_t* pathText,
                                           const wchar_t* loadText, HMODULE* library) {
    wchar_t path[MAX_PATH] = {};
    // lstrcpynW would silently cut a long folder, so the length is tested first; MAX_PATH is 260,
    // so 259 characters still fit with the terminator. The copy runs only after that test passes,
    // which means a folder that is too long is logged as an empty path.
    if (folder_.size() >= MAX_PATH || (::lstrcpynW(path, folder_.c_str(), MAX_PATH), !::PathAppendW(path, name))) {
        return log_.Failed(pathFailure, pathText, path);
    }
    *library = ::LoadLibraryW(path);
    if (!*library) {
        // Read at once, before logging can make calls that overwrite the thread's last error.
        const DWORD error = ::GetLastError();
        return log_.Failed(HRESULT_FROM_WIN32(error), loadText, path, static_cast<unsigned long>(error));
    }
    return S_OK;
}

HWND UIManagerBase::GetSetupDlgHwnd() {
    HWND window = nullptr;
    const HRESULT hr = GetSetupDialogHwnd(&window);
    // With no dialog open UIManager returns S_FALSE, which is no failure, and the caller simply
    // gets null.
    if (FAILED(hr)) log_.Tolerated(hr, L"Failed to get setup dlg hwnd");
    return window;
}

HRESULT UIManagerBase::SetCallback(IUIMTACallback* callback) {
    callback_ = raii::ComPtr<IUIMTACallback>(callback);
    return S_OK;
}

// The callback has already been made when this runs; it only examines the result. A failure goes
// to HandleUIError, which ends setup as failed, and the original code is still returned.
HRESULT UIManagerBase::Callback(HRESULT hr, const wchar_t* name) {
    if (SUCCEEDED(hr)) return hr;
    HandleUIError(hr, fmt::Format(L"Failed to make callback: %ls", name).c_str());
    return hr;
}

// The caller must have checked callback_, which is used here without a test. If ending with the
// given reason fails, HandleUIError tries once more with END_REASON_FAILED_OR_CLOSED.
HRESULT UIManagerBase::EndSetupThroughCallback(int reason, const wchar_t* failureText) {
    const HRESULT hr = callback_->EndSetup(reason);
    if (FAILED(hr)) HandleUIError(hr, failureText);
    return hr;
}

HRESULT UIManagerBase::OnStartup(IStandardUIData* data) {
    if (!initialized_ || !callback_) {
        HandleUIError(E_ON_STARTUP_NOT_READY, L"OnStartup Invalid Member Data");
        return E_ON_STARTUP_NOT_READY;
    }
    if (!data) {
        HandleUIError(E_ON_STARTUP_NO_DATA, L"HandleStartup Invalid Data Parameter");
        return E_ON_STARTUP_NO_DATA;
    }
    int action = 0;
    HRESULT hr = data->GetSetupAction(&action);
    if (FAILED(hr)) {
        HandleUIError(hr, L"Failed to retrieve Setup Action");
        return hr;
    }

    // The two help actions are complete once their modal dialog closes, so setup is ended right
    // here. Any other action opens the modeless setup dialog and returns while setup goes on.
    if (action == SETUP_ACTION_HELP || action == SETUP_ACTION_MORE_HELP) {
        hr = action == SETUP_ACTION_HELP ? ShowHelpDialog() : ShowMoreHelpDialog();
        // S_FALSE, meaning the anchors were finalized, passes this test, so setup then ends as a
        // completed help action.
        if (FAILED(hr)) {
            log_.Failed(hr, L"Failed to display help dialog");
            HandleUIError(hr, fmt::Format(L"OnStartup: Failed to handle UI only setup action %d", action).c_str());
            return hr;
        }
        hr = EndSetupThroughCallback(END_REASON_UI_ONLY_ACTION_DONE, L"OnStartup: Failed to end setup");
        return FAILED(hr) ? hr : S_OK;
    }

    hr = ShowSetupDialog(static_cast<SetupAction>(action));
    if (FAILED(hr)) {
        HandleUIError(hr, L"OnStartup: Failed to display setup dialog");
        return hr;
    }
    return S_OK;
}

HRESULT UIManagerBase::OnStateChange(int state, bool clearCurrentComponent) {
    if (!initialized_) {
        HandleUIError(E_ON_STATE_NOT_READY, L"OnStateChange Invalid Member Data");
        return E_ON_STATE_NOT_READY;
    }
    // Stored before UpdateStatus and FinishSetupDialog, since both read state_.
    state_ = state;
    if (clearCurrentComponent) currentComponent_.clear();
    UpdateStatus();

    int reason = 0;
    // Only the three final states go on to close the dialog and end setup. UI_STATE_CANCELLED, for
    // instance, ends it with END_REASON_CANCELLED, while a progress state returns after its status
    // text was updated.
    switch (state) {
        case UI_STATE_COMPLETE:
            reason = END_REASON_COMPLETED;
            break;
        case UI_STATE_CANCELLED:
            reason = END_REASON_CANCELLED;
            break;
        case UI_STATE_FAILED:
            reason = END_REASON_FAILED_OR_CLOSED;
            break;
        default:
            return S_OK;
    }
    // The result is ignored on purpose of order: a dialog that fails to close must not keep
    // EndSetup from being called.
    FinishSetupDialog();
    if (!callback_) return S_OK;
    const HRESULT hr = EndSetupThroughCallback(reason, L"HandleStateChange: Failed to end setup");
    return FAILED(hr) ? hr : S_OK;
}

void UIManagerBase::UpdateStatus() {
    struct StatusText {
        const wchar_t* key;
        const wchar_t* defaultText;
        bool withComponent;
    };
    // Indexed directly by state, so the order of the rows matters. Rows with a null key are looked
    // up by their default text alone.
    static const StatusText texts[] = {
        {L"DefaultStatus", L"Processing...", false},   // any other state, 0 included
        {L"Detecting", L"Detecting...", false},        // 1
        {L"Planning", L"Planning...", false},          // 2
        {nullptr, L"Acquiring...", true},              // 3
        {nullptr, L"Processing...", true},             // 4
        {nullptr, L"Rolling Back...", true},           // 5
        {L"Setupcomplete", L"Setup Complete", false},  // 6
        {L"SetupCancelled", L"Setup Cancelled", false},
        {L"SetupFailed", L"Setup Failed", false},
    };
    // Keeps the index inside the nine rows: state 5 picks row 5, while 9 or -1 falls back to row
    // 0. Only rows marked withComponent go through FormatText; in the others a percent sign is
    // shown as written.
    const StatusText& text = texts[(state_ >= 1 && state_ <= 8) ? state_ : 0];
    const std::wstring localized = Localize(text.key, text.defaultText);
    SetStatusText(text.withComponent ? FormatText(localized, {currentComponent_}) : localized);
}

HRESULT UIManagerBase::OnCurrentComponentChange(LPCWSTR component) {
    if (!initialized_) {
        HandleUIError(E_ON_COMPONENT_NOT_READY, L"OnCurrentComponentChange Invalid Member Data");
        return E_ON_COMPONENT_NOT_READY;
    }
    // A null component clears the name. The status is then rebuilt for the unchanged state.
    currentComponent_ = component ? component : L"";
    UpdateStatus();
    return S_OK;
}

// A missing description or a dialog that cannot be shown is only logged. The engine still gets
// ErrorHandled, and the result of that call is what this method returns.
HRESULT UIManagerBase::OnError(IStandardError* error) {
    if (!initialized_ || !callback_) {
        HandleUIError(E_ON_ERROR_NOT_READY, L"OnError Invalid Member Data");
        return E_ON_ERROR_NOT_READY;
    }
    std::wstring text;
    if (FAILED(GetErrorText(error, errorLibrary_, &text))) {
        log_.Error(L"Failed to retrieve error description");
        text.clear();
    }
    // ShowErrorDialog takes its text from this member, so it must be set before the call below.
    errorText_ = text;

    // Only an error before any setup state (a configuration error, say) is shown; later ones are acknowledged.
    if (state_ == 0) {
        const HRESULT shown = ShowErrorDialog();
        if (FAILED(shown)) log_.Tolerated(shown, L"Failed to Display Error");
    }
    return Callback(callback_->ErrorHandled(), L"ErrorHandled");
}

// Calls the library twice, first for the length and then for the text. Lacking an error object is
// no failure: type 0 is described, the parameters are empty and E_NO_ERROR_CODE fills "%hr".
HRESULT UIManagerBase::GetErrorText(IStandardError* error, HMODULE errorLibrary, std::wstring* text) {
    if (!errorLibrary || !text) return E_INVALIDARG;
    const auto getDescription = reinterpret_cast<GetErrorDescriptionFunction>(
        reinterpret_cast<void*>(::GetProcAddress(errorLibrary, kGetErrorDescriptionExport)));
    if (!getDescription) {
        return log_.Failed(E_NO_ERROR_DESCRIPTION_FUNCTION, L"Failed to find GetErrorDescription function");
    }

    int type = 0;
    if (!error) {
        log_.Error(L"Error Object is null when handling error. Continuing with default.");
    } else if (FAILED(error->GetType(&type))) {
        // Reset because a getter that failed may still have written to it.
        type = 0;
        log_.Error(L"Failed to retrieve error type from error object. Continuing with default.");
    }

    DWORD length = 0;
    HRESULT hr = getDescription(type, &length, nullptr);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to get error description size from DLL");
    if (length == 0) return log_.Failed(E_ERROR_DESCRIPTION_EMPTY, L"Retrieved error description size is zero");
    // The extra zeroed element keeps the text terminated even if the library fills all the
    // characters it announced.
    std::vector<wchar_t> buffer(length + 1, L'\0');
    hr = getDescription(type, &length, buffer.data());
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to get error description from DLL");

    int code = 0;
    const HRESULT shownCode =
        (error && SUCCEEDED(error->GetCode(&code))) ? static_cast<HRESULT>(code) : E_NO_ERROR_CODE;
    *text = FillErrorPlaceholders(buffer.data(), TakeParam(error, &IStandardError::GetParam1),
                                  TakeParam(error, &IStandardError::GetParam2),
                                  TakeParam(error, &IStandardError::GetParam3), shownCode);
    return S_OK;
}

HWND UIManagerBase::Owner() {
    HWND window = nullptr;
    GetSetupDialogHwnd(&window);
    return window;
}

// With the product name "X", "%s Setup Help" gives "X Setup Help". A translation that lacks "%s"
// is used without the name.
std::wstring UIManagerBase::Title(const wchar_t* key, const wchar_t* defaultFormat) const {
    return FormatText(Localize(key, defaultFormat), {productName_});
}

// Any result except kDialogNotRun counts as shown, whichever button closed the dialog. Callers
// testing with FAILED treat the S_FALSE for finalized anchors as success, so only a real failure
// to show the dialog reaches their error handling.
HRESULT UIManagerBase::RunModal(BaseDlg& dialog, const wchar_t* finalizedText, HRESULT failure,
                                const wchar_t* failedText) {
    if (dialog.DoModal(Owner()) != kDialogNotRun) return S_OK;
    if (AnchorsFinalized()) {
        log_.Error(L"%ls", finalizedText);
        return S_FALSE;
    }
    return log_.Failed(failure, L"%ls", failedText);
}

HRESULT UIManagerBase::ShowErrorDialog() {
    // The constructor returns only after the modal run, so a local object lives long enough.
    ErrorDlg dialog(Title(L"ErrorTitleFormat", L"%s Setup Error"));
    dialog.Initialize(errorText_, log_);
    return RunModal(dialog, L"Error Window not shown because anchors are finalized", E_ERROR_DIALOG_NOT_SHOWN,
                    L"Error Window failed to be shown");
}

HRESULT UIManagerBase::ShowHelpDialog() {
    auto dialog = raii::MakeUnique<HelpDlg>(Title(L"HelpTitleFormat", L"%s Setup Help"));
    // A failed allocation arrives as a null pointer and is turned into an error code here.
    if (!dialog) return log_.Failed(E_OUTOFMEMORY, L"Failed to create help dialog");
    const HRESULT hr = dialog->InitHelp(log_, layoutHelp_);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize help dialog");
    return RunModal(*dialog, L"Help Window not shown because anchors are finalized", E_HELP_DIALOG_NOT_SHOWN,
                    L"Help Window failed to be shown");
}

HRESULT UIManagerBase::ShowMoreHelpDialog() {
    auto dialog = raii::MakeUnique<HelpDlg>(Title(L"MoreHelpTitleFormat", L"%s Setup More Help"));
    if (!dialog) return log_.Failed(E_OUTOFMEMORY, L"Failed to create more help dialog");
    const HRESULT hr = dialog->InitMoreHelp(log_, sharedUninstallHelp_, silentTypesHelp_);
    if (FAILED(hr)) return log_.Failed(hr, L"Failed to initialize more help dialog");
    return RunModal(*dialog, L"More Help Window not shown because anchors are finalized", E_MORE_HELP_DIALOG_NOT_SHOWN,
                    L"More Help Window failed to be shown");
}

// Accepts the message without showing it or calling back.
HRESULT UIManagerBase::OnVerifySetupMessage(IStandardError*) { return S_OK; }

HRESULT UIManagerBase::OnReboot(bool prompt) {
    if (!initialized_ || !callback_) {
        HandleUIError(E_ON_REBOOT_NOT_READY, L"OnReboot Invalid Member Data");
        return E_ON_REBOOT_NOT_READY;
    }
    const HWND owner = Owner();
    const std::wstring title = Title(L"InformationTitleFormat", L"%s Setup Information");
    // Stays false unless a dialog really ran, so a prompt that could not be shown does not cause a
    // restart.
    bool restart = false;
    INT_PTR result = 0;
    if (prompt) {
        YesNoDlg dialog(dialog_ids::kRestartPrompt, title);
        dialog.LogFailuresTo(log_);
        result = dialog.DoModal(owner);
        // With a prompt the user's answer decides.
        if (result != kDialogNotRun && result != kDialogAborted) restart = dialog.Yes();
    } else {
        OkDlg dialog(title);
        dialog.LogFailuresTo(log_);
        result = dialog.DoModal(owner);
        // Without a prompt the dialog merely informs, so closing it means restart. If DoModal
        // returns -1 instead, restart stays false and the engine receives VARIANT_FALSE.
        if (result != kDialogNotRun && result != kDialogAborted) restart = true;
    }
    if (result == kDialogNotRun && AnchorsFinalized()) {
        log_.Error(L"Component Reboot Prompt not shown because anchors are finalized");
    }
    // Reached whether or not the dialog was shown, so the engine gets an answer in both cases.
    const HRESULT hr = Callback(callback_->RebootHandled(restart ? VARIANT_TRUE : VARIANT_FALSE), L"RebootHandled");
    return FAILED(hr) ? hr : S_OK;
}

HRESULT UIManagerBase::OnComplete() {
    if (!initialized_ || !callback_) {
        HandleUIError(E_ON_COMPLETE_NOT_READY, L"HandleComplete Invalid Member Data");
        return E_ON_COMPLETE_NOT_READY;
    }
    // Nothing is displayed here; the final state has its own handling in OnStateChange. This only
    // acknowledges the event, and a failed acknowledgement ends setup through HandleUIError.
    const HRESULT hr = Callback(callback_->CompleteHandled(), L"CompleteHandled");
    return FAILED(hr) ? hr : S_OK;
}

// The flag serves callers that arrive later, the event a thread that is already waiting. Both
// change under the lock, so a waiter testing the flag cannot see one without the other.
HRESULT UIManagerBase::OnShutdown() {
    raii::CriticalSectionLock lock(shutdownLock_);
    shutDown_ = true;
    ::SetEvent(shutdownEvent_.get());
    return S_OK;
}

HRESULT UIManagerBase::SetupWaitOnShutdownForUIClosed() {
    {
        raii::CriticalSectionLock lock(shutdownLock_);
        if (!shutDown_) {
            // OnShutdown needs this lock to set the flag and the event, so waiting while holding
            // it would deadlock. If shutdown happens between leaving the lock and waiting, the
            // event is already signalled and the wait returns at once.
            shutdownLock_.Leave();
            const DWORD wait = ::WaitForSingleObject(shutdownEvent_.get(), INFINITE);
            // Taken again before any return, because the scoped lock releases it on leaving the
            // block.
            shutdownLock_.Enter();
            if (wait != WAIT_OBJECT_0) return E_UNEXPECTED;
        }
    }
    // Runs after the lock is released, and only once shutdown has been seen; a failed wait returns
    // before it.
    return FinalizeAnchors();
}

// Works in steps: log the failure, announce it with OnUIError, then request the end of setup. The
// return value tells whether that ending worked, not what went wrong, so callers return their own
// code after calling this.
HRESULT UIManagerBase::HandleUIError(HRESULT hr, LPCWSTR text) {
    if (text) {
        log_.Failed(hr, L"%ls", text);
    } else {
        log_.Failed(hr);
    }
    if (callback_) {
        const HRESULT uiError = callback_->OnUIError();
        // A failed announcement is only noted, because EndSetup must still be tried.
        if (FAILED(uiError)) log_.Tolerated(uiError, L"OnUIError Callback failed on UI Error");
        const HRESULT ended = callback_->EndSetup(END_REASON_FAILED_OR_CLOSED);
        if (SUCCEEDED(ended)) return ended;
        log_.Tolerated(ended, L"EndSetup Callback failed on UI Error");
    } else {
        log_.Tolerated(E_UI_ERROR_NO_CALLBACK, L"Null Callback object. ErrorHandler Failed.");
    }
    // Reached without a callback or after EndSetup failed, when the dialog has to be closed from
    // here. In UIManager this itself fails before Initialize has succeeded, and that code is then
    // returned.
    const HRESULT closed = EndSetupUI();
    if (FAILED(closed)) log_.Failed(closed, L"Failed to End Setup UI on UI Error");
    return closed;
}
