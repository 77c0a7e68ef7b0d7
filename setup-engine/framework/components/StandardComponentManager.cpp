/*
 * Keeps two independent hash maps, one from component Id to its record and one from group Id to a
 * list of member Ids. The Add methods check the Id and insert an entry; the per-component setters
 * and getters then reach the record through WithComponent and Find, so a component has to be added
 * before its fields can be set. Groups hold Ids only and are not tied to the component map:
 * clearing the components leaves the groups as they were. The anyUpgradeControl_ flag is shared by
 * the setter that marks an upgrade-control component and the two queries that can answer without a
 * lookup while it is false.
 */
#include "components/StandardComponentManager.h"

#include "SetupErrors.h"
#include "common/Format.h"
#include "config/RecordIteration.h"
#include "errors/FrameworkErrors.h"

using namespace framework_errors;

namespace {

// A null pointer passed for %ls is undefined behaviour, so log calls that may carry a null Id go
// through this.
const wchar_t* Printable(LPCWSTR id) { return id ? id : L"(null)"; }

}  // namespace

// Both maps start with at least 8 buckets, and with a load factor of 1.0 they rehash only once the
// entries outnumber the buckets.
StandardComponentManager::StandardComponentManager() : components_(8), groups_(8) {
    components_.max_load_factor(1.0f);
    groups_.max_load_factor(1.0f);
}

HRESULT StandardComponentManager::Initialize(IStandardLogging* logging) {
    log_ = FailureLog{logging};
    return S_OK;
}

// The caller passes the two codes, so one check serves several operations while each still returns
// its own error. Null is tested before empty because reading *id needs a valid pointer.
HRESULT StandardComponentManager::CheckId(LPCWSTR id, const wchar_t* what, const wchar_t* operation, HRESULT nullCode,
                                          HRESULT emptyCode) const {
    if (!id) {
        log_.Error(L"Null %ls Id in %ls", what, operation);
        return nullCode;
    }
    if (!*id) {
        log_.Error(L"Empty %ls Id in %ls", what, operation);
        return emptyCode;
    }
    return S_OK;
}

// A new entry under the Id; an existing one stays as it is (S_FALSE).
template <typename Map>
HRESULT StandardComponentManager::AddNew(Map& map, LPCWSTR id, const wchar_t* operation) {
    // try_emplace changes nothing when the key exists, so a repeated add cannot wipe stored
    // settings: add "A", set it as requested, add "A" again, and the result is S_FALSE with
    // requested still true.
    if (!map.try_emplace(id).second) {
        log_.Info(L"Previously existing component given to %ls. Id: %ls. Continuing Setup.", operation, id);
        return S_FALSE;
    }
    return S_OK;
}

HRESULT StandardComponentManager::AddComponent(LPCWSTR id) {
    const HRESULT hr = CheckId(id, L"component", L"AddComponent", E_COMPONENT_ID_NULL, E_COMPONENT_ID_EMPTY);
    // S_FALSE is a success code, so a caller that tests with SUCCEEDED or FAILED sees a duplicate
    // as a normal add and has to compare with S_OK to notice it.
    return FAILED(hr) ? hr : AddNew(components_, id, L"AddComponent");
}

HRESULT StandardComponentManager::AddComponentGroup(LPCWSTR groupId) {
    const HRESULT hr = CheckId(groupId, L"component group", L"AddComponentGroup", E_GROUP_ID_NULL, E_GROUP_ID_EMPTY);
    return FAILED(hr) ? hr : AddNew(groups_, groupId, L"AddComponentGroup");
}

// Hands out a pointer into groups_, not a copy, so changes made through it are changes to the
// group. An unordered_map keeps its elements in place during a rehash, so later insertions do not
// invalidate the pointer. On a miss *members is left untouched.
HRESULT StandardComponentManager::FindGroup(LPCWSTR groupId, std::vector<std::wstring>** members) {
    const auto found = groups_.find(groupId);
    if (found == groups_.end())
        return log_.Failed(E_NOT_A_COMPONENT_GROUP, L"Component Group not found in container. Id: %ls", groupId);
    *members = &found->second;
    return S_OK;
}

