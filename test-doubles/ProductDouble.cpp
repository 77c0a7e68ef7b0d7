/*
 * Puts an installed product on the machine for one run, reads back what was started meanwhile, and
 * removes it all again. LayOut clears leftovers, sets the record's path and the delay in this
 * process's environment, which started programs inherit by default, then places the executable and
 * writes the registry key. After the run, Programs polls the record until the started programs
 * have ended. The destructor goes by what the members remember, so LayOut fills each member before
 * it makes the thing itself; a LayOut that fails halfway is cleaned up as well.
 */
#include "ProductDouble.h"

#include <shlwapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ScratchFiles.h"
#include "common/Format.h"
#include "common/Raii.h"

namespace {

constexpr wchar_t kRecorder[] = L"StartRecorder.exe";
constexpr wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t kRecordVariable[] = L"START_RECORDER_LOG";
constexpr wchar_t kDelayVariable[] = L"START_RECORDER_DELAY_MS";
// Long enough for a started program to have written its first line (a process start under Wine takes ~0.3 s).
constexpr DWORD kNothingStartsMs = 1500;

// The folder of the running executable, without a trailing backslash; callers add their own.
std::wstring OwnFolder() {
    wchar_t path[MAX_PATH + 1] = {};
    const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    path[n < MAX_PATH ? n : MAX_PATH] = L'\0';  // Wine does not terminate a cut path
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/"));
}

// Replaces a file already at the target. A missing recorder counts as success, with nothing
// placed.
bool CopyRecorder(const std::wstring& to, std::wstring* error) {
    const std::wstring from = OwnFolder() + L"\\" + kRecorder;
    if (::GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES) return true;  // no double to place
    if (::CopyFileW(from.c_str(), to.c_str(), FALSE)) return true;
    if (error) *error = fmt::Format(L"cannot copy %ls to %ls, error %lu", from.c_str(), to.c_str(), ::GetLastError());
    return false;
}

using test_support::ReadUtf8;

// One record line as the expectation spells it.
std::wstring Event(const std::wstring& line) {
    // "<program> start show=<n> folder=<folder> args=<args>" or "<program> end"
    const size_t space = line.find(L' ');
    if (space == std::wstring::npos) return line;
    const std::wstring program = line.substr(0, space);
    if (line.compare(space + 1, 3, L"end") == 0) return program + L" end";
    const size_t show = line.find(L"show=");
    const size_t folder = line.find(L" folder=");
    const size_t args = line.find(L" args=");
    if (show == std::wstring::npos || folder == std::wstring::npos || args == std::wstring::npos) return line;
    // The offsets step over "show=" (5 characters) and " args=" (6). "qtx.exe start show=1
    // folder=C:\x args=/a" becomes "qtx.exe normal /a"; with nothing after "args=" it is just
    // "qtx.exe normal". A line that lacks one of the three fields was returned whole above.
    const std::wstring number = line.substr(show + 5, folder - show - 5);
    const std::wstring shown = number == L"0" ? L"hidden" : number == L"1" ? L"normal" : number;
    const std::wstring arguments = line.substr(args + 6);
    return program + L" " + shown + (arguments.empty() ? L"" : L" " + arguments);
}

void DeleteRunOnce() {
    raii::RegKey key;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kRunOnceKey, 0, KEY_SET_VALUE, key.put()) == ERROR_SUCCESS)
        ::RegDeleteValueW(key.get(), kProductRunOnceName);
}

}  // namespace

bool PlaceStopProgramDouble(const std::wstring& folder, std::wstring* error) {
    return CopyRecorder(folder + L"\\Quellit.exe", error);
}

