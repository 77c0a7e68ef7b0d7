#pragma once
// The anchors: a process-wide count of live dialog objects. The engine's shut-down waits in FinalizeAnchors until
// every dialog is gone and thereby closes the gate for good: a dialog made later destroys itself at once.
#include <windows.h>

class Anchor {
public:
    Anchor() noexcept;  // counts one more live dialog (up to INT_MAX)
    ~Anchor();          // counts one less; the last one lets a waiting FinalizeAnchors go
    Anchor(const Anchor&) = delete;
    Anchor& operator=(const Anchor&) = delete;
};

// Whether the gate is closed.
bool AnchorsFinalized() noexcept;

// Waits (without time-out) until no dialog lives, then closes the gate. S_OK; E_FAIL when another thread is
// already waiting; E_UNEXPECTED when the wait cannot be made.
HRESULT FinalizeAnchors() noexcept;
