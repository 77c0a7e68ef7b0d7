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
        result.action = SETUP_ACTION_INSTALL;
    else if (config::EndsWithNoCase(rest, L"uninstall"))
        result.action = SETUP_ACTION_UNINSTALL;
    else if (config::EndsWithNoCase(rest, L"repair"))
        result.action = SETUP_ACTION_REPAIR;
    else
        result.action = SETUP_ACTION_INSTALL;
    return result;
}

std::wstring SilentVariantOf(const std::wstring& name) {
    if (config::EqualsNoCase(name, L"default")) return L"silent";
    if (config::StartsWithNoCase(name, L"silent")) return name;
    return L"silent" + config::ToLower(name);
}
