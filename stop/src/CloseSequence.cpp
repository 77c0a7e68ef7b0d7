#include "CloseSequence.h"

#include "ProductWindowProtocol.h"
#include "ReplyWait.h"

namespace quellit {

namespace {

void CloseCurrentProduct(HWND product, HWND ownWindow) {
    ::PostMessageA(product, kCloseRequestMessage, 0, 0);
    WaitForReply(ownWindow, kReplyWaitSeconds);
    for (int check = 0; check < kWindowGoneChecks && ::FindWindowA(kCurrentProductClass, nullptr); ++check)
        ::Sleep(kWindowGoneCheckIntervalMs);
}

HWND FindOlderProduct() {
    for (const char* windowClass : kOlderProductClasses)
        if (HWND window = ::FindWindowA(windowClass, nullptr)) return window;
    return nullptr;
}

bool ForegroundBelongsTo(DWORD processId) {
    const HWND foreground = ::GetForegroundWindow();
    DWORD foregroundProcess = 0;
    if (foreground) ::GetWindowThreadProcessId(foreground, &foregroundProcess);
    return processId != 0 && foregroundProcess == processId;
}

// An older product answers WM_CLOSE with an exit prompt that Enter confirms. The key goes to whatever window
// has the focus, so it is pressed only while the product itself is in the foreground: never into another
// program, nor into anything that took the foreground after the product went.
void CloseOlderProduct(HWND product) {
    DWORD productProcess = 0;
    ::GetWindowThreadProcessId(product, &productProcess);
    ::PostMessageA(product, WM_CLOSE, 0, 0);
    ::Sleep(kOlderProductKeyDelayMs);
    if (!ForegroundBelongsTo(productProcess)) return;
    ::keybd_event(VK_RETURN, kEnterScanCode, 0, 0);
    ::keybd_event(VK_RETURN, kEnterScanCode, KEYEVENTF_KEYUP, 0);
}

}  // namespace

int RunCloseSequence(HWND ownWindow) {
    if (HWND current = ::FindWindowA(kCurrentProductClass, nullptr)) {
        CloseCurrentProduct(current, ownWindow);
        return kProductHandled;
    }
    HWND older = FindOlderProduct();
    if (!older) return kNoProduct;
    CloseOlderProduct(older);
    return kProductHandled;
}

}  // namespace quellit
