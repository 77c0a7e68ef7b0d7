#pragma once
// Runs Quellit and the product double the way they meet in the field, each run on a desktop of its own: the
// windows, the foreground and the keyboard input of processes on it are apart from every other test's, so
// parallel tests neither see these windows nor receive the Enter key that Quellit may press.
#include "common/Raii.h"

#include <windows.h>

#include <string>
#include <vector>

namespace quellit_test {

// A process a test started. One still running at scope end is ended by force (only our own programs).
class TestProcess {
public:
    explicit TestProcess(HANDLE process) : process_(process) {}
    TestProcess(TestProcess&&) = default;
    ~TestProcess();

    HANDLE Handle() const { return process_.get(); }
    bool EndsWithin(DWORD milliseconds) const;
    bool Running() const { return !EndsWithin(0); }
    DWORD ExitCode() const;

private:
    raii::UniqueHandle process_;
};

// The product double in one of its modes; its notes are the lines of a log file of its own.
struct ProductDouble {
    TestProcess process;
    std::wstring notesFile;
    raii::UniqueHandle finish;

    // Lets a double that is still running take in what is queued for it (a key press, say), then end.
    bool DrainAndEnd() const;
    std::vector<std::string> Notes() const;
};

struct QuellitRun {
    DWORD exitCode;
    DWORD elapsedMs;  // from the start of the process to its end
};

class StopDesktop {
public:
    StopDesktop();
    StopDesktop(const StopDesktop&) = delete;
    StopDesktop& operator=(const StopDesktop&) = delete;

    // Starts ProductWindowDouble.exe in `mode`, its notes in `notesFile`; returns once its windows are up.
    ProductDouble StartDouble(const std::wstring& mode, const std::wstring& notesFile) const;
    // Starts Quellit.exe hidden, as the setup engine does, and waits for its end (a safety bound only, far
    // above the longest run).
    QuellitRun RunQuellit(const std::wstring& arguments) const;

private:
    TestProcess Start(const std::wstring& program, const std::wstring& arguments, bool hidden) const;

    std::wstring name_;
    raii::UniqueDesktop desktop_;
};

}  // namespace quellit_test
