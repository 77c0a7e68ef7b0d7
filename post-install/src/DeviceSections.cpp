// [Devices] and [AppConfiguration]. Applying them (the device tool, Default.nrv and the AppConfiguration key)
// is still to come: a present section is logged as not applied and the step reports failure; an absent one
// is nothing to do.
#include "AdditionalSettingsFile.h"

#include "Logger.h"

bool AdditionalSettingsFile::ProcessDevices() {
    if (!fileInUse_) {
        logger_.Log(L"AdditionalSettingsFile::ProcessDevices failed: No Additional Settings file is in use.");
        return false;
    }
    if (!IsProductInfoValid()) {
        logger_.Log(L"AdditionalSettingsFile::ProcessDevices failed: productInfo is invalid.");
        return false;
    }
    if (ReadSection(L"Devices").empty()) {
        logger_.Log(L"AdditionalSettingsFile::ProcessDevices status: No device changes were specified.");
        return true;
    }
    logger_.Log(
        L"AdditionalSettingsFile::ProcessDevices status: Device changes are not supported yet; the section "
        L"was not applied.");
    return false;
}

bool AdditionalSettingsFile::ProcessAppConfiguration() {
    if (!fileInUse_) {
        logger_.Log(L"AdditionalSettingsFile::ProcessAppConfiguration failed: No Additional Settings file is in use.");
        return false;
    }
    if (ReadSection(L"AppConfiguration").empty()) {
        logger_.Log(
            L"AdditionalSettingsFile::ProcessAppConfiguration status: No Application Configuration changes "
            L"were specified.");
        return true;
    }
    logger_.Log(
        L"AdditionalSettingsFile::ProcessAppConfiguration status: Application Configuration changes are not "
        L"supported yet; the section was not applied.");
    return false;
}
