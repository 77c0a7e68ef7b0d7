// Starting a program and waiting for its end, with every step in the caller's log.
#pragma once

#include "TidewellNames.h"
#include "Utility.h"

namespace Utility {

// Starts `program` with LaunchAndWait in the show state `show` and logs each step under `caller` through
// `log`, a printf-style callable; the arguments appear in the log as `shownArguments`. Its exit code, with
// `ran` set; else kErrorNoProgram, kErrorProgramNotFound (a folder, or neither at the path nor on PATH) or the
// error of the step that failed.
template <typename Log>
DWORD RunLogged(const Log& log, const wchar_t* caller, const std::wstring& program, const std::wstring& arguments,
                const std::wstring& shownArguments, int show, bool* ran) {
    *ran = false;
    if (program.empty()) return tidewell::kErrorNoProgram;
    // A folder is no program: it would open in a file window that nobody closes.
    if (IsDirectory(program) || (!PathExists(program) && !FindOnPath(program))) {
        log(L"%ls failed: File \"%ls\" does not exist.", caller, program.c_str());
        return tidewell::kErrorProgramNotFound;
    }
    log(L"%ls status: Launching \"%ls\" with arguments [%ls].", caller, program.c_str(), shownArguments.c_str());

    DWORD exitCode = 0;
    DWORD error = 0;
    LaunchStep failedStep = LaunchStep::Start;
    if (!LaunchAndWait(program, arguments, show, &exitCode, &error, &failedStep)) {
        if (failedStep == LaunchStep::Start)
            log(L"%ls failed: ShellExecuteExW failed with error %#010x.", caller, error);
        else if (failedStep == LaunchStep::Process)
            log(L"%ls failed: No process handle was returned for \"%ls\".", caller, program.c_str());
        else
            log(L"%ls failed: Waiting for the process failed with error %#010x.", caller, error);
        return error;
    }
    *ran = true;
    log(L"%ls status: Process returned with exit code %u.", caller, exitCode);
    return exitCode;
}

}  // namespace Utility
