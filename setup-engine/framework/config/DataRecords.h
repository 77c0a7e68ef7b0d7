#pragma once
// The records of BootstrapperApplicationData.xml, one per node, as DataFile keeps them.
#include <string>
#include <vector>

// A "WixPackageProperties" node: one package of the bundle.
struct WixComponentData {
    std::wstring packageId;
};

// A "StandardComponentData" node: how one package takes part in setup.
class StandardComponentData {
public:
    const std::wstring& GetComponentId() const noexcept { return componentId_; }
    const std::wstring& GetRepairOnInstallCondition() const noexcept { return repairOnInstallCondition_; }
    bool GetIgnoreLocalNotFound() const noexcept { return ignoreLocalNotFound_; }
    bool GetShared() const noexcept { return shared_; }
    const std::wstring& GetRunCondition() const noexcept { return runCondition_; }
    const std::wstring& GetComponentGroupId() const noexcept { return componentGroupId_; }
    const std::vector<std::wstring>& GetSetupLanguages() const noexcept { return setupLanguages_; }
    bool GetSetupLanguageExclusive() const noexcept { return setupLanguageExclusive_; }
    bool GetBlockUpdate() const noexcept { return blockUpdate_; }
    const std::wstring& GetLanguageCode() const noexcept { return languageCode_; }

private:
    friend class DataFile;
    std::wstring componentId_;
    std::wstring repairOnInstallCondition_;
    bool ignoreLocalNotFound_ = false;
    bool shared_ = false;
    std::wstring runCondition_;
    std::wstring componentGroupId_;
    std::vector<std::wstring> setupLanguages_;  // trimmed, lower-cased
    bool setupLanguageExclusive_ = false;
    bool blockUpdate_ = false;
    std::wstring languageCode_;
};

// A "RemoveStringBurnVariablePrefix" node: a bundle variable to strip a prefix from.
struct ModifyStringBurnVariableData {
    std::wstring variable;
    std::wstring prefixContents;
    bool continueOnError = false;
    std::wstring resultVariable;
};

// The "StandardSetupPackageData" node (empty strings when the node is absent).
struct StandardSetupPackageData {
    std::wstring requiredOSCondition;
    std::wstring upgradeControlMSIComponentId;
};
