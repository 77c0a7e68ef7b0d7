// Quellit: asks the running product to close and waits a bounded time for it to go. The setup engine starts
// it hidden, without arguments, and does not wait for it; it never ends a process by force and always exits 0.
#include "CloseSequence.h"
#include "ProductWindowProtocol.h"
#include "common/Raii.h"

#include <windows.h>

namespace {

bool RegisterOwnWindowClass(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = quellit::kOwnWindowClass;
    return ::RegisterClassA(&windowClass) != 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Nothing to report to: a beep is the only sign, and the rest still runs.
    if (!RegisterOwnWindowClass(instance)) ::MessageBeep(quellit::kRegistrationFailedBeep);
    // Never shown; it exists so that the product's reply has somewhere to go.
    const raii::UniqueWindow window{::CreateWindowExA(0, quellit::kOwnWindowClass, quellit::kOwnWindowTitle,
                                                      WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                                      0, nullptr, nullptr, instance, nullptr)};
    quellit::RunCloseSequence(window.get());
    return 0;
}
