#pragma once
#include <windows.h>

namespace quellit {

// One pass: ask the running product to close and wait for it as far as the protocol allows. `ownWindow`
// receives the product's reply. Returns 0 when a product window was found and handled, 1 when there was none.
int RunCloseSequence(HWND ownWindow);

}  // namespace quellit
