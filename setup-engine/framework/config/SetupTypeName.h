#pragma once
// Names of Settings.ini setup-type sections: which setup action and silence a name stands for, and the
// section a silent run looks for first.
#include <string>

// The setup actions a Settings.ini section can stand for (the others have no section).
enum SetupTypeAction : int {
    SetupTypeActionInstall = 1,
    SetupTypeActionRepair = 2,
    SetupTypeActionUninstall = 3,
};

struct SetupTypeName {
    bool silent = false;
    int action = SetupTypeActionInstall;
};

// "silent..." (any case) is silent; the rest after it gives the action: "default" or nothing is install, an
// ending "repair" repair, an ending "uninstall" uninstall, anything else install.
SetupTypeName ParseSetupTypeName(const std::wstring& name);

// "silent" for "default", the name itself when it begins with "silent", else "silent" + the name in lower case.
std::wstring SilentVariantOf(const std::wstring& name);