HRESULT StandardComponentManager::AddComponentToGroup(LPCWSTR groupId, LPCWSTR id) {
    // The group Id is checked first, so when both Ids are bad the group's code is the one
    // returned.
    HRESULT hr =
        CheckId(groupId, L"component group", L"AddComponentToGroup", E_GROUP_TO_ADD_TO_NULL, E_GROUP_TO_ADD_TO_EMPTY);
    if (SUCCEEDED(hr))
        hr = CheckId(id, L"component", L"AddComponentToGroup", E_GROUP_MEMBER_ID_NULL, E_GROUP_MEMBER_ID_EMPTY);
    if (FAILED(hr)) return hr;
    std::vector<std::wstring>* members = nullptr;
    // The group must already have been added; an unknown group Id is an error and is not created
    // here.
    hr = FindGroup(groupId, &members);
    if (FAILED(hr)) return hr;
    // Appending keeps the members in the order they were added, which is also the order
    // IterateComponentGroup returns.
    members->emplace_back(id);
    return S_OK;
}

// Fills the caller's list with a copy instead of calling back for each member, so the group may be
// changed while the caller walks the result.
HRESULT StandardComponentManager::IterateComponentGroup(LPCWSTR groupId, std::vector<std::wstring>* ids) {
    if (!ids) return E_INVALIDARG;
    // Cleared before the remaining checks, so a failure after this point leaves an empty list and
    // not the Ids of an earlier call.
    ids->clear();
    HRESULT hr = CheckId(groupId, L"component group", L"IterateComponentGroup", E_GROUP_TO_ITERATE_NULL,
                         E_GROUP_TO_ITERATE_EMPTY);
    if (FAILED(hr)) return hr;
    std::vector<std::wstring>* members = nullptr;
    hr = FindGroup(groupId, &members);
    if (FAILED(hr)) return hr;
    *ids = *members;
    return S_OK;
}

// The null test comes first because find would build a std::wstring from the pointer. Nothing is
// logged, so this can be used to ask about a group that may well be absent.
bool StandardComponentManager::HasComponentGroup(LPCWSTR groupId) const {
    return groupId && groups_.find(groupId) != groups_.end();
}

// The lambda splits the map's key and value into the callback's two arguments. The callback must
// not add or clear components: an insertion may rehash the map and a clear destroys the records,
// either of which invalidates iterators into it.
HRESULT StandardComponentManager::IterateComponents(const ComponentCallback& callback) const {
    // Calling an empty std::function would throw, so it is turned away before the walk.
    if (!callback) return E_INVALIDARG;
    return config::IterateRecords(
        components_, [&](const auto& entry) { return callback(entry.first, entry.second); }, log_,
        L"Continuing StandardComponentManager IterateComponents on Success Code.",
        L"Stopping StandardComponentManager IterateComponents on Error Code.");
}

HRESULT StandardComponentManager::IsUpgradeControlMSIInstalled(bool* installed) const {
    if (!installed) return E_INVALIDARG;
    *installed = false;
    if (!anyUpgradeControl_) return S_OK;
    for (const auto& [id, info] : components_) {
        // Both flags must be set on the same record. A marked component that is not installed,
        // next to an installed one that is not marked, still gives false.
        if (info.upgradeControl && info.alreadyInstalled) *installed = true;
    }
    return S_OK;
}

void StandardComponentManager::Clear() { components_.clear(); }

// Ids compare exactly, as the bundle's package Ids do: two Ids that differ only in case are two components.
HRESULT StandardComponentManager::Find(LPCWSTR id, StandardComponentInfo** info) {
    // A null Id gets its own code and no log line here; WithComponent logs it. An empty Id passes
    // this test but cannot match, since AddComponent refuses empty Ids, so it ends as
    // E_NOT_A_COMPONENT.
    if (!id) return E_INVALIDARG;
    const auto found = components_.find(id);
    if (found == components_.end())
        return log_.Failed(setup_errors::E_NOT_A_COMPONENT, L"Component not found in container. Id: %ls", id);
    *info = &found->second;
    return S_OK;
}

