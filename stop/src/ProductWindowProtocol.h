#pragma once
// The window protocol between Quellit and the running product. The product answers to these names and
// numbers, so none of them may change on our side alone.
#include <windows.h>

namespace quellit {

inline constexpr char CurrentProductClass[] = "QTXUI2";
// Main window classes of older product versions, in the order they are tried.
inline constexpr const char* OlderProductClasses[] = {"QTXUI", "QTX"};

// Posted to the current product; it answers by posting the registered reply message to our window.
inline constexpr UINT CloseRequestMessage = WM_USER + 39;
inline constexpr char ReplyMessageName[] = "RK_TERMINATED";

// Our own window, never shown: the product finds it by class name or reaches it by broadcast.
inline constexpr char OwnWindowClass[] = "QTXKILL";
inline constexpr char OwnWindowTitle[] = "QTX Kill";

inline constexpr DWORD ReplyWaitSeconds = 30;
// After the reply (or none): how often and how far apart we look for the current product's window.
inline constexpr int WindowGoneChecks = 20;
inline constexpr DWORD WindowGoneCheckIntervalMs = 500;
// An older product gets WM_CLOSE and, this much later, an Enter key press for its exit prompt.
inline constexpr DWORD OlderProductKeyDelayMs = 1000;
inline constexpr BYTE EnterScanCode = 0x1C;

// The sound of a failed window-class registration, our only sign of it.
inline constexpr UINT RegistrationFailedBeep = 1;

}  // namespace quellit
