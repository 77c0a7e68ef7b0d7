// Stands in for a component installer. Each start appends one record (UTF-8) to the file that the environment
// variable COMPONENT_INSTALLER_CALLS names, else to "<program file name>.calls.txt" beside the program:
//   program: <the program's own path>
//   folder: <the current directory>
//   call: <the command line after the program's name>
// The exit code is the number after an argument "/exit=", else 0; the argument "/wait=<ms>" makes it sleep first.
#include "DoubleRecord.h"

#include "common/Raii.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

using double_record::OwnPath;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring self = OwnPath();
    wchar_t folder[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, folder);
    const wchar_t* line = ::GetCommandLineW();

    int exitCode = 0;
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(line, &count);
    const raii::UniqueLocal owner{reinterpret_cast<HLOCAL>(argv)};
    for (int i = 1; argv && i < count; ++i) {
        if (std::wcsncmp(argv[i], L"/exit=", 6) == 0)
            exitCode = static_cast<int>(std::wcstoul(argv[i] + 6, nullptr, 0));
        if (std::wcsncmp(argv[i], L"/wait=", 6) == 0) ::Sleep(std::wcstoul(argv[i] + 6, nullptr, 10));
    }

    wchar_t calls[MAX_PATH] = {};
    std::wstring file = self + L".calls.txt";
    const DWORD length = ::GetEnvironmentVariableW(L"COMPONENT_INSTALLER_CALLS", calls, MAX_PATH);
    if (length > 0 && length < MAX_PATH) file = calls;
    double_record::AppendUtf8(file, L"program: " + self + L"\r\nfolder: " + folder + L"\r\ncall: " +
                                        double_record::ArgumentsText(line) + L"\r\n");
    return exitCode;
}
