#include "config/ConfigErrorReport.h"

#include <string>
#include "common/Format.h"
#include "errors/ErrorSites.h"

namespace config {

void ReportCurrentError(IStandardLogging* logging, const wchar_t* what, int type, HRESULT code, const wchar_t* param1,
                        const wchar_t* param2) {
    const std::wstring noHolder = fmt::Format(L"Failed to retrieve Current Error Info instance for %ls.", what);
    const std::wstring createFailed = fmt::Format(L"Failed to create instance of StandardError for %ls.", what);
    ErrorSiteTexts texts;
    texts.noHolder = noHolder.c_str();
    texts.createFailed = createFailed.c_str();
    ReplaceCurrentError(logging, texts, type, code, param1, param2);
}

}  // namespace config
