/*
 * Wraps the Windows calls that find system folders, read ini files and the registry, run programs
 * and make or remove folders, so that callers deal in plain strings and flags. The functions that
 * return a path answer failure with an empty string. The installation information path is built
 * from the Program Files folder and a product GUID, and the Program Files lookup depends on the
 * WOW64 check, whose answer is the one thing kept between calls.
 */
#include "Utility.h"

#include "LoggedRun.h"
#include "Logger.h"
#include "common/NoCase.h"
#include "TidewellNames.h"

#include "common/Raii.h"

#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <vector>

#ifndef TIDEWELL_NARV_PRODUCT_GUID
#error "TIDEWELL_NARV_PRODUCT_GUID must be set by the build"
#endif
#ifndef TIDEWELL_LUMARO_PRODUCT_GUID
#error "TIDEWELL_LUMARO_PRODUCT_GUID must be set by the build"
#endif

namespace Utility {

namespace {

// The capacity includes the terminating zero. For a value that does not fit, the call returns the
// size it needs, so a value that is too long reads as empty, just like an unset one.
std::wstring EnvironmentVariable(const wchar_t* name, DWORD capacity) {
    std::vector<wchar_t> buffer(capacity, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, buffer.data(), capacity);
    if (length == 0 || length >= capacity) return {};
    return buffer.data();
}

}  // namespace

bool IsWow64() {
    static const bool isWow64 = [] {
        using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
        const HMODULE kernel32 = ::GetModuleHandleW(L"Kernel32.dll");
        if (!kernel32) return false;
        const auto function = reinterpret_cast<IsWow64ProcessFunction>(
            reinterpret_cast<void (*)()>(::GetProcAddress(kernel32, "IsWow64Process")));
        BOOL result = FALSE;
        return function && function(::GetCurrentProcess(), &result) && result;
    }();
    return isWow64;
}

std::wstring GetKnownFolderPath(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    // The shell allocates the path, so it is copied before it is freed; the free runs after a
    // failure too and accepts null.
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) result = path;
    ::CoTaskMemFree(path);
    return result;
}

std::wstring GetProgramDataPath() { return GetKnownFolderPath(FOLDERID_ProgramData); }

std::wstring GetProgramFilesPath() {
    std::wstring result;
    raii::RegKey key;
    // A 32-bit process would by default read the redirected 32-bit branch, whose ProgramFilesDir
    // names the x86 folder; the flag selects the 64-bit one.
    const REGSAM view = IsWow64() ? KEY_WOW64_64KEY : 0;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_READ | view,
                        key.put()) == ERROR_SUCCESS) {
        wchar_t buffer[MAX_PATH + 1] = {};
        // One character less than the buffer holds, so the last zero remains as terminator even
        // for a value stored without one.
        DWORD size = MAX_PATH * sizeof(wchar_t);
        DWORD type = 0;
        if (::RegQueryValueExW(key.get(), L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ))
            result = buffer;
    }
    if (result.empty()) result = EnvironmentVariable(L"ProgramW6432", 520);
    if (result.empty()) result = EnvironmentVariable(L"ProgramFiles", 520);
    return result;
}

std::wstring GetTempPath() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
    if (length == 0 || length > MAX_PATH + 1) return {};
    std::wstring path = buffer;
    if (!path.empty() && path.back() == L'\\') path.pop_back();
    return path;
}

std::wstring GetProductGuid(const std::wstring& product) {
    if (NoCase::Equals(product, L"NARV")) return TIDEWELL_NARV_PRODUCT_GUID;
    if (NoCase::Equals(product, L"Lumaro")) return TIDEWELL_LUMARO_PRODUCT_GUID;
    return {};
}

std::wstring GetInstallationInformationPath(const std::wstring& product, const std::wstring& version) {
    if (product.empty() || version.empty()) return {};
    const std::wstring guid = GetProductGuid(product);
    if (guid.empty()) return {};
    std::wstring path = GetProgramFilesPath();
    if (path.empty()) return {};
    if (!PathAppendW(&path, L"Orinthal Installation Information") || !PathAppendW(&path, guid)) return {};
    // The version extends the last folder name and is no level of its own: for 1.2 the path ends
    // in the GUID followed by -1.2.
    return path + L"-" + version;
}

size_t ReadIniString(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue,
                     std::wstring* value, const std::wstring& file) {
    value->clear();
    std::vector<wchar_t> buffer(16384, L'\0');
    const DWORD count = ::GetPrivateProfileStringW(section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
                                                   static_cast<DWORD>(buffer.size()), file.c_str());
    value->assign(buffer.data(), count);
    return count;
}

std::vector<std::wstring> ReadIniSection(const std::wstring& section, const std::wstring& file, bool* cut) {
    // The buffer grows until the whole section fits, up to a bound. A section beyond the bound is cut: its
    // last entry read may have been cut short, so it is left out with the rest.
    std::vector<wchar_t> buffer(0x8000, L'\0');
    DWORD count = 0;
    bool truncated = false;
    for (;;) {
        count = ::GetPrivateProfileSectionW(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                            file.c_str());
        // Size minus 2 is what the call returns when the section did not fit: 32766 for the first
        // buffer of 32768.
        truncated = count >= buffer.size() - 2;
        if (!truncated || buffer.size() >= kMaxIniSectionCharacters) break;
        // The minimum makes the last growth land exactly on the bound, so the check above ends the
        // loop after that read.
        buffer.assign(std::min<size_t>(buffer.size() * 4, kMaxIniSectionCharacters), L'\0');
    }
    std::vector<std::wstring> entries;
    for (const wchar_t* entry = buffer.data(); entry < buffer.data() + count && *entry;) {
        entries.emplace_back(entry);
        entry += entries.back().size() + 1;
    }
    if (truncated && !entries.empty()) entries.pop_back();
    if (cut) *cut = truncated;
    return entries;
}

