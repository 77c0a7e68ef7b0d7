#pragma once
#include <windows.h>

namespace quellit {

// Waits for the product's reply to our close request, posted to `window`. True when it arrived. Other
// messages stay queued. The limit is checked between waits only, so one wait that began just before it
// may run a further `seconds`.
bool WaitForReply(HWND window, DWORD seconds);

}  // namespace quellit
