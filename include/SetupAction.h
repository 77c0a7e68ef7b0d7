#pragma once
// The setup action of a run, as the setup manager, the configuration readers and the user interfaces carry it.
enum SetupAction : int {
    SETUP_ACTION_NONE = 0,  // not yet decided
    SETUP_ACTION_INSTALL = 1,
    SETUP_ACTION_REPAIR = 2,
    SETUP_ACTION_UNINSTALL = 3,
    SETUP_ACTION_LAYOUT = 4,
    SETUP_ACTION_CACHE = 5,
    SETUP_ACTION_HELP = 6,
    SETUP_ACTION_MORE_HELP = 7,
    SETUP_ACTION_EXTRACT_SETTINGS = 8,
    SETUP_ACTION_EXTRACT_ADDITIONAL_SETTINGS = 9,
};
