#pragma once
// The texts of the help dialog: the command-line options (setup action 6) and the setup types (action 7). Each
// paragraph goes through the text-lookup library under the key "SetupHelp".
#include <string>

std::wstring BuildHelpText(bool layoutSwitch);
std::wstring BuildMoreHelpText(bool sharedUninstallSwitch, bool silentTypesSwitch);
