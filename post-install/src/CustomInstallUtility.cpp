#include "CustomInstallUtility.h"

#include "Environment.h"
#include "Logger.h"

CustomInstallUtility::CustomInstallUtility(Environment& environment, Logger& logger)
    : environment_(environment), logger_(logger) {}

std::wstring CustomInstallUtility::ExpandPath(const std::wstring& text) {
    // A text whose expansion would pass the bound expands to nothing, which no component accepts.
    std::wstring expanded;
    environment_.Expand(text, &expanded);
    return expanded;
}

void CustomInstallUtility::LogV(const wchar_t* format, va_list args) { logger_.Write(format, args); }
