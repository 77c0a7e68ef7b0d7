#pragma once
// The setup application's answer channel for work that finishes on another thread (the elevation watcher).
#include <windows.h>
#include <objbase.h>

// {B3E5C0A2-6F41-4D8E-A7C3-2E9D14F6B851}
inline constexpr IID IID_IActionCallback = {
    0xB3E5C0A2, 0x6F41, 0x4D8E, {0xA7, 0xC3, 0x2E, 0x9D, 0x14, 0xF6, 0xB8, 0x51}};

// Action ids passed back through ActionComplete.
inline constexpr int ACTION_ID_ELEVATE_AT_STARTUP = 1;

struct IActionCallback : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ActionComplete(int actionId, HRESULT status) = 0;  // 3
};
