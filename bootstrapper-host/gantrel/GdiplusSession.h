#pragma once
// GDI+ started for the scope of one thread's use of it (never from DllMain: GDI+ refuses to start there).
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

class GdiplusSession {
public:
    GdiplusSession() noexcept {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;  // a local: no pointer into this object leaves it
        started_ = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
        token_ = token;
    }
    ~GdiplusSession() {
        if (started_) Gdiplus::GdiplusShutdown(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool started() const noexcept { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};
