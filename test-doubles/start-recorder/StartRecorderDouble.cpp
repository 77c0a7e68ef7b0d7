// Stands in for a program that is started and left alone. Each start appends two lines (UTF-8) to the file
// named by the environment variable START_RECORDER_LOG, else to "<program file name>.starts.txt" beside the
// program:
//   "<program file name> start show=<n> folder=<working folder> args=<command line after the program's name>"
//   "<program file name> end"
// show is the window state the starter asked for (STARTUPINFO's wShowWindow), -1 when it asked for none. Between
// the two lines the program sleeps the milliseconds given by the environment variable START_RECORDER_DELAY_MS
// (none when unset), so that a test can see whether its starter waited for it. Exit code 0.
#include "common/Raii.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

std::wstring OwnPath() {
    wchar_t path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    path[MAX_PATH] = L'\0';
    return path;
}

void Append(const std::wstring& file, const std::wstring& text) {
    const int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    const raii::UniqueFileHandle handle{::CreateFileW(file.c_str(), FILE_APPEND_DATA,
                                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                      FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD written = 0;
    if (handle) ::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The command line without the program's name.
std::wstring ArgumentsText(const wchar_t* line) {
    const wchar_t* at = line;
    if (*at == L'"') {
        ++at;
        while (*at && *at != L'"') ++at;
        if (*at) ++at;
    } else {
        while (*at && *at != L' ' && *at != L'\t') ++at;
    }
    while (*at == L' ' || *at == L'\t') ++at;
    return at;
}

// A number from the environment, 0 when unset.
DWORD EnvironmentNumber(const wchar_t* name) {
    wchar_t text[16] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, text, 16);
    return length > 0 && length < 16 ? static_cast<DWORD>(std::wcstoul(text, nullptr, 10)) : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    const std::wstring own = OwnPath();
    const std::wstring name = own.substr(own.find_last_of(L'\\') + 1);

    wchar_t logPath[MAX_PATH] = {};
    const DWORD fromEnvironment = ::GetEnvironmentVariableW(L"START_RECORDER_LOG", logPath, MAX_PATH);
    const std::wstring log = fromEnvironment > 0 && fromEnvironment < MAX_PATH ? logPath : own + L".starts.txt";

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ::GetStartupInfoW(&startup);
    const int show = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
    wchar_t folder[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, folder);

    Append(log, name + L" start show=" + std::to_wstring(show) + L" folder=" + folder + L" args=" +
                    ArgumentsText(::GetCommandLineW()) + L"\n");
    if (const DWORD delay = EnvironmentNumber(L"START_RECORDER_DELAY_MS")) ::Sleep(delay);
    Append(log, name + L" end\n");
    return 0;
}
