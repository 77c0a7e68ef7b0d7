/*
 * Builds and runs the command lines of real packages and turns their outcome into the engine's
 * terms. A caller makes a line with MsiCommandLine, or brings its own, gives it to RunProcess and
 * hands the exit code to ResultOfExitCode, which splits it into an HRESULT and a restart state.
 * DetectMsiPackage stands apart: it reads the ProductCode out of the package file and asks Windows
 * Installer about that product. The functions share no state.
 */
#include "PackageProcess.h"
#include "common/Raii.h"
#include <msiquery.h>
#include <vector>

std::wstring MsiexecPath() {
    wchar_t folder[MAX_PATH] = {};
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    // 0 is a failure, and a value of MAX_PATH or more is the size the call would have needed; in
    // both cases folder holds no usable path.
    if (n == 0 || n >= MAX_PATH) return L"C:\\windows\\system32\\msiexec.exe";
    return std::wstring(folder) + L"\\msiexec.exe";
}

std::wstring MsiCommandLine(const std::wstring& package, BOOTSTRAPPER_ACTION_STATE action, const std::wstring& log,
                            const std::wstring& properties) {
    std::wstring line = L"\"" + MsiexecPath() + L"\"";
    switch (action) {
        case BOOTSTRAPPER_ACTION_STATE_UNINSTALL:
            line += L" /x \"" + package + L"\"";
            break;
        case BOOTSTRAPPER_ACTION_STATE_REPAIR:
            // omus reinstalls missing or older files (o), the machine's and the user's registry
            // entries (m, u) and the shortcuts (s).
            line += L" /i \"" + package + L"\" REINSTALL=ALL REINSTALLMODE=omus";
            break;
        // An action without a case of its own is run as a plain install.
        default:
            line += L" /i \"" + package + L"\"";
            break;
    }
    line += L" /qn /norestart /l*v \"" + log + L"\"";
    // Properties go in unquoted, so the caller quotes values that contain spaces.
    if (!properties.empty()) line += L" " + properties;
    return line;
}

HRESULT RunProcess(const std::wstring& commandLine, DWORD timeoutMs, DWORD* exitCode) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into its command line, so it gets a writable copy with a terminator
    // of its own.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &info))
        return HRESULT_FROM_WIN32(::GetLastError());
    // Both handles are owned from here on and closed on every return below.
    const raii::UniqueHandle process{info.hProcess};
    const raii::UniqueHandle thread{info.hThread};
    if (::WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(process.get(), ERROR_TIMEOUT);  // nothing of a run may stay behind
        ::WaitForSingleObject(process.get(), 5000);
        return HRESULT_FROM_WIN32(ERROR_TIMEOUT);
    }
    if (!::GetExitCodeProcess(process.get(), exitCode)) return HRESULT_FROM_WIN32(::GetLastError());
    return S_OK;
}

HRESULT ResultOfExitCode(DWORD exitCode, BOOTSTRAPPER_APPLY_RESTART* restart) {
    *restart = BOOTSTRAPPER_APPLY_RESTART_NONE;
    // An example of the default: 1602 is 0x642 and becomes 0x80070642. A code that already has the
    // top bit set passes through HRESULT_FROM_WIN32 unchanged.
    switch (exitCode) {
        case ERROR_SUCCESS:
            return S_OK;
        case ERROR_SUCCESS_REBOOT_REQUIRED:
            *restart = BOOTSTRAPPER_APPLY_RESTART_REQUIRED;
            return S_OK;
        case ERROR_SUCCESS_REBOOT_INITIATED:
            *restart = BOOTSTRAPPER_APPLY_RESTART_INITIATED;
            return S_OK;
        default:
            // An exe package's own codes (1 and the like) are failures as they stand.
            return HRESULT_FROM_WIN32(exitCode);
    }
}

HRESULT DetectMsiPackage(const std::wstring& package, BOOTSTRAPPER_PACKAGE_STATE* state, std::wstring* productCode) {
    raii::MsiHandle database;
    UINT rc = ::MsiOpenDatabaseW(package.c_str(), MSIDBOPEN_READONLY, database.put());
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    raii::MsiHandle view;
    rc = ::MsiDatabaseOpenViewW(database.get(), L"SELECT `Value` FROM `Property` WHERE `Property` = 'ProductCode'",
                                view.put());
    // Each step runs only if the one before succeeded, so the first error reaches the common
    // check. A package without a ProductCode row ends there too, since the fetch then gives
    // ERROR_NO_MORE_ITEMS.
    if (rc == ERROR_SUCCESS) rc = ::MsiViewExecute(view.get(), 0);
    raii::MsiHandle record;
    if (rc == ERROR_SUCCESS) rc = ::MsiViewFetch(view.get(), record.put());
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    // A ProductCode is a GUID in braces, 38 characters, so 64 leave room for it and the
    // terminator.
    wchar_t code[64] = {};
    DWORD size = 64;
    rc = ::MsiRecordGetStringW(record.get(), 1, code, &size);
    // The outputs are written only past this point; a failure leaves both untouched. Of the
    // product's install states only INSTALLSTATE_DEFAULT counts as present, so an advertised
    // product is absent.
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    *productCode = code;
    *state = ::MsiQueryProductStateW(code) == INSTALLSTATE_DEFAULT ? BOOTSTRAPPER_PACKAGE_STATE_PRESENT
                                                                   : BOOTSTRAPPER_PACKAGE_STATE_ABSENT;
    return S_OK;
}
