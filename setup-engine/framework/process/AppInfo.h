#pragma once
// The module handle and folder of the library that links the framework.
#include <string>

#include "IAppInfo.h"
#include "common/ComObject.h"

class AppInfo final : public ComObject<AppInfo, IAppInfo, IID_IAppInfo> {
public:
    AppInfo() noexcept = default;

    // Reads the module handle kept by the library's entry point and derives its folder. E_UNEXPECTED when the
    // folder comes out empty.
    HRESULT Initialize();

    // IAppInfo
    HMODULE GetModule() override;
    void GetModuleFolder(std::wstring* folder) override;

private:
    friend ComObject;
    ~AppInfo() = default;

    HMODULE module_ = nullptr;
    std::wstring moduleFolder_;
};
