/*
 * Loads a dialog template, mirrors it when the language needs it, and runs the window through one
 * static dialog procedure. DoModal and Create pass the object's address as the creation parameter;
 * WM_INITDIALOG stores it in DWLP_USER, and later messages find the object there and go to its
 * HandleMessage. WM_NCDESTROY cuts that link again. The module must be set before a dialog is
 * made, and modal_ decides how Close ends the window.
 */
#include "dialogs/BaseDlg.h"

#include <cstring>
#include <vector>

#include "LibraryLocale.h"
#include "LocaleNames.h"
#include "common/Barrier.h"
#include "common/NoCase.h"

namespace {

HMODULE g_dialogModule = nullptr;

// What DoModal gives for a dialog that could not run.
constexpr INT_PTR kNotRun = -1;

// The extended style of an extended (DIALOGEX) template lies at byte offset 8.
constexpr size_t kExStyleOffset = 8;

// The template of the dialog: the library's own, or a mirrored copy of it under a right-to-left language (the
// library's template is never written).
struct DialogTemplate {
    // Points either into the module's resource or into mirrored below, so a copy of this struct
    // would still point into the buffer of the one it was copied from.
    const DLGTEMPLATE* data = nullptr;
    std::vector<BYTE> mirrored;
};

bool LoadDialogTemplate(WORD templateId, DialogTemplate* result) {
    const HMODULE module = g_dialogModule;
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5) /*RT_DIALOG*/);
    if (!resource) return false;
    const HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(module, resource);
    // The extended style must lie wholly inside the resource: offset 8 plus 4 bytes needs at least
    // 12.
    if (!bytes || size < kExStyleOffset + sizeof(DWORD)) return false;

    bool rightToLeft = false;
    // A failed language query counts as left-to-right, so the dialog still appears, only
    // unmirrored.
    if (FAILED(IsLibraryLocaleRightToLeft(&rightToLeft)) || !rightToLeft) {
        result->data = static_cast<const DLGTEMPLATE*>(bytes);
        return true;
    }
    result->mirrored.assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
    DWORD exStyle = 0;
    std::memcpy(&exStyle, result->mirrored.data() + kExStyleOffset, sizeof(exStyle));
    exStyle |= GetRightToLeftExStyle();
    std::memcpy(result->mirrored.data() + kExStyleOffset, &exStyle, sizeof(exStyle));
    result->data = reinterpret_cast<const DLGTEMPLATE*>(result->mirrored.data());
    return true;
}

}  // namespace

void SetDialogResourceModule(HMODULE module) noexcept { g_dialogModule = module; }
HMODULE GetDialogResourceModule() noexcept { return g_dialogModule; }

AnchoredDialogImpl::~AnchoredDialogImpl() {
    // The link is cleared first, so that messages sent by DestroyWindow find no object and cannot
    // call virtual methods of a half-destroyed one. The anchor is a member and goes after this
    // body, so the window is gone before the count drops.
    if (window_ && ::IsWindow(window_)) {
        ::SetWindowLongPtrW(window_, DWLP_USER, 0);
        ::DestroyWindow(window_);
    }
}

INT_PTR CALLBACK AnchoredDialogImpl::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<AnchoredDialogImpl*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        // The callers convert to AnchoredDialogImpl* before the cast to LPARAM, so this gives back
        // exactly the pointer type that was stored.
        self = reinterpret_cast<AnchoredDialogImpl*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
        if (AnchorsFinalized()) {
            ::DestroyWindow(window);
            return TRUE;
        }
    }
    // Windows sends some messages, such as WM_SETFONT, before WM_INITDIALOG, when no object is
    // linked yet.
    if (!self) return FALSE;
    const INT_PTR result = Barrier(
        self->failureLog_, L"a dialog message", [&] { return self->HandleMessage(message, wParam, lParam); },
        [self](HRESULT hr) noexcept {
            self->OnMessageThrew(hr);
            return static_cast<INT_PTR>(TRUE);
        });
    // Done after the handler, which may still need window_. OnFinalMessage comes last, and nothing
    // after it touches self.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, DWLP_USER, 0);
        self->window_ = nullptr;
        self->OnFinalMessage();
    }
    return result;
}

