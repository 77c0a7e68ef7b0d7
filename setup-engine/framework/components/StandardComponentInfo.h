/*
 * Plain record of what is known about one component, which StandardComponentManager stores by Id
 * and whose fields it sets and reads one at a time; the defaults are what its getters report for a
 * component that was added but not yet configured.
 */
#pragma once
// What the setup engine knows about one component (package) of the bundle.
#include <string>
#include <vector>

#include "bundle/BootstrapperApplication.h"
#include "config/RebootType.h"

struct StandardComponentInfo {
    bool requested = false;
    bool prerequisite = false;
    bool alreadyInstalled = false;
    std::wstring repairOnInstallCondition;
    std::wstring runCondition;
    RebootType rebootType = REBOOT_TYPE_INVALID;
    bool ignoreLocalNotFound = false;
    bool localNotFound = false;
    bool shared = false;
    BOOTSTRAPPER_CACHE_OPERATION acquireOperation = BOOTSTRAPPER_CACHE_OPERATION_EXTRACT;  // until acquisition begins
    std::wstring acquireSource;
    std::vector<std::wstring> setupLanguages;
    bool setupLanguageExclusive = false;
    bool blockUpdate = false;
    std::wstring languageCode;
    bool upgradeControl = false;
};
