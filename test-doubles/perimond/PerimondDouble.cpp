// Stands in for the product's device tool. Each start appends one record to "Perimond.calls.txt" beside the
// program (UTF-8): a line "call: <the command line after the program's name>", then one line "arg: <argument>"
// for every argument as the platform's parser splits it. The exit code is the value of the argument after
// "/n" (the device name) in the section [ExitCodes] of "Perimond.ini" beside the program, else its "Default"
// there, else 0.
#include "DoubleRecord.h"

#include "common/Raii.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    path[MAX_PATH] = L'\0';
    std::wstring folder = path;
    return folder.substr(0, folder.find_last_of(L'\\'));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring folder = OwnFolder();
    const wchar_t* line = ::GetCommandLineW();
    std::wstring record = L"call: " + double_record::ArgumentsText(line) + L"\r\n";
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(line, &count);
    const raii::UniqueLocal owner{reinterpret_cast<HLOCAL>(argv)};
    std::wstring name;
    for (int i = 1; argv && i < count; ++i) {
        record += std::wstring(L"arg: ") + argv[i] + L"\r\n";
        if (std::wstring(argv[i - 1]) == L"/n") name = argv[i];
    }
    double_record::AppendUtf8(folder + L"\\Perimond.calls.txt", record);

    const std::wstring settings = folder + L"\\Perimond.ini";
    const int fallback = static_cast<int>(::GetPrivateProfileIntW(L"ExitCodes", L"Default", 0, settings.c_str()));
    if (name.empty()) return fallback;
    return static_cast<int>(::GetPrivateProfileIntW(L"ExitCodes", name.c_str(), fallback, settings.c_str()));
}
