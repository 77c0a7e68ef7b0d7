#pragma once
// The window protocol between Quellit and the running product. The product answers to these names and
// numbers, so none of them may change on our side alone.
#include <windows.h>

namespace quellit {

inline constexpr char kCurrentProductClass[] = "QTXUI2";
// Main window classes of older product versions, in the order they are tried.
inline constexpr const char* kOlderProductClasses[] = {"QTXUI", "QTX"};

// Posted to the current product; it answers by posting the registered reply message to our window.
inline constexpr UINT kCloseRequestMessage = WM_USER + 39;
inline constexpr char kReplyMessageName[] = "RK_TERMINATED";

// Our own window, never shown: the product finds it by class name or reaches it by broadcast.
inline constexpr char kOwnWindowClass[] = "QTXKILL";
inline constexpr char kOwnWindowTitle[] = "QTX Kill";

inline constexpr DWORD kReplyWaitSeconds = 30;
// After the reply (or none): how often and how far apart we look for the current product's window.
inline constexpr int kWindowGoneChecks = 20;
inline constexpr DWORD kWindowGoneCheckIntervalMs = 500;
// An older product gets WM_CLOSE and, this much later, an Enter key press for its exit prompt.
inline constexpr DWORD kOlderProductKeyDelayMs = 1000;
inline constexpr BYTE kEnterScanCode = 0x1C;

// The sound of a failed window-class registration, our only sign of it.
inline constexpr UINT kRegistrationFailedBeep = 1;

}  // namespace quellit
