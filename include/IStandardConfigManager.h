#pragma once
// The configuration of one run as the setup manager asks for it, once the configuration manager has processed
// the command line, Settings.ini, the bundle data and AdditionalSettings.ini. Stays inside the library: the
// IUnknown slots are COM calls, the rest ordinary member calls.
#include <windows.h>
#include <objbase.h>
#include <string>
#include <vector>

#include "IStandardSetupManager.h"
#include "bundle/BootstrapperApplication.h"

// {32F41F88-BA84-4CC8-81CD-8C2474496199}
inline constexpr IID IID_IStandardConfigManager = {
    0x32F41F88, 0xBA84, 0x4CC8, {0x81, 0xCD, 0x8C, 0x24, 0x74, 0x49, 0x61, 0x99}};

struct IStandardConfigManager : public IUnknown {
    virtual HRESULT IsSilent(bool* silent) = 0;                                     // 3
    virtual HRESULT IsRebootRequested(bool* requested) = 0;                         // 4
    virtual HRESULT GetResumeType(BOOTSTRAPPER_RESUME_TYPE* resumeType) = 0;        // 5
    virtual HRESULT GetSetupAction(SetupAction* action) = 0;                        // 6
    virtual HRESULT IsRequiredOS(bool* requiredOS) = 0;                             // 7
    virtual HRESULT IsRequiredPlatform(bool* requiredPlatform) = 0;                 // 8
    virtual HRESULT IsRemoveShared(bool* removeShared) = 0;                         // 9
    virtual HRESULT IsStartedFromSetupApp(bool* started) = 0;                       // 10
    virtual HRESULT GetRelationType(BOOTSTRAPPER_RELATION_TYPE* relationType) = 0;  // 11
    virtual HRESULT IsRemoveUserSettings(bool* removeUserSettings) = 0;             // 12: always false
    virtual HRESULT GetRequiredPlatformString(std::wstring* platform) = 0;          // 13: "32", "64"
    virtual HRESULT GetSetupLanguages(std::vector<std::wstring>* languages) = 0;    // 14
    virtual HRESULT GetFirstSetupLanguage(std::wstring* language) = 0;              // 15
    virtual HRESULT IsDeleteOnComplete(bool* deleteOnComplete) = 0;                 // 16
};
