#include "config/SetupTypeName.h"

#include "config/TextHelpers.h"

SetupTypeName ParseSetupTypeName(const std::wstring& name) {
    SetupTypeName result;
    std::wstring rest = name;
    if (config::StartsWithNoCase(name, L"silent")) {
        result.silent = true;
        rest = name.substr(6);
    }
    if (config::EqualsNoCase(rest, L"default") || (result.silent && rest.empty()))
        result.action = SetupTypeActionInstall;
    else if (config::EndsWithNoCase(rest, L"uninstall"))
        result.action = SetupTypeActionUninstall;
    else if (config::EndsWithNoCase(rest, L"repair"))
        result.action = SetupTypeActionRepair;
    else
        result.action = SetupTypeActionInstall;
    return result;
}

std::wstring SilentVariantOf(const std::wstring& name) {
    if (config::EqualsNoCase(name, L"default")) return L"silent";
    if (config::StartsWithNoCase(name, L"silent")) return name;
    return L"silent" + config::ToLower(name);
}
