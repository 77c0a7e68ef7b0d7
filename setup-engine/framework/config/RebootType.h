#pragma once
// How a component asks for a restart. Parsed from its name in Settings.ini and AdditionalSettings.ini.
enum RebootType : int {
    REBOOT_TYPE_INVALID = 0,  // none given, or a name that is no reboot type
    REBOOT_TYPE_DEFER = 1,
    REBOOT_TYPE_DEFER_FORCE = 2,
    REBOOT_TYPE_IMMEDIATE = 3,
    REBOOT_TYPE_IMMEDIATE_FORCE = 4,
    REBOOT_TYPE_FORCE = 5,
    REBOOT_TYPE_NONE = 6,
};
