/*
 * Picks the log file once in Init and then appends messages to it one line at a time. Log drops
 * messages while logging is off; Write passes the format to WriteLogLine and clears the enabled
 * flag on the first error, so later Log calls return at once. WriteLogLine keeps no state of its
 * own and takes the path from its caller, so it also serves a log that no Logger object owns.
 * Until Init has found a usable place, the flag stays off and Log does nothing.
 */
#include "Logger.h"

#include "Utility.h"
#include "TidewellNames.h"

#include "common/Raii.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

const wchar_t* const kCutMark = L" [cut]";

std::string TimeStamp() {
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    char buffer[64] = {};
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d:%03d", now.wYear, now.wMonth,
                                     now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    if (length < 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
    return buffer;
}

}  // namespace

// A true result does not mean that logging is on: when neither the wanted folder nor the temporary
// one can be used, Init still returns true and leaves the flag as it was. False comes from a
// failure to form the log's name.
bool Logger::Init(const std::wstring& logOption) {
    std::wstring candidate = logOption.empty() ? Utility::GetTempPath() : logOption;

    if (Utility::IsFilePath(logOption)) {
        std::wstring folder = logOption;
        if (Utility::RemoveFileSpec(&folder) && Utility::CreateDirectoryTree(folder)) {
            logDirectory_ = folder;
            logFile_ = logOption;
            enabled_ = true;
            return true;
        }
        candidate = Utility::GetTempPath();
    }

    if (!Utility::CreateDirectoryTree(candidate)) candidate = Utility::GetTempPath();
    if (candidate.empty() || !Utility::IsDirectory(candidate)) return true;

    wchar_t modulePath[520] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, modulePath, 520);
    if (length == 0 || (length == 520 && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER)) return false;
    modulePath[519] = L'\0';
    std::wstring name = modulePath;
    Utility::StripPath(&name);
    // PathRenameExtensionW works in place and may lengthen the name: "setup" becomes "setup.log",
    // four characters more plus the terminator, which the 8 spare elements hold.
    std::vector<wchar_t> renamed(name.begin(), name.end());
    renamed.resize(name.size() + 8, L'\0');
    if (!::PathRenameExtensionW(renamed.data(), L".log")) return false;

    std::wstring file = candidate;
    if (!Utility::PathAppendW(&file, renamed.data())) return enabled_;
    logDirectory_ = candidate;
    logFile_ = file;
    enabled_ = true;
    return true;
}

void Logger::Log(const wchar_t* format, ...) {
    // An empty format must stop here: WriteLogLine reports it as an error, and Write would then
    // switch logging off for good.
    if (!format || !*format || !enabled_) return;
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
}

void Logger::Write(const wchar_t* format, va_list args) {
    if (WriteLogLine(logFile_, format, args) != ERROR_SUCCESS) enabled_ = false;
}

DWORD WriteLogLine(const std::wstring& file, const wchar_t* format, va_list args) {
    if (file.empty() || !format || !*format) return tidewell::kErrorLogLineNotWritten;

    raii::UniqueFileHandle handle{::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                                FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!handle) return ::GetLastError();
    LARGE_INTEGER end = {};
    if (!::SetFilePointerEx(handle.get(), LARGE_INTEGER{}, &end, FILE_END)) return ::GetLastError();

    // A message longer than its buffer is cut at the bound and marked, so that one long value costs neither
    // its line nor the rest of the log.
    const size_t capacity = std::max<size_t>(10 * std::wcslen(format), 4096);
    std::vector<wchar_t> text(capacity, L'\0');
    va_list copy;
    va_copy(copy, args);
    int length = std::vswprintf(text.data(), capacity, format, copy);
    va_end(copy);
    text[capacity - 1] = L'\0';
    // Depending on the runtime, a text that does not fit reports its whole length or a negative result; the
    // buffer holds what fitted either way.
    const bool cut = length < 0 ? std::wcslen(text.data()) == capacity - 1 : static_cast<size_t>(length) >= capacity;
    // A negative length with a buffer that is not full is a real formatting error, not a cut.
    if (length < 0 && !cut) return tidewell::kErrorLogLineNotWritten;
    if (cut) {
        // With a capacity of 4096 and the six-character mark, 4089 characters of the message stay
        // and the mark ends at 4095, just before the terminator.
        const size_t kept = capacity - 1 - std::wcslen(kCutMark);
        std::wcscpy(text.data() + kept, kCutMark);
        length = static_cast<int>(capacity - 1);
    }

    std::string bytes;
    bytes.reserve(3 * static_cast<size_t>(length) + 64);
    if (end.QuadPart == 0) bytes += "\xEF\xBB\xBF";
    bytes += TimeStamp();
    bytes += " - ";
    // WideCharToMultiByte fails on a length of 0, so a message that formats to nothing skips it
    // and leaves a line with the time stamp alone.
    if (length > 0) {
        const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
        if (needed <= 0) return ::GetLastError();
        std::string utf8(static_cast<size_t>(needed), '\0');
        if (::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), needed, nullptr, nullptr) != needed)
            return ::GetLastError();
        bytes += utf8;
    }
    bytes += "\r\n";

    DWORD written = 0;
    if (!::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        return ::GetLastError();
    return ERROR_SUCCESS;
}
