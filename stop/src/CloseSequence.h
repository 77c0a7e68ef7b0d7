#pragma once
#include <windows.h>

namespace quellit {

// What one pass of the close sequence met.
inline constexpr int kProductHandled = 0;  // a product window was found and asked to close
inline constexpr int kNoProduct = 1;       // no product window was there

// One pass: ask the running product to close and wait for it as far as the protocol allows. `ownWindow`
// receives the product's reply. kProductHandled or kNoProduct.
int RunCloseSequence(HWND ownWindow);

}  // namespace quellit
