// Tidewell's own log: one UTF-8 line per message with a local time stamp; the file is opened and closed for
// every line. Formats are printf-style over wide strings (%ls for a string).
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

class Logger {
public:
    // Chooses the log file from the log option (a file, a folder or nothing); see Logger.cpp.
    bool Init(const std::wstring& logOption);

    // Writes one message while logging is on.
    void Log(const wchar_t* format, ...);
    // Writes one message whatever the enabled flag says; a failure switches logging off.
    void Write(const wchar_t* format, va_list args);

    bool IsEnabled() const { return enabled_; }
    const std::wstring& GetLogDirectory() const { return logDirectory_; }
    const std::wstring& GetLogFile() const { return logFile_; }

private:
    bool enabled_ = false;
    std::wstring logDirectory_;
    std::wstring logFile_;
};

// Appends one formatted line to `file` (byte-order mark first when the file is empty); a Win32 error code.
DWORD WriteLogLine(const std::wstring& file, const wchar_t* format, va_list args);
