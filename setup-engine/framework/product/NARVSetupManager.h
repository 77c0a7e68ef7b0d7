#pragma once
// The setup manager Corvane creates: the product's own steps around the framework's start and launch. After
// the start it checks that the edition being installed agrees with an installed one on Ostrello; it asks a
// running product to close through the stop program (at the start of an uninstall that is not part of an
// upgrade, and before the newly installed product is started); and it names the product's executable for the
// framework's launch after an interactive install, unless the bundle forbids that launch.
#include <string>

#include "common/Raii.h"
#include "product/NARVSetupManagerBase.h"

class NARVSetupManager : public NARVSetupManagerBase {
public:
    NARVSetupManager() = default;
    ~NARVSetupManager() override;

    HRESULT StartSetup(bool* complete, bool bundleInstalled) override;
    bool ShouldLaunchExeOnInstall() override;
    HRESULT GetLaunchExeOnInstallInfo(std::wstring* exePath, std::wstring* runOnceName) override;
    HRESULT LaunchExeOnInstall(bool runOnce) override;

    // S_OK when the editions agree, S_FALSE when nothing is installed to compare with.
    HRESULT CheckOstrello();
    // Starts the stop program hidden from this library's folder, without waiting for it. With process, the
    // caller receives its process handle.
    HRESULT StopProduct(raii::UniqueHandle* process = nullptr);
    // The product's executable in folder, which must be a full path.
    HRESULT AppendProductExecutable(LPCWSTR folder, std::wstring* path);

private:
    // The product's registry key path, read afresh.
    HRESULT ProductKeyPath(std::wstring* path);
};
