#pragma once
// One component section of Settings.ini (StandardComponentSettings) or of AdditionalSettings.ini
// (AdditionalComponentSettings): the component or group Id, its reboot type and its MSI properties.
#include <windows.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "common/FailureLog.h"
#include "config/RebootType.h"

class StandardComponentSettings {
public:
    // 0 goes on, above 0 is logged and goes on, below 0 stops the iteration and is returned.
    using MSIPropertyCallback = std::function<HRESULT(const std::wstring& name, const std::wstring& value)>;

    void SetComponentId(const std::wstring& id) { componentId_ = id; }
    const std::wstring& GetComponentId() const noexcept { return componentId_; }
    void SetRebootType(RebootType type) noexcept { rebootType_ = type; }
    RebootType GetRebootType() const noexcept { return rebootType_; }
    void AddMSIProperty(const std::wstring& name, const std::wstring& value) { properties_.emplace_back(name, value); }
    const std::vector<std::pair<std::wstring, std::wstring>>& GetMSIProperties() const noexcept { return properties_; }

    HRESULT IterateMSIProperties(const MSIPropertyCallback& callback, const FailureLog& log) const;

private:
    std::wstring componentId_;
    RebootType rebootType_ = REBOOT_TYPE_INVALID;
    std::vector<std::pair<std::wstring, std::wstring>> properties_;  // in the order parsed
};

class AdditionalComponentSettings : public StandardComponentSettings {
public:
    void SetComponentRequested(bool requested) noexcept { componentRequested_ = requested; }
    bool IsComponentRequested() const noexcept { return componentRequested_; }

private:
    bool componentRequested_ = true;
};
