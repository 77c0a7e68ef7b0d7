#pragma once
// The running product for a road that starts with the product running: the product-window double
// (ProductWindowDouble.exe next to this program) in its "closes" mode, which answers the stop program's close request
// and goes. After the run it tells whether the product was asked to close and went.
#include <windows.h>

#include <string>

#include "common/Raii.h"

class RunningProduct {
public:
    RunningProduct() = default;
    ~RunningProduct();  // a product that is still there is ended, so that nothing of a road stays behind
    RunningProduct(const RunningProduct&) = delete;
    RunningProduct& operator=(const RunningProduct&) = delete;

    // Starts the product and waits until its windows are up. False with a message when it cannot.
    bool Start(const std::wstring& notesPath, std::wstring* error);
    // Waits at most timeoutMs for the product to end: true when it was asked to close and went.
    bool ClosedByRequest(DWORD timeoutMs);

private:
    std::wstring notes_;
    raii::UniqueHandle process_;
    raii::UniqueHandle ready_;
    raii::UniqueHandle finish_;
};
