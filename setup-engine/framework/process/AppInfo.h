#pragma once
// The module handle and folder of the library that links the framework.
#include <string>

#include "IAppInfo.h"

class AppInfo final : public IAppInfo {
public:
    AppInfo() noexcept = default;
    AppInfo(const AppInfo&) = delete;
    AppInfo& operator=(const AppInfo&) = delete;

    // Reads the module handle kept by the library's entry point and derives its folder. E_UNEXPECTED when the
    // folder comes out empty.
    HRESULT Initialize();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IAppInfo
    HMODULE GetModule() override;
    void GetModuleFolder(std::wstring* folder) override;

private:
    ~AppInfo() = default;

    HMODULE module_ = nullptr;
    std::wstring moduleFolder_;
    LONG refs_ = 0;
};