bool ProductDouble::LayOut(const ProductScript& script, const std::wstring& version, std::wstring* error) {
    DeleteRunOnce();  // left by a run that never cleaned up
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    // The process id keeps the records of parallel processes apart, the counter those of several
    // doubles in one process. GetTempPathW ends its path with a backslash, so the format adds
    // none.
    static LONG counter = 0;
    record_ = fmt::Format(L"%lsstarted-programs-%lu-%ld.txt", temp, ::GetCurrentProcessId(),
                          ::InterlockedIncrement(&counter));
    ::DeleteFileW(record_.c_str());
    ::SetEnvironmentVariableW(kRecordVariable, record_.c_str());
    ::SetEnvironmentVariableW(kDelayVariable,
                              script.programDelayMs ? std::to_wstring(script.programDelayMs).c_str() : nullptr);

    // Only a full folder path gets the product's executable; anything else is only the registry's value.
    if (script.target && !::PathIsRelativeW(script.target->c_str()) && script.target->size() < MAX_PATH - 8) {
        // Notes the missing folders, from the target up to the first one that exists, before
        // create_directories makes them. For C:\A\B with C:\A missing, the list is C:\A\B, then
        // C:\A, the order in which the destructor can remove them.
        for (std::filesystem::path folder(*script.target);
             !folder.empty() && folder != folder.root_path() && !std::filesystem::exists(folder);
             folder = folder.parent_path())
            madeFolders_.push_back(folder.wstring());
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(*script.target), ec);
        program_ = *script.target + L"\\qtx.exe";
        // If the folders cannot be made, the copy is skipped and the layout goes on without the
        // executable; only a failed copy ends it.
        if (!ec && !CopyRecorder(program_, error)) return false;
    }
    if (!script.registered) return true;

    // With an empty version, keyPath_ would name the parent key, and deleting that tree would take
    // the keys of all versions with it.
    if (version.empty()) {
        if (error) *error = L"a registered product needs the string NARVVersion";
        return false;
    }
    keyPath_ = L"SOFTWARE\\Orinthal\\NARV\\" + version;
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyPath_.c_str());
    raii::RegKey key;
    // KEY_WOW64_64KEY selects the 64-bit registry view even when this process is a 32-bit one.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath_.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr,
                          key.put(), nullptr) != ERROR_SUCCESS) {
        if (error) *error = L"cannot create the product key " + keyPath_;
        return false;
    }
    const std::pair<const wchar_t*, const std::optional<std::wstring>*> values[] = {
        {L"SetupLanguages", &script.setupLanguages},
        {L"InstallerUILanguage", &script.installerUILanguage},
        {L"PrimaryLanguage", &script.primaryLanguage},
        {L"Ostrello", &script.ostrello},
        {L"Target", &script.target},
    };
    for (const auto& [name, value] : values) {
        // An unset optional leaves the value out of the key; a set but empty one is written as an
        // empty string.
        if (!*value) continue;
        const std::wstring& text = **value;
        ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    return true;
}

ProductDouble::~ProductDouble() {
    // The test for empty matters: an empty path would aim the tree deletion at the root of
    // HKEY_LOCAL_MACHINE.
    if (!keyPath_.empty()) ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, keyPath_.c_str());
    DeleteRunOnce();
    // The executable goes before the folders, since RemoveDirectoryW refuses a folder that still
    // holds a file.
    if (!program_.empty()) ::DeleteFileW(program_.c_str());
    for (const auto& folder : madeFolders_) ::RemoveDirectoryW(folder.c_str());  // only when empty
    if (!record_.empty()) {
        ::DeleteFileW(record_.c_str());
        ::SetEnvironmentVariableW(kRecordVariable, nullptr);
        ::SetEnvironmentVariableW(kDelayVariable, nullptr);
    }
}

std::vector<std::wstring> ProductDouble::Programs(size_t expectedEvents, DWORD timeoutMs) const {
    // Without this wait the loop below would return on its first pass, as an empty record already
    // satisfies an expectation of 0 events.
    if (expectedEvents == 0) ::Sleep(kNothingStartsMs);
    std::vector<std::wstring> events;
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        // Each pass reads the whole record again, so the events and the count of running programs
        // start afresh.
        events.clear();
        int running = 0;
        std::wistringstream lines(ReadUtf8(record_));
        for (std::wstring line; std::getline(lines, line);) {
            if (line.empty()) continue;
            events.push_back(Event(line));
            // A start adds one and an end takes one away: "qtx.exe normal" makes it 1, "qtx.exe
            // end" brings it back to 0.
            running += events.back().ends_with(L" end") ? -1 : 1;
        }
        // At the deadline the events found so far are returned as they are; the caller sees the
        // shortfall in its comparison.
        if ((events.size() >= expectedEvents && running <= 0) || ::GetTickCount64() >= deadline) return events;
        ::Sleep(50);
    }
}

// A missing entry, a value that is no REG_SZ and one too long for the buffer all give nullopt.
std::optional<std::wstring> ProductDouble::RunOnceCommand() {
    wchar_t value[1024] = {};
    DWORD size = sizeof(value);
    if (::RegGetValueW(HKEY_CURRENT_USER, kRunOnceKey, kProductRunOnceName, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}
