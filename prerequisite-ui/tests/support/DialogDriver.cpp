#include "DialogDriver.h"

#include "Screenshot.h"
#include "common/OutParams.h"
#include "common/Raii.h"

#include <chrono>
#include <thread>

namespace prereq_test {

namespace {

constexpr auto kWatchdog = std::chrono::seconds(30);
constexpr auto kPoll = std::chrono::milliseconds(20);

template <typename Condition>
bool PollUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWatchdog;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// Whether the window or one of its controls still waits for its user-interface thread to paint it.
bool NeedsPainting(HWND window) {
    if (::GetUpdateRect(window, nullptr, FALSE)) return true;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (::GetUpdateRect(child, nullptr, FALSE)) return true;
    }
    return false;
}

struct DialogSearch {
    const std::wstring& title;
    HWND found;
};

BOOL CALLBACK MatchOwnDialog(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<DialogSearch*>(parameter);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    wchar_t className[16] = {};
    ::GetClassNameW(window, className, ARRAYSIZE(className));
    if (process != ::GetCurrentProcessId() || std::wstring(className) != L"#32770" || !::IsWindowVisible(window) ||
        WindowText(window) != search->title) {
        return TRUE;
    }
    search->found = window;
    return FALSE;
}

}  // namespace

// A visible dialog of this process with the title (tests of other processes share the display).
HWND FindOwnDialog(const std::wstring& title) {
    DialogSearch search{title, nullptr};
    ::EnumWindows(&MatchOwnDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForDialog(const std::wstring& title) {
    HWND found = nullptr;
    PollUntil([&] { return (found = FindOwnDialog(title)) != nullptr; });
    return found;
}

bool WaitUntilGone(HWND window) {
    return PollUntil([&] { return !::IsWindow(window); });
}

std::wstring WindowText(HWND window) {
    wchar_t text[4096] = {};
    ::GetWindowTextW(window, text, ARRAYSIZE(text));
    return text;
}

std::wstring ItemText(HWND dialog, int id) {
    const HWND item = ::GetDlgItem(dialog, id);
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
    return text;
}

bool ItemEnabled(HWND dialog, int id) { return ::IsWindowEnabled(::GetDlgItem(dialog, id)); }
bool ItemVisible(HWND dialog, int id) { return ::IsWindowVisible(::GetDlgItem(dialog, id)); }

void Click(HWND dialog, int id) { ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void CloseBox(HWND window) { ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

static bool SaveScreenPixels(HWND window, const std::wstring& name);

bool SaveScreenshot(HWND window, const std::wstring& name) {
    // Test programs share one display: one screenshot at a time, taken with the window on top of all others
    // and painted through (children and frame) before its pixels are read back from the screen.
    raii::UniqueHandle turn(::CreateMutexW(nullptr, FALSE, L"PrerequisiteUITestScreenshot"));
    ::WaitForSingleObject(turn.get(), INFINITE);
    ::SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    PollUntil([&] { return !NeedsPainting(window); });
    ::GdiFlush();
    const bool saved = SaveScreenPixels(window, name);
    ::SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::ReleaseMutex(turn.get());
    return saved;
}

static bool SaveScreenPixels(HWND window, const std::wstring& name) {
    // The client area: without a window manager on the test display nobody paints the frame and caption.
    RECT rect{};
    if (!::GetClientRect(window, &rect)) return false;
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return !test_support::SaveScreenshot(rect, name).empty();
}

HRESULT ErrorDouble::GetType(int* type) { return GiveOut(type, type_); }
HRESULT ErrorDouble::GetCode(int* code) { return GiveOut(code, static_cast<int>(code_)); }
HRESULT ErrorDouble::GetParam1(BSTR* param) { return GiveText(param, p1_); }
HRESULT ErrorDouble::GetParam2(BSTR* param) { return GiveText(param, p2_); }
HRESULT ErrorDouble::GetParam3(BSTR* param) { return GiveText(param, p3_); }

}  // namespace prereq_test
