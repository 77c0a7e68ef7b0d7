#pragma once
// Makes a user-facing error of the configuration readers the current error, replacing any current one.
// `what` completes the fallback lines "Failed to retrieve Current Error Info instance for <what>." and
// "Failed to create instance of StandardError for <what>.".
#include <windows.h>
#include "IStandardError.h"
#include "common/FailureLog.h"

namespace config {

void ReportCurrentError(const FailureLog& log, const wchar_t* what, StandardErrorType type, HRESULT code,
                        const wchar_t* param1 = nullptr, const wchar_t* param2 = nullptr);

}  // namespace config
