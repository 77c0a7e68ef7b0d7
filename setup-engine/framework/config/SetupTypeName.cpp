/*
 * Turns a setup type name into an action and a silence flag, and builds the name's silent
 * counterpart; prefixes and endings are matched without regard to case.
 */
#include "config/SetupTypeName.h"

#include "common/NoCase.h"

SetupTypeName ParseSetupTypeName(const std::wstring& name) {
    SetupTypeName result;
    std::wstring rest = name;
    if (NoCase::StartsWith(name, L"silent")) {
        result.silent = true;
        rest = name.substr(6);
    }
    // Only the ending counts: "SilentFullRepair" leaves "FullRepair", which gives a silent repair.
    if (NoCase::Equals(rest, L"default") || (result.silent && rest.empty()))
        result.action = SETUP_ACTION_INSTALL;
    else if (NoCase::EndsWith(rest, L"uninstall"))
        result.action = SETUP_ACTION_UNINSTALL;
    else if (NoCase::EndsWith(rest, L"repair"))
        result.action = SETUP_ACTION_REPAIR;
    else
        result.action = SETUP_ACTION_INSTALL;
    return result;
}

std::wstring SilentVariantOf(const std::wstring& name) {
    if (NoCase::Equals(name, L"default")) return L"silent";
    if (NoCase::StartsWith(name, L"silent")) return name;
    return L"silent" + NoCase::ToLower(name);
}
