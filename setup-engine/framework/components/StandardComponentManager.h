#pragma once
// Every component (package) of the bundle with what the run knows about it, and the component groups with their
// member Ids. Component and group Ids compare exactly. Used on the bundle engine's thread only.
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "IStandardComponentManagerAccess.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "components/StandardComponentInfo.h"

class StandardComponentManager final
    : public ComObject<StandardComponentManager, IStandardComponentManagerAccess, IID_IStandardComponentManagerAccess> {
public:
    // 0 goes on, above 0 is logged and goes on, below 0 stops the walk and is returned.
    using ComponentCallback = std::function<HRESULT(const std::wstring& id, const StandardComponentInfo& info)>;

    StandardComponentManager();

    HRESULT Initialize(IStandardLogging* logging);

    // S_FALSE (and the first record kept) when the Id is already known.
    HRESULT AddComponent(LPCWSTR id);
    HRESULT AddComponentGroup(LPCWSTR groupId);
    // The member need not be a known component; adding it twice lists it twice.
    HRESULT AddComponentToGroup(LPCWSTR groupId, LPCWSTR id);
    bool HasComponentGroup(LPCWSTR groupId) const;
    // Every component, in the container's order.
    HRESULT IterateComponents(const ComponentCallback& callback) const;
    // True when a component marked as the upgrade-control MSI is already installed. Always S_OK.
    HRESULT IsUpgradeControlMSIInstalled(bool* installed) const;
    // Forgets every component; the groups stay.
    void Clear();

    // IStandardComponentManagerAccess
    HRESULT GetComponentAlreadyInstalled(LPCWSTR id, bool* installed) override;
    HRESULT IterateComponentGroup(LPCWSTR groupId, std::vector<std::wstring>* ids) override;
    HRESULT GetComponentRequested(LPCWSTR id, bool* requested) override;
    HRESULT SetComponentRequested(LPCWSTR id, bool requested) override;
    HRESULT GetComponentLanguageCode(LPCWSTR id, std::wstring* code) override;

    // Per-component fields. A miss logs two lines and returns the lookup's code (E_NOT_A_COMPONENT for an unknown Id).
    // A null text stores an empty string.
    HRESULT SetComponentPrereq(LPCWSTR id);
    HRESULT SetComponentAlreadyInstalled(LPCWSTR id, bool installed);
    HRESULT SetComponentRepairOnInstallCondition(LPCWSTR id, LPCWSTR condition);
    HRESULT SetComponentRunCondition(LPCWSTR id, LPCWSTR condition);
    HRESULT SetComponentRebootType(LPCWSTR id, RebootType type);
    HRESULT SetComponentIgnoreLocalNotFound(LPCWSTR id, bool ignore);
    HRESULT SetComponentLocalNotFound(LPCWSTR id);
    HRESULT SetComponentIsShared(LPCWSTR id, bool shared);
    HRESULT SetComponentAcquireOperation(LPCWSTR id, BOOTSTRAPPER_CACHE_OPERATION operation);
    HRESULT SetComponentAcquireSource(LPCWSTR id, LPCWSTR source);
    HRESULT SetComponentSetupLanguage(LPCWSTR id, const std::vector<std::wstring>& languages);
    HRESULT SetComponentIsSetupLanguageExclusive(LPCWSTR id, bool exclusive);
    HRESULT SetComponentBlockUpdate(LPCWSTR id, bool block);
    HRESULT SetComponentLanguageCode(LPCWSTR id, LPCWSTR code);
    HRESULT SetComponentIsUpgradeControlMSI(LPCWSTR id);

    HRESULT GetComponentPrereq(LPCWSTR id, bool* prerequisite);
    HRESULT GetComponentRepairOnInstallCondition(LPCWSTR id, std::wstring* condition);
    HRESULT GetComponentRunCondition(LPCWSTR id, std::wstring* condition);
    HRESULT GetComponentRebootType(LPCWSTR id, RebootType* type);
    HRESULT GetComponentIgnoreLocalNotFound(LPCWSTR id, bool* ignore);
    HRESULT GetComponentLocalNotFound(LPCWSTR id, bool* notFound);
    HRESULT GetComponentIsShared(LPCWSTR id, bool* shared);
    HRESULT GetComponentAcquireOperation(LPCWSTR id, BOOTSTRAPPER_CACHE_OPERATION* operation);
    HRESULT GetComponentAcquireSource(LPCWSTR id, std::wstring* source);
    HRESULT GetComponentSetupLanguage(LPCWSTR id, std::vector<std::wstring>* languages);
    HRESULT GetComponentIsSetupLanguageExclusive(LPCWSTR id, bool* exclusive);
    HRESULT GetComponentBlockUpdate(LPCWSTR id, bool* block);
    // S_OK and false without a lookup while no component is marked as the upgrade-control MSI.
    HRESULT GetComponentIsUpgradeControlMSI(LPCWSTR id, bool* upgradeControl);

private:
    friend ComObject;
    ~StandardComponentManager() = default;

    // Logs "Null <what> Id in <operation>" or "Empty ..." and returns the matching code; S_OK for an Id.
    HRESULT CheckId(LPCWSTR id, const wchar_t* what, const wchar_t* operation, HRESULT nullCode,
                    HRESULT emptyCode) const;
    template <typename Map>
    HRESULT AddNew(Map& map, LPCWSTR id, const wchar_t* operation);
    HRESULT Find(LPCWSTR id, StandardComponentInfo** info);
    // Looks the component up and hands its record to the step; a miss is logged as "Component not found".
    template <typename Step>
    HRESULT WithComponent(LPCWSTR id, Step step);
    template <typename T>
    HRESULT Set(LPCWSTR id, T StandardComponentInfo::*field, T value);
    template <typename T>
    HRESULT Get(LPCWSTR id, T StandardComponentInfo::*field, T* value);
    HRESULT FindGroup(LPCWSTR groupId, std::vector<std::wstring>** members);

    FailureLog log_;
    std::unordered_map<std::wstring, StandardComponentInfo> components_;
    std::unordered_map<std::wstring, std::vector<std::wstring>> groups_;
    bool anyUpgradeControl_ = false;
};
