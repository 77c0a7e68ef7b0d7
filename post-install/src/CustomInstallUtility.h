// The component-installer runner as Tidewell uses it: ${Name} variables in component settings are expanded
// through the program's environment, and the messages go to the program's own log.
#pragma once

#include "InstallUtility.h"

class Environment;
class Logger;

class CustomInstallUtility : public InstallUtility {
public:
    CustomInstallUtility(Environment& environment, Logger& logger);

protected:
    std::wstring ExpandPath(const std::wstring& text) override;
    void LogV(const wchar_t* format, va_list args) override;

private:
    Environment& environment_;
    Logger& logger_;
};
