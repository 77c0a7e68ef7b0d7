#pragma once
// The related bundles the bundle engine reported during detection: operation, relation to this bundle and
// version, by bundle Id (compared exactly). Created and deleted by the setup manager; engine thread only.
#include <string>
#include <unordered_map>
#include <vector>

#include "bundle/BootstrapperApplication.h"
#include "common/FailureLog.h"

class RelatedBundleManager {
public:
    explicit RelatedBundleManager(IStandardLogging* logging);
    RelatedBundleManager(const RelatedBundleManager&) = delete;
    RelatedBundleManager& operator=(const RelatedBundleManager&) = delete;

    // S_FALSE (and the first record kept) for a bundle reported before.
    HRESULT Add(LPCWSTR id, BOOTSTRAPPER_RELATED_OPERATION operation, BOOTSTRAPPER_RELATION_TYPE relationType,
                DWORD64 version);
    HRESULT GetOperation(LPCWSTR id, BOOTSTRAPPER_RELATED_OPERATION* operation);
    HRESULT GetRelationType(LPCWSTR id, BOOTSTRAPPER_RELATION_TYPE* relationType);
    HRESULT GetVersion(LPCWSTR id, DWORD64* version);
    // False with S_OK for a bundle never reported.
    HRESULT IsKnown(LPCWSTR id, bool* known);
    // Whether any reported bundle has one of the relation types; E_INVALIDARG for none given.
    HRESULT AnyWithRelationTypeIn(const std::vector<BOOTSTRAPPER_RELATION_TYPE>& relationTypes, bool* any) const;

private:
    struct Record {
        BOOTSTRAPPER_RELATED_OPERATION operation;
        BOOTSTRAPPER_RELATION_TYPE relationType;
        DWORD64 version;
    };

    HRESULT Find(LPCWSTR id, const Record** record) const;
    // A failed lookup is logged with the Id.
    HRESULT FindLogged(LPCWSTR id, const Record** record) const;
    HRESULT LogMiss(HRESULT hr, LPCWSTR id) const;
    template <typename T>
    HRESULT Get(LPCWSTR id, T Record::*field, T* value) const;

    FailureLog log_;
    std::unordered_map<std::wstring, Record> bundles_;
};