// The step runs only when the record was found, and it has no result of its own, so success or
// failure depends on the lookup alone. The record is passed by reference, so a step can change it
// in place.
template <typename Step>
HRESULT StandardComponentManager::WithComponent(LPCWSTR id, Step step) {
    StandardComponentInfo* info = nullptr;
    const HRESULT hr = Find(id, &info);
    // For an unknown Id this is the second line, after the one from Find. For a null Id it is the
    // only one, which is why the Id goes through Printable.
    if (FAILED(hr)) return log_.Failed(hr, L"Component not found. Id: %ls", Printable(id));
    step(*info);
    return S_OK;
}

// The pointer to member selects the field, so one template serves bools, enums and strings. T is
// deduced from both the field and the value, so the two types must match exactly. The value is the
// function's own copy, which lets it be moved into the record.
template <typename T>
HRESULT StandardComponentManager::Set(LPCWSTR id, T StandardComponentInfo::*field, T value) {
    return WithComponent(id, [&](StandardComponentInfo& info) { info.*field = std::move(value); });
}

// Copies the field out, so the caller's value is unaffected by later changes to the record. When
// the lookup fails *value keeps what it held before.
template <typename T>
HRESULT StandardComponentManager::Get(LPCWSTR id, T StandardComponentInfo::*field, T* value) {
    if (!value) return E_INVALIDARG;
    return WithComponent(id, [&](const StandardComponentInfo& info) { *value = info.*field; });
}

HRESULT StandardComponentManager::SetComponentRequested(LPCWSTR id, bool requested) {
    return Set(id, &StandardComponentInfo::requested, requested);
}
// A one-way mark: it takes no value, and it lasts until the record itself is removed.
HRESULT StandardComponentManager::SetComponentPrereq(LPCWSTR id) {
    return Set(id, &StandardComponentInfo::prerequisite, true);
}
HRESULT StandardComponentManager::SetComponentAlreadyInstalled(LPCWSTR id, bool installed) {
    return Set(id, &StandardComponentInfo::alreadyInstalled, installed);
}
// The explicit std::wstring is needed because Set deduces its type from the field and the value
// together, and a pointer or view would not match the string field.
HRESULT StandardComponentManager::SetComponentRepairOnInstallCondition(LPCWSTR id, LPCWSTR condition) {
    return Set(id, &StandardComponentInfo::repairOnInstallCondition, std::wstring(fmt::Text(condition)));
}
HRESULT StandardComponentManager::SetComponentRunCondition(LPCWSTR id, LPCWSTR condition) {
    return Set(id, &StandardComponentInfo::runCondition, std::wstring(fmt::Text(condition)));
}
HRESULT StandardComponentManager::SetComponentRebootType(LPCWSTR id, RebootType type) {
    return Set(id, &StandardComponentInfo::rebootType, type);
}
HRESULT StandardComponentManager::SetComponentIgnoreLocalNotFound(LPCWSTR id, bool ignore) {
    return Set(id, &StandardComponentInfo::ignoreLocalNotFound, ignore);
}
HRESULT StandardComponentManager::SetComponentLocalNotFound(LPCWSTR id) {
    return Set(id, &StandardComponentInfo::localNotFound, true);
}
HRESULT StandardComponentManager::SetComponentIsShared(LPCWSTR id, bool shared) {
    return Set(id, &StandardComponentInfo::shared, shared);
}
HRESULT StandardComponentManager::SetComponentAcquireOperation(LPCWSTR id, BOOTSTRAPPER_CACHE_OPERATION operation) {
    return Set(id, &StandardComponentInfo::acquireOperation, operation);
}
HRESULT StandardComponentManager::SetComponentAcquireSource(LPCWSTR id, LPCWSTR source) {
    return Set(id, &StandardComponentInfo::acquireSource, std::wstring(fmt::Text(source)));
}
// Replaces the whole list and does not add to it, so passing an empty vector removes the languages
// set earlier.
HRESULT StandardComponentManager::SetComponentSetupLanguage(LPCWSTR id, const std::vector<std::wstring>& languages) {
    return WithComponent(id, [&](StandardComponentInfo& info) { info.setupLanguages = languages; });
}
HRESULT StandardComponentManager::SetComponentIsSetupLanguageExclusive(LPCWSTR id, bool exclusive) {
    return Set(id, &StandardComponentInfo::setupLanguageExclusive, exclusive);
}
HRESULT StandardComponentManager::SetComponentBlockUpdate(LPCWSTR id, bool block) {
    return Set(id, &StandardComponentInfo::blockUpdate, block);
}
HRESULT StandardComponentManager::SetComponentLanguageCode(LPCWSTR id, LPCWSTR code) {
    return Set(id, &StandardComponentInfo::languageCode, std::wstring(fmt::Text(code)));
}
HRESULT StandardComponentManager::SetComponentIsUpgradeControlMSI(LPCWSTR id) {
    const HRESULT hr = Set(id, &StandardComponentInfo::upgradeControl, true);
    // Raised only after the record was really marked, so an unknown Id does not turn on the scan
    // in IsUpgradeControlMSIInstalled.
    if (SUCCEEDED(hr)) anyUpgradeControl_ = true;
    return hr;
}

