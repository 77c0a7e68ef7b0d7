#pragma once
// Names of Settings.ini setup-type sections: which setup action and silence a name stands for, and the
// section a silent run looks for first.
#include <string>

#include "SetupAction.h"

struct SetupTypeName {
    bool silent = false;
    SetupAction action = SETUP_ACTION_INSTALL;  // install, repair or uninstall
};

// "silent..." (any case) is silent; the rest after it gives the action: "default" or nothing is install, an
// ending "repair" repair, an ending "uninstall" uninstall, anything else install.
SetupTypeName ParseSetupTypeName(const std::wstring& name);

// "silent" for "default", the name itself when it begins with "silent", else "silent" + the name in lower case.
std::wstring SilentVariantOf(const std::wstring& name);
