// Stands in for a program that is started and left alone. Each start appends two lines (UTF-8) to the file
// named by the environment variable START_RECORDER_LOG, else to "<program file name>.starts.txt" beside the
// program:
//   "<program file name> start show=<n> folder=<working folder> args=<command line after the program's name>"
//   "<program file name> end"
// show is the window state the starter asked for (STARTUPINFO's wShowWindow), -1 when it asked for none. Between
// the two lines the program sleeps the milliseconds given by the environment variable START_RECORDER_DELAY_MS
// (none when unset), so that a test can see whether its starter waited for it. Exit code 0.
#include "DoubleRecord.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

using double_record::AppendUtf8;
using double_record::ArgumentsText;
using double_record::OwnPath;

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

    AppendUtf8(log, name + L" start show=" + std::to_wstring(show) + L" folder=" + folder + L" args=" +
                        ArgumentsText(::GetCommandLineW()) + L"\n");
    if (const DWORD delay = EnvironmentNumber(L"START_RECORDER_DELAY_MS")) ::Sleep(delay);
    AppendUtf8(log, name + L" end\n");
    return 0;
}
