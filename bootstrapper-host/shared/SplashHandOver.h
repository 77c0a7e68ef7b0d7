#pragma once
// The protocol between the host's splash screen and the user interface that follows it: two named, manual-reset
// events. The splash screen creates both unsignalled; the minimum-display event is set once the splash has been
// shown for its minimum time, and a follower sets the close event to close it. A follower that finds no splash
// screen creates both signalled and so never waits.
//
// The names are machine-wide: tests that show a splash screen or hand one over take the ctest resource lock
// "splash_events" so that they cannot close one another's splash.
#include <windows.h>

inline constexpr wchar_t kSplashMinDisplayTimeEventName[] = L"SetupSplashScreenMinDisplayTimeEvent";
inline constexpr wchar_t kSplashCloseEventName[] = L"SetupSplashScreenCloseEvent";
// The longest a follower waits for the splash screen's minimum display time.
inline constexpr DWORD kSplashMinDisplayWaitMs = 5000;

// The follower's side: waits (at most kSplashMinDisplayWaitMs) until the splash screen has been shown for its
// minimum time, then asks it to close. Returns at once when there is no splash screen. Never fails.
void HandOverSplashScreen() noexcept;
