// [Devices] and [AppConfiguration]. Applying them (the device tool, Default.nrv and the AppConfiguration key)
// is still to come: a present section is logged as not applied and the step reports failure; an absent one
// is nothing to do.
#include "AdditionalSettingsFile.h"

#include "Logger.h"

bool AdditionalSettingsFile::ProcessDevices() {
    SectionData sectionData;
    if (!StepMayRun(L"ProcessDevices", true)) return false;
    if (!ReadSection(L"ProcessDevices", L"Devices", L"No device changes were specified.", sectionData)) return true;
    logger_.Log(
        L"AdditionalSettingsFile::ProcessDevices status: Device changes are not supported yet; the section "
        L"was not applied.");
    return false;
}

bool AdditionalSettingsFile::ProcessAppConfiguration() {
    SectionData sectionData;
    if (!StepMayRun(L"ProcessAppConfiguration", false)) return false;
    if (!ReadSection(L"ProcessAppConfiguration", L"AppConfiguration",
                     L"No Application Configuration changes were specified.", sectionData))
        return true;
    logger_.Log(
        L"AdditionalSettingsFile::ProcessAppConfiguration status: Application Configuration changes are not "
        L"supported yet; the section was not applied.");
    return false;
}
