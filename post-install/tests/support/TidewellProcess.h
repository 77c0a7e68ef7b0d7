// Starts the real Tidewell.exe (the build's own, in the folder above the tests) the way the bundle does: a new process with
// a command line, here with its temporary folder pointed at a test folder.
#pragma once

#include "common/Raii.h"

#include <windows.h>

#include <string>

namespace tidewell_test {

std::wstring TidewellPath();

class TidewellProcess {
public:
    // Starts Tidewell.exe with `arguments`; TMP and TEMP of the child become `tempFolder` when it is not empty.
    TidewellProcess(const std::wstring& arguments, const std::wstring& tempFolder);

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_.get(); }
    // Waits for the end (a safety bound only, far above any real run) and returns the exit code.
    DWORD Wait();

private:
    raii::UniqueHandle process_;
    DWORD id_ = 0;
};

// Runs Tidewell.exe to its end and returns its exit code.
DWORD RunTidewell(const std::wstring& arguments, const std::wstring& tempFolder = {});

}  // namespace tidewell_test
