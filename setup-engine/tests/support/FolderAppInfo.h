#pragma once
// A library's module and folder as the setup engine's parts ask for them (IAppInfo), given by the test.
#include <string>
#include <utility>

#include "IAppInfo.h"
#include "common/ComObject.h"

namespace setup_test {

class FolderAppInfo final : public ComObject<FolderAppInfo, IAppInfo, IID_IAppInfo> {
public:
    FolderAppInfo(HMODULE module, std::wstring folder) : module_(module), folder_(std::move(folder)) {}
    HMODULE GetModule() override { return module_; }
    void GetModuleFolder(std::wstring* folder) override { *folder = folder_; }

private:
    friend ComObject;
    ~FolderAppInfo() = default;
    HMODULE module_;
    std::wstring folder_;
};

}  // namespace setup_test
