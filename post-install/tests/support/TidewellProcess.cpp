/*
 * Launches Tidewell.exe as a child process and hands back its exit code. The constructor builds
 * the command line and, if a temporary folder is given, a changed copy of this process's
 * environment, then starts the program at once. Wait blocks until it ends, and RunTidewell joins
 * the two steps for tests that need only the result. Failing to start or to end in time is thrown
 * as an exception, so it cannot be mistaken for an exit code.
 */
#include "TidewellProcess.h"

#include "TestFiles.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace tidewell_test {

// The program as the build made it, one folder above the tests.
std::wstring TidewellPath() {
    const std::wstring tests = ProgramFolder();
    return tests.substr(0, tests.find_last_of(L'\\')) + L"\\Tidewell.exe";
}

namespace {

// The current environment block with TMP and TEMP replaced.
std::vector<wchar_t> EnvironmentWithTemp(const std::wstring& tempFolder) {
    std::vector<wchar_t> block;
    LPWCH strings = ::GetEnvironmentStringsW();
    // The block is a row of null-terminated strings closed by an empty one.
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // The old entries are dropped, not overridden, so that no name occurs twice. Comparing up
        // to the equals sign keeps variables such as `TMPDIR`.
        if (_wcsnicmp(entry, L"TMP=", 4) == 0 || _wcsnicmp(entry, L"TEMP=", 5) == 0) continue;
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(strings);
    for (const std::wstring name : {L"TMP=", L"TEMP="}) {
        const std::wstring text = name + tempFolder;
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(L'\0');
    }
    // This second null in a row ends the block.
    block.push_back(L'\0');
    return block;
}

}  // namespace

TidewellProcess::TidewellProcess(const std::wstring& arguments, const std::wstring& tempFolder) {
    std::wstring commandLine = L"\"" + TidewellPath() + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    // CreateProcessW may write into the command line, so it needs a buffer of its own.
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    std::vector<wchar_t> environment;
    if (!tempFolder.empty()) environment = EnvironmentWithTemp(tempFolder);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    // A null environment makes the child inherit this process's own. The Unicode flag is required
    // because the block holds wide characters.
    if (!::CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                          environment.empty() ? nullptr : environment.data(), nullptr, &startup, &info))
        throw std::runtime_error("cannot start Tidewell.exe, error " + std::to_string(::GetLastError()));
    process_.reset(info.hProcess);
    // Owned only so that it is closed on return; Wait needs just the process handle.
    raii::UniqueHandle thread{info.hThread};
    id_ = info.dwProcessId;
}

DWORD TidewellProcess::Wait() {
    // After two minutes the child is ended before the throw, so a hanging run does not outlive its
    // test.
    if (::WaitForSingleObject(process_.get(), 120000) != WAIT_OBJECT_0) {
        ::TerminateProcess(process_.get(), 999);
        throw std::runtime_error("Tidewell.exe did not end");
    }
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process_.get(), &exitCode);
    return exitCode;
}

DWORD RunTidewell(const std::wstring& arguments, const std::wstring& tempFolder) {
    return TidewellProcess(arguments, tempFolder).Wait();
}

}  // namespace tidewell_test
