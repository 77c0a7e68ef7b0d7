// Stand-in for the running product as the stop program sees it: top-level windows of the product's classes
// that answer the close request, WM_CLOSE and key presses as the mode says, and note what they receive.
//
//   ProductWindowDouble.exe <mode> <log file> <ready event name> <finish event name>
//
// Each note is one line "<window class> <event>" appended to the log: "request" (the close request),
// "reply" (the reply posted to the stop program), "close" (WM_CLOSE), "key <vk> <scan>" (WM_KEYDOWN, two hex
// digits each), "gone" (the window was destroyed), "quellit-waiting" or "quellit-gone" (whether the stop
// program's window still existed at that moment). The ready event is set once the windows are up. The process
// ends when its last window goes; or when the finish event is set, after taking in everything still queued for
// it, so that a test reads complete notes; or after five minutes.
#include "common/Raii.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

// The protocol, spelled out here on its own so that a wrong value on the stop program's side shows.
constexpr UINT CloseRequest = 0x427;
constexpr char ReplyName[] = "RK_TERMINATED";
constexpr char QuellitClass[] = "QTXKILL";
constexpr UINT UnrelatedMessage = WM_USER + 100;
constexpr DWORD LifetimeMs = 5 * 60 * 1000;

enum class Behaviour {
    Closes,             // replies to the stop program's window (found by class), then closes
    Silent,             // notes the request; never replies, never closes
    ClosesThenReplies,  // posts another message first, closes, waits 1 s, then broadcasts the reply
    RepliesThenCloses,  // replies, waits 1.2 s, then closes
    OlderProduct,       // takes WM_CLOSE as a prompt to exit and closes when Enter confirms it
    Bystander,          // another program's window: takes nothing as a reason to close
};

struct WindowSpec {
    const char* windowClass;
    Behaviour behaviour;
};

struct Mode {
    const wchar_t* name;
    WindowSpec windows[2];
    int count;
};

// Windows that take key presses (older products, bystanders) are shown, and the last of them keeps the foreground
// and the keyboard focus; the others stay hidden, as a window needs no showing to be found.
const Mode Modes[] = {
    {L"closes", {{"QTXUI2", Behaviour::Closes}}, 1},
    {L"silent", {{"QTXUI2", Behaviour::Silent}}, 1},
    {L"closes-then-replies", {{"QTXUI2", Behaviour::ClosesThenReplies}}, 1},
    {L"replies-then-closes", {{"QTXUI2", Behaviour::RepliesThenCloses}}, 1},
    {L"current-and-older", {{"QTXUI", Behaviour::OlderProduct}, {"QTXUI2", Behaviour::Closes}}, 2},
    {L"older-QTXUI", {{"QTXUI", Behaviour::OlderProduct}}, 1},
    {L"older-QTX", {{"QTX", Behaviour::OlderProduct}}, 1},
    {L"older-both", {{"QTX", Behaviour::OlderProduct}, {"QTXUI", Behaviour::OlderProduct}}, 2},
    {L"bystander", {{"Bystander", Behaviour::Bystander}}, 1},
};

raii::UniqueFileHandle logFile;
int liveWindows = 0;

void Note(const char* windowClass, const char* event) {
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%s %s\n", windowClass, event);
    DWORD written = 0;
    ::WriteFile(logFile.get(), line, static_cast<DWORD>(length), &written, nullptr);
}

void NoteWhetherQuellitWaits(const char* windowClass) {
    Note(windowClass, ::FindWindowA(QuellitClass, nullptr) ? "quellit-waiting" : "quellit-gone");
}

void PostReply(const char* windowClass, HWND to) {
    ::PostMessageA(to, ::RegisterWindowMessageA(ReplyName), 0, 0);
    Note(windowClass, "reply");
}

void AnswerCloseRequest(HWND window, const WindowSpec& spec) {
    Note(spec.windowClass, "request");
    switch (spec.behaviour) {
        case Behaviour::Closes:
            PostReply(spec.windowClass, ::FindWindowA(QuellitClass, nullptr));
            ::DestroyWindow(window);
            break;
        case Behaviour::ClosesThenReplies:
            ::PostMessageA(::FindWindowA(QuellitClass, nullptr), UnrelatedMessage, 0, 0);
            ::DestroyWindow(window);
            ::Sleep(1000);
            NoteWhetherQuellitWaits(spec.windowClass);
            PostReply(spec.windowClass, HWND_BROADCAST);
            break;
        case Behaviour::RepliesThenCloses:
            PostReply(spec.windowClass, ::FindWindowA(QuellitClass, nullptr));
            ::Sleep(1200);
            NoteWhetherQuellitWaits(spec.windowClass);
            ::DestroyWindow(window);
            break;
        default:
            break;
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const auto* spec = reinterpret_cast<const WindowSpec*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!spec) return ::DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
        case CloseRequest:
            AnswerCloseRequest(window, *spec);
            return 0;
        case WM_CLOSE:
            Note(spec->windowClass, "close");
            return 0;
        case WM_KEYDOWN: {
            char event[32];
            std::snprintf(event, sizeof event, "key %02x %02x", static_cast<unsigned>(wParam),
                          static_cast<unsigned>((lParam >> 16) & 0xFF));
            Note(spec->windowClass, event);
            if (spec->behaviour == Behaviour::OlderProduct && wParam == VK_RETURN) ::DestroyWindow(window);
            return 0;
        }
        case WM_DESTROY:
            Note(spec->windowClass, "gone");
            if (--liveWindows == 0) ::PostQuitMessage(0);
            return 0;
        default:
            return ::DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND CreateProductWindow(HINSTANCE instance, const WindowSpec& spec) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = spec.windowClass;
    if (!::RegisterClassA(&windowClass)) return nullptr;
    HWND window = ::CreateWindowExA(0, spec.windowClass, spec.windowClass, WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                                    nullptr, nullptr, instance, nullptr);
    if (!window) return nullptr;
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&spec));
    ++liveWindows;
    return window;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    int argc = 0;
    const raii::UniqueLocal argvMemory{::CommandLineToArgvW(::GetCommandLineW(), &argc)};
    auto* argv = static_cast<wchar_t**>(argvMemory.get());
    if (!argv || argc != 5) return 2;
    const Mode* mode = nullptr;
    for (const Mode& candidate : Modes)
        if (std::wcscmp(candidate.name, argv[1]) == 0) mode = &candidate;
    if (!mode) return 3;

    logFile.reset(::CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!logFile) return 4;

    for (int i = 0; i < mode->count; ++i) {
        const WindowSpec& spec = mode->windows[i];
        const HWND window = CreateProductWindow(instance, spec);
        if (!window) return 5;
        if (spec.behaviour == Behaviour::OlderProduct || spec.behaviour == Behaviour::Bystander) {
            ::ShowWindow(window, SW_SHOW);
            ::SetForegroundWindow(window);
            ::SetFocus(window);
        }
    }

    const raii::UniqueHandle ready{::OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3])};
    const raii::UniqueHandle finish{::OpenEventW(SYNCHRONIZE, FALSE, argv[4])};
    if (!ready || !finish || !::SetEvent(ready.get())) return 6;

    const HANDLE finishHandle = finish.get();
    const ULONGLONG end = ::GetTickCount64() + LifetimeMs;
    for (ULONGLONG now; (now = ::GetTickCount64()) < end;) {
        const DWORD woken =
            ::MsgWaitForMultipleObjects(1, &finishHandle, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) return 0;
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        if (woken == WAIT_OBJECT_0) break;
    }
    return 0;
}