// The value is written only on success, so a caller can preset a default. A missing key or value,
// a type that is no string and text beyond 4096 characters all return false.
bool ReadRegistryString(HKEY root, const std::wstring& keyPath, const wchar_t* valueName, REGSAM view,
                        std::wstring* value) {
    raii::RegKey key;
    if (::RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) return false;
    std::vector<wchar_t> buffer(4096 + 1, L'\0');
    DWORD size = 4096 * sizeof(wchar_t);
    DWORD type = 0;
    if (::RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) !=
        ERROR_SUCCESS)
        return false;
    if (type == REG_SZ) {
        *value = buffer.data();
        return true;
    }
    if (type != REG_EXPAND_SZ) return false;
    std::vector<wchar_t> expanded(4096, L'\0');
    // This length counts the terminator, so 4096 still fits, unlike the limit in
    // EnvironmentVariable.
    const DWORD length = ::ExpandEnvironmentStringsW(buffer.data(), expanded.data(), 4096);
    if (length == 0 || length > 4096) return false;
    *value = expanded.data();
    return true;
}

// Reads in the process's default registry view. The result is dropped: when nothing can be read,
// the string keeps what it held before.
void ReadRegistryEntry(const std::wstring& keyPath, std::wstring* value) {
    ReadRegistryString(HKEY_LOCAL_MACHINE, keyPath, tidewell::kComponentsValueName, 0, value);
}

// Blocks without a time limit until the program ends. The failed step is set only when false is
// returned. A program that ran and ended with an error still gives true, so the exit code has to
// be checked as well.
bool LaunchAndWait(const std::wstring& program, const std::wstring& arguments, int show, DWORD* exitCode, DWORD* error,
                   LaunchStep* failedStep) {
    *exitCode = 0;
    *error = ERROR_SUCCESS;
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = arguments.c_str();
    info.nShow = show;
    if (!::ShellExecuteExW(&info)) {
        *error = ::GetLastError();
        *failedStep = LaunchStep::Start;
        return false;
    }
    raii::UniqueHandle process{info.hProcess};
    // Without a process handle (the request went to a running program) there is nothing to wait for and no
    // exit code to read.
    if (!process) {
        *error = tidewell::kErrorNoProcessHandle;
        *failedStep = LaunchStep::Process;
        return false;
    }
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.get(), exitCode)) {
        *error = ::GetLastError();
        *failedStep = LaunchStep::Wait;
        return false;
    }
    return true;
}

DWORD Run(Logger& logger, const std::wstring& program, const std::wstring& arguments) {
    bool ran = false;
    return RunLogged([&logger](auto... args) { logger.Log(args...); }, L"Utility::Run", program, arguments, arguments,
                     SW_HIDE, &ran);
}

// The full path spares Windows a search for the program in other folders. In a 32-bit process on
// 64-bit Windows it names System32, but file access there is redirected to SysWOW64.
std::wstring SystemProgramPath(const std::wstring& fileName) {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    std::wstring path = buffer;
    return PathAppendW(&path, fileName) ? path : std::wstring();
}

bool CreatePrivateFolder(const std::wstring& parent, const std::wstring& stem, std::wstring* folder) {
    folder->clear();
    if (parent.empty()) return false;
    // Protected: nothing is inherited from the parent, whose users may be allowed to write.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Full access for the system, the administrators and the owner, and for nobody else; OICI
    // passes these entries on to what is created inside.
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;OW)",
                                                                SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    // Frees the descriptor on every return below. The attributes point at it, so it has to outlive
    // the loop.
    const raii::UniqueLocal owner{descriptor};
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor, FALSE};
    for (int attempt = 0; attempt < 16; ++attempt) {
        GUID guid = {};
        if (FAILED(::CoCreateGuid(&guid))) return false;
        wchar_t name[64] = {};
        // The hyphen and 16 hexadecimal digits take 17 of the 63 characters, so the stem may have
        // at most 46. Parts 1A2B, 3 and 4F give 00001A2B0003004F.
        std::swprintf(name, 64, L"%ls-%08lX%04X%04X", stem.c_str(), static_cast<unsigned long>(guid.Data1), guid.Data2,
                      guid.Data3);
        std::wstring candidate = parent;
        if (!PathAppendW(&candidate, name)) return false;
        // The call fails if the name exists, so a folder that was already there is never taken
        // over with its own permissions.
        if (::CreateDirectoryW(candidate.c_str(), &attributes)) {
            *folder = candidate;
            return true;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// Deletes as much as it can: a failure inside does not stop the rest, but whatever is left makes
// the final removal fail and so shows in the result. Files lose their read-only attribute first,
// as DeleteFileW refuses such files.
bool RemoveTree(const std::wstring& folder) {
    if (folder.empty()) return false;
    std::wstring pattern = folder;
    if (!PathAppendW(&pattern, L"*")) return false;
    WIN32_FIND_DATAW data = {};
    raii::UniqueFind find{::FindFirstFileW(pattern.c_str(), &data)};
    for (bool more = static_cast<bool>(find); more; more = ::FindNextFileW(find.get(), &data)) {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring path = folder;
        if (!PathAppendW(&path, name)) continue;
        // A link is removed itself, never followed into what it points at.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            RemoveTree(path);
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ::RemoveDirectoryW(path.c_str());
        } else {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        }
    }
    // An open search handle keeps the folder in use, so it is closed before the folder is removed.
    find.reset();
    return ::RemoveDirectoryW(folder.c_str()) != FALSE;
}

}  // namespace Utility
