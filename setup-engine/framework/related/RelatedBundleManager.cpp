/*
 * Keeps one record per related bundle Id and answers queries about it. Add fills the map and keeps
 * the first report of an Id. The getters go through Get and FindLogged, which log a failed lookup,
 * while IsKnown calls Find directly because an unknown Id is a normal answer there. The class
 * takes no lock, so its calls must stay on one thread.
 */
#include "related/RelatedBundleManager.h"

#include "errors/FrameworkErrors.h"

using namespace framework_errors;

RelatedBundleManager::RelatedBundleManager(IStandardLogging* logging) : log_(logging), bundles_(8) {
    bundles_.max_load_factor(1.0f);
}

HRESULT RelatedBundleManager::Add(LPCWSTR id, BOOTSTRAPPER_RELATED_OPERATION operation,
                                  BOOTSTRAPPER_RELATION_TYPE relationType, DWORD64 version) {
    if (!id || !*id) return E_INVALIDARG;
    // try_emplace leaves an existing record untouched: a second report of the same Id with version
    // 2 after version 1 keeps version 1.
    if (!bundles_.try_emplace(id, Record{operation, relationType, version}).second) {
        log_.Info(L"Skip adding Related Bundle that already exists. Id: %ls, Version: %llu", id,
                  static_cast<unsigned long long>(version));
        return S_FALSE;
    }
    return S_OK;
}

// Ids compare exactly, as the engine reports them.
HRESULT RelatedBundleManager::Find(LPCWSTR id, const Record** record) const {
    if (!id) return E_INVALIDARG;
    const auto found = bundles_.find(id);
    // The record handed out points into the map; later additions do not move it, as unordered_map
    // keeps its elements in place.
    if (found == bundles_.end()) return E_RELATED_BUNDLE_NOT_FOUND;
    *record = &found->second;
    return S_OK;
}

HRESULT RelatedBundleManager::LogMiss(HRESULT hr, LPCWSTR id) const {
    // A null Id is replaced by a text, since it must not reach the %ls placeholder.
    return log_.Failed(hr, L"Failed to find the related bundle. Id: %ls", id ? id : L"Null Bundle Id");
}

HRESULT RelatedBundleManager::FindLogged(LPCWSTR id, const Record** record) const {
    const HRESULT hr = Find(id, record);
    return FAILED(hr) ? LogMiss(hr, id) : hr;
}

// The member pointer selects the field, so the three getters share one lookup. The out value
// changes only on success, and a null one is refused without logging.
template <typename T>
HRESULT RelatedBundleManager::Get(LPCWSTR id, T Record::*field, T* value) const {
    if (!value) return E_INVALIDARG;
    const Record* record = nullptr;
    const HRESULT hr = FindLogged(id, &record);
    if (SUCCEEDED(hr)) *value = record->*field;
    return hr;
}

HRESULT RelatedBundleManager::GetOperation(LPCWSTR id, BOOTSTRAPPER_RELATED_OPERATION* operation) {
    return Get(id, &Record::operation, operation);
}

HRESULT RelatedBundleManager::GetRelationType(LPCWSTR id, BOOTSTRAPPER_RELATION_TYPE* relationType) {
    return Get(id, &Record::relationType, relationType);
}

HRESULT RelatedBundleManager::GetVersion(LPCWSTR id, DWORD64* version) { return Get(id, &Record::version, version); }

HRESULT RelatedBundleManager::IsKnown(LPCWSTR id, bool* known) {
    if (!known) return E_INVALIDARG;
    *known = false;
    const Record* record = nullptr;
    const HRESULT hr = Find(id, &record);
    if (hr == E_RELATED_BUNDLE_NOT_FOUND) return S_OK;
    // Only a null Id gets here; it is logged and known stays false.
    if (FAILED(hr)) return LogMiss(hr, id);
    *known = true;
    return S_OK;
}

HRESULT RelatedBundleManager::AnyWithRelationTypeIn(const std::vector<BOOTSTRAPPER_RELATION_TYPE>& relationTypes,
                                                    bool* any) const {
    if (!any) return E_INVALIDARG;
    *any = false;
    // An empty type list is an error, but an empty map is not: it gives false with S_OK.
    if (relationTypes.empty()) return E_INVALIDARG;
    for (const auto& [id, record] : bundles_) {
        for (const auto type : relationTypes) {
            if (record.relationType == type) *any = true;
        }
    }
    return S_OK;
}
