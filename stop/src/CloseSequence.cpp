#include "CloseSequence.h"

#include "ProductWindowProtocol.h"
#include "ReplyWait.h"

namespace quellit {

namespace {

void CloseCurrentProduct(HWND product, HWND ownWindow) {
    ::PostMessageA(product, CloseRequestMessage, 0, 0);
    WaitForReply(ownWindow, ReplyWaitSeconds);
    for (int check = 0; check < WindowGoneChecks && ::FindWindowA(CurrentProductClass, nullptr); ++check)
        ::Sleep(WindowGoneCheckIntervalMs);
}

HWND FindOlderProduct() {
    for (const char* windowClass : OlderProductClasses)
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
    ::Sleep(OlderProductKeyDelayMs);
    if (!ForegroundBelongsTo(productProcess)) return;
    ::keybd_event(VK_RETURN, EnterScanCode, 0, 0);
    ::keybd_event(VK_RETURN, EnterScanCode, KEYEVENTF_KEYUP, 0);
}

}  // namespace

int RunCloseSequence(HWND ownWindow) {
    if (HWND current = ::FindWindowA(CurrentProductClass, nullptr)) {
        CloseCurrentProduct(current, ownWindow);
        return 0;
    }
    HWND older = FindOlderProduct();
    if (!older) return 1;
    CloseOlderProduct(older);
    return 0;
}

}  // namespace quellit
