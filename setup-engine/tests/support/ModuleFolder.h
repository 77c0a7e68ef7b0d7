#pragma once
// A library in a folder of its own, next to which a test places what the engine reads beside its module
// (BootstrapperApplicationData.xml, Settings.ini). The setup engine's own DLL is copied there and mapped without
// running its entry point.
#include <windows.h>
#include <string>
#include "common/Raii.h"

namespace setup_test {

class ModuleFolder {
public:
    explicit ModuleFolder(const std::wstring& folder);
    HMODULE get() const { return module_.get(); }
    const std::wstring& folder() const { return folder_; }
    std::wstring DataPath() const { return folder_ + L"\\BootstrapperApplicationData.xml"; }
    void WriteData(const std::string& xml) const;

private:
    std::wstring folder_;
    raii::Library module_;
};

}  // namespace setup_test