HRESULT StandardComponentManager::GetComponentRequested(LPCWSTR id, bool* requested) {
    return Get(id, &StandardComponentInfo::requested, requested);
}
HRESULT StandardComponentManager::GetComponentPrereq(LPCWSTR id, bool* prerequisite) {
    return Get(id, &StandardComponentInfo::prerequisite, prerequisite);
}
HRESULT StandardComponentManager::GetComponentAlreadyInstalled(LPCWSTR id, bool* installed) {
    return Get(id, &StandardComponentInfo::alreadyInstalled, installed);
}
HRESULT StandardComponentManager::GetComponentRepairOnInstallCondition(LPCWSTR id, std::wstring* condition) {
    return Get(id, &StandardComponentInfo::repairOnInstallCondition, condition);
}
HRESULT StandardComponentManager::GetComponentRunCondition(LPCWSTR id, std::wstring* condition) {
    return Get(id, &StandardComponentInfo::runCondition, condition);
}
HRESULT StandardComponentManager::GetComponentRebootType(LPCWSTR id, RebootType* type) {
    return Get(id, &StandardComponentInfo::rebootType, type);
}
HRESULT StandardComponentManager::GetComponentIgnoreLocalNotFound(LPCWSTR id, bool* ignore) {
    return Get(id, &StandardComponentInfo::ignoreLocalNotFound, ignore);
}
HRESULT StandardComponentManager::GetComponentLocalNotFound(LPCWSTR id, bool* notFound) {
    return Get(id, &StandardComponentInfo::localNotFound, notFound);
}
HRESULT StandardComponentManager::GetComponentIsShared(LPCWSTR id, bool* shared) {
    return Get(id, &StandardComponentInfo::shared, shared);
}
HRESULT StandardComponentManager::GetComponentAcquireOperation(LPCWSTR id, BOOTSTRAPPER_CACHE_OPERATION* operation) {
    return Get(id, &StandardComponentInfo::acquireOperation, operation);
}
HRESULT StandardComponentManager::GetComponentAcquireSource(LPCWSTR id, std::wstring* source) {
    return Get(id, &StandardComponentInfo::acquireSource, source);
}
HRESULT StandardComponentManager::GetComponentSetupLanguage(LPCWSTR id, std::vector<std::wstring>* languages) {
    return Get(id, &StandardComponentInfo::setupLanguages, languages);
}
HRESULT StandardComponentManager::GetComponentIsSetupLanguageExclusive(LPCWSTR id, bool* exclusive) {
    return Get(id, &StandardComponentInfo::setupLanguageExclusive, exclusive);
}
HRESULT StandardComponentManager::GetComponentBlockUpdate(LPCWSTR id, bool* block) {
    return Get(id, &StandardComponentInfo::blockUpdate, block);
}
HRESULT StandardComponentManager::GetComponentLanguageCode(LPCWSTR id, std::wstring* code) {
    return Get(id, &StandardComponentInfo::languageCode, code);
}
HRESULT StandardComponentManager::GetComponentIsUpgradeControlMSI(LPCWSTR id, bool* upgradeControl) {
    if (!upgradeControl) return E_INVALIDARG;
    *upgradeControl = false;
    // Until a component has been marked, even a null or unknown Id gives S_OK and false. Once one
    // has been marked, the same Id fails in Get, with *upgradeControl still false from the
    // assignment above.
    if (!anyUpgradeControl_) return S_OK;
    return Get(id, &StandardComponentInfo::upgradeControl, upgradeControl);
}
