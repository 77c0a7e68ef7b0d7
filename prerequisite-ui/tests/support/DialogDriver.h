#pragma once
// Drives the prerequisite user interface's windows as a user would, from the test's thread: finds a dialog by
// its title, reads and clicks its controls by number, and saves a screenshot of it under the build tree.
#include <windows.h>

#include <string>

#include "IStandardError.h"
#include "common/ComObject.h"

namespace prereq_test {

// The dialogs' titles as the English texts make them.
inline constexpr wchar_t kSetupTitle[] = L"Microsoft .NET Framework Install";
inline constexpr wchar_t kCancelTitle[] = L"Microsoft .NET Framework Setup Cancel";
inline constexpr wchar_t kInformationTitle[] = L"NARV Setup Information";
inline constexpr wchar_t kErrorTitle[] = L"NARV Setup Error";

// The visible top-level dialog of this process with this title, or null.
HWND FindOwnDialog(const std::wstring& title);
// The same, waiting for it; null when none appears before the watchdog runs out.
HWND WaitForDialog(const std::wstring& title);
// Whether the window has gone before the watchdog ran out.
bool WaitUntilGone(HWND window);
std::wstring WindowText(HWND window);
std::wstring ItemText(HWND dialog, int id);
bool ItemEnabled(HWND dialog, int id);
bool ItemVisible(HWND dialog, int id);
// Clicks the button as the user does (BM_CLICK posted to the button).
void Click(HWND dialog, int id);
// Asks the window to close, as its close box does.
void CloseBox(HWND window);
// Saves the pixels of the window's client area as screenshots\<name>.png next to the test program; false when
// that failed.
bool SaveScreenshot(HWND window, const std::wstring& name);

// A user-facing error as the engine hands it over.
class ErrorDouble final : public ComObject<ErrorDouble, IStandardError, IID_IStandardError> {
public:
    ErrorDouble(int type, HRESULT code, std::wstring p1 = L"", std::wstring p2 = L"", std::wstring p3 = L"")
        : type_(type), code_(code), p1_(std::move(p1)), p2_(std::move(p2)), p3_(std::move(p3)) {}
    HRESULT STDMETHODCALLTYPE GetType(int* type) override;
    HRESULT STDMETHODCALLTYPE GetCode(int* code) override;
    HRESULT STDMETHODCALLTYPE GetParam1(BSTR* param) override;
    HRESULT STDMETHODCALLTYPE GetParam2(BSTR* param) override;
    HRESULT STDMETHODCALLTYPE GetParam3(BSTR* param) override;

private:
    friend ComObject;
    ~ErrorDouble() = default;
    int type_;
    HRESULT code_;
    std::wstring p1_, p2_, p3_;
};

}  // namespace prereq_test
