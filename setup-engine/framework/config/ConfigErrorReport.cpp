/*
 * Builds the two fallback sentences from `what` and hands them to ReplaceCurrentError together
 * with the error's type, code and parameters. The strings are named locals because texts holds
 * only their c_str() pointers, which must stay valid through that call.
 */
#include "config/ConfigErrorReport.h"

#include <string>
#include "common/Format.h"
#include "errors/ErrorSites.h"

namespace config {

void ReportCurrentError(const FailureLog& log, const wchar_t* what, StandardErrorType type, HRESULT code,
                        const wchar_t* param1, const wchar_t* param2) {
    const std::wstring noHolder = fmt::Format(L"Failed to retrieve Current Error Info instance for %ls.", what);
    const std::wstring createFailed = fmt::Format(L"Failed to create instance of StandardError for %ls.", what);
    ErrorSiteTexts texts;
    texts.noHolder = noHolder.c_str();
    texts.createFailed = createFailed.c_str();
    ReplaceCurrentError(log, texts, type, code, param1, param2);
}

}  // namespace config
