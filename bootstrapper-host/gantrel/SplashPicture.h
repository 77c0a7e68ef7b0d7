#pragma once
// The splash window's picture: the image decoded through GDI+ into a bitmap of its own, scaled to the screen's
// resolution where that fits on the screen, and put into a layered window.
#include <windows.h>

#include <string>

#include "common/Raii.h"

// A bitmap selected into a memory device context.
struct SelectedBitmap {
    raii::UniqueBitmap bitmap;
    raii::UniqueMemoryDc dc;
    HGDIOBJ replaced = nullptr;  // what the memory context held before; put back before the bitmap goes
    SIZE size{};

    SelectedBitmap() = default;
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;
    ~SelectedBitmap();

    // False (and the bitmap deleted) when it cannot be selected.
    bool Select(HDC screen, raii::UniqueBitmap selected, SIZE selectedSize);
};

class SplashPicture {
public:
    SplashPicture() = default;
    SplashPicture(const SplashPicture&) = delete;
    SplashPicture& operator=(const SplashPicture&) = delete;

    // Decodes the image (a GDI+ session must be up on this thread). The load's HRESULT.
    HRESULT Load(const std::wstring& path);

    // On Windows 8 or later, at a resolution other than 96 dots per inch both ways, stretches the picture by the
    // screen's factors; a copy larger than the window's monitor is never made (nothing on the screen needs it).
    // Any failure keeps the picture at its own size.
    void ScaleForScreen(HWND window);

    // Gives the layered window the picture at its size; false when the window did not take it.
    bool PutInto(HWND window) const;

    SIZE size() const noexcept { return shown_->size; }

private:
    SelectedBitmap image_;
    SelectedBitmap scaled_;
    const SelectedBitmap* shown_ = &image_;
};

// The screen's dots per inch over 96, both ways.
void GetDpiScaleFactors(double* horizontal, double* vertical);

// Centres the window on the work area of its nearest monitor, kept inside it.
void CentreOnWorkArea(HWND window, SIZE size);