// The base destructor unlinks the window before destroying it, so OnActivate would not see that
// deactivation and the foreground lock could stay on.
BaseDlg::~BaseDlg() { ::LockSetForegroundWindow(LSFW_UNLOCK); }

INT_PTR BaseDlg::DoModal(HWND owner) {
    DialogTemplate dialog;
    if (!LoadDialogTemplate(templateId_, &dialog)) return kNotRun;
    // Set before the window exists, because a handler can call Close as early as WM_INITDIALOG.
    modal_ = true;
    return ::DialogBoxIndirectParamW(g_dialogModule, dialog.data, owner, &AnchoredDialogImpl::DialogProc,
                                     reinterpret_cast<LPARAM>(static_cast<AnchoredDialogImpl*>(this)));
}

HWND BaseDlg::Create() {
    DialogTemplate dialog;
    if (!LoadDialogTemplate(templateId_, &dialog)) return nullptr;
    modal_ = false;
    const HWND window =
        ::CreateDialogIndirectParamW(g_dialogModule, dialog.data, nullptr, &AnchoredDialogImpl::DialogProc,
                                     reinterpret_cast<LPARAM>(static_cast<AnchoredDialogImpl*>(this)));
    // The window may already have destroyed itself in WM_INITDIALOG.
    return window && ::IsWindow(window) ? window : nullptr;
}

INT_PTR BaseDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog() ? TRUE : FALSE;
        case WM_COMMAND:
            // Enter and Esc also arrive here as clicks, with IDOK or IDCANCEL, even when the
            // template has no such button.
            return HIWORD(wParam) == BN_CLICKED && OnClicked(LOWORD(wParam)) ? TRUE : FALSE;
        case WM_CLOSE:
            return OnClose() ? TRUE : FALSE;
        case WM_ACTIVATE:
            OnActivate(wParam, lParam);
            return FALSE;
        default:
            return FALSE;
    }
}

void BaseDlg::OnActivate(WPARAM wParam, LPARAM lParam) {
    // Only a zero first parameter is a deactivation: a minimized window's "inactive" keeps the lock.
    if (wParam != 0) {
        ::LockSetForegroundWindow(LSFW_LOCK);
        return;
    }
    ::LockSetForegroundWindow(LSFW_UNLOCK);
    // The bundle engine's hidden message window must not keep the activation from the user.
    const HWND gaining = reinterpret_cast<HWND>(lParam);
    wchar_t className[64] = {};
    if (!gaining || !::GetClassNameW(gaining, className, ARRAYSIZE(className))) return;
    if (!NoCase::Equals(className, L"WixBurnMessageWindow")) return;
    log_.Info(L"Window Deactivated by WixBurnMessageWindow. Attempting to reactivate.");
    if (::SetActiveWindow(window_)) {
        log_.Info(L"Successfully Reactivated Window!");
    } else {
        log_.Info(L"Failed to reactivate window. LastError: %d", static_cast<int>(::GetLastError()));
    }
}

void BaseDlg::OnMessageThrew(HRESULT) noexcept {
    // The handler may have destroyed the window before it threw; WM_NCDESTROY has then set window_
    // to null.
    if (window_) Close(kNotRun);
}

// EndDialog only marks the dialog to end once the current message is done, while DestroyWindow
// handles WM_NCDESTROY before it returns, so window_ is then null. A modeless dialog drops the
// result.
void BaseDlg::Close(INT_PTR result) {
    if (modal_) {
        ::EndDialog(window_, result);
    } else {
        ::DestroyWindow(window_);
    }
}

void BaseDlg::SetItemText(int id, const std::wstring& text) { ::SetDlgItemTextW(window_, id, text.c_str()); }

void BaseDlg::Center() {
    const HWND owner = ::GetWindow(window_, GW_OWNER);
    RECT area{};
    // A hidden owner counts as none, so the dialog is centred on the monitor's work area instead.
    if (owner && ::IsWindowVisible(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        MONITORINFO monitor{sizeof(monitor)};
        ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
        area = monitor.rcWork;
    }
    RECT own{};
    ::GetWindowRect(window_, &own);
    // In a work area from 0 to 1920, a window 400 wide gets its left edge at (1920 - 400) / 2 =
    // 760. One wider than the area sticks out equally on both sides.
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    ::SetWindowPos(window_, nullptr, area.left + (area.right - area.left - width) / 2,
                   area.top + (area.bottom - area.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
