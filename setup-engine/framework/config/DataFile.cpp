/*
 * Reads one XML document into typed record lists and answers queries from those lists without
 * going back to the document. Initialize must succeed before Load. Load drops the old records,
 * checks the root element, runs five section loaders in turn and sets loaded_ only at the end;
 * until then the iterators and getters refuse with codes of their own. Four of the loaders go
 * through ForEachNode, which hands each node to a lambda that fills a record by way of the small
 * attribute helpers. The first failure ends the load, except where a prefix node asks for
 * tolerance.
 */
#include "config/DataFile.h"

#include <algorithm>
#include "common/FailureLog.h"
#include "common/Format.h"
#include "config/RecordIteration.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"

using namespace framework_errors;

namespace {

constexpr wchar_t kRootName[] = L"BootstrapperApplicationData";

// A present attribute whose value is no text fails with our own code; absence stays xml's not-found code.
HRESULT MapAttributeFailure(HRESULT hr) { return hr == E_ATTRIBUTE_NOT_TEXT ? E_ATTRIBUTE_WITHOUT_TEXT : hr; }

// An Id or name the record cannot do without: present but empty is no text either.
HRESULT ReadRequiredText(IXMLDOMNode* node, const wchar_t* name, std::wstring* value) {
    const HRESULT hr = MapAttributeFailure(xml::GetAttributeText(node, name, value));
    // An absent attribute has already failed with its own code, so absence and emptiness reach the
    // caller as different errors.
    if (SUCCEEDED(hr) && value->empty()) return E_ATTRIBUTE_WITHOUT_TEXT;
    return hr;
}

// S_FALSE stands for an absent attribute, so callers must test with SUCCEEDED or FAILED and not
// against S_OK. The value is cleared first, which leaves empty text rather than old text when the
// attribute is absent. Present but empty is no error here.
HRESULT ReadOptionalText(IXMLDOMNode* node, const wchar_t* name, std::wstring* value) {
    value->clear();
    const HRESULT hr = xml::GetAttributeText(node, name, value);
    if (hr == E_ATTRIBUTE_NOT_FOUND) return S_FALSE;
    return MapAttributeFailure(hr);
}

// Any nonzero number counts as true, so 2 sets the flag just as 1 does. Absence gives false with
// S_FALSE. On another failure the value is left untouched, and the callers give up the record.
HRESULT ReadOptionalFlag(IXMLDOMNode* node, const wchar_t* name, bool* value) {
    DWORD number = 0;
    const HRESULT hr = xml::GetAttributeNumber(node, name, &number);
    if (hr == E_ATTRIBUTE_NOT_FOUND) {
        *value = false;
        return S_FALSE;
    }
    if (FAILED(hr)) return MapAttributeFailure(hr);
    *value = number != 0;
    return S_OK;
}

// Visits every node of the path in document order; unavailableCode when the list cannot be had.
template <typename Visit>
HRESULT ForEachNode(IXMLDOMDocument* document, const wchar_t* path, HRESULT unavailableCode, Visit visit) {
    raii::ComPtr<IXMLDOMNodeList> nodes;
    if (FAILED(xml::SelectNodes(document, path, nodes.put()))) return unavailableCode;
    for (;;) {
        // A fresh pointer for each pass, so put() never meets the reference to the node before.
        raii::ComPtr<IXMLDOMNode> node;
        HRESULT hr = xml::NextNode(nodes.get(), node.put());
        if (FAILED(hr)) return hr;
        // S_FALSE marks the end of the list and is a success code, so it needs this test of its
        // own before visit runs. From visit itself only a failure ends the loop.
        if (hr == S_FALSE) return S_OK;
        hr = visit(node.get());
        if (FAILED(hr)) return hr;
    }
}

template <typename T>
HRESULT Iterate(const std::vector<T>& records, const DataFile::Callback<T>& callback, const FailureLog& log,
                const wchar_t* name) {
    // Calling an empty std::function throws std::bad_function_call, so it is refused up front,
    // even when there are no records to visit.
    if (!callback) return E_INVALIDARG;
    // Both sentences must outlive the loop, since IterateRecords takes plain pointers. For
    // IterateWixComponentData the second one reads "Stopping IterateWixComponentData on Error
    // Code."
    const std::wstring continuing = fmt::Format(L"Continuing %ls on Success Code.", name);
    const std::wstring stopping = fmt::Format(L"Stopping %ls on Error Code.", name);
    return config::IterateRecords(records, callback, log, continuing.c_str(), stopping.c_str());
}

}  // namespace

HRESULT DataFile::Initialize(HMODULE module) {
    if (!module) return E_INVALIDARG;
    module_ = module;
    const HRESULT hr = xml_.Initialize();
    if (FAILED(hr)) return hr;
    // Set last because Load goes by this flag alone: on a new object, a failed xml_.Initialize
    // leaves Load refusing with E_DATA_NOT_INITIALIZED.
    initialized_ = true;
    return S_OK;
}

// Drops the records as well, so the getters refuse again until both Initialize and Load have
// succeeded.
void DataFile::Uninitialize() {
    module_ = nullptr;
    Clear();
    xml_.Uninitialize();
    initialized_ = false;
}

// Leaves module_, xml_ and initialized_ alone, which lets Load call it and then read again with
// the same object.
void DataFile::Clear() {
    packages_.clear();
    prerequisites_.clear();
    components_.clear();
    prefixes_.clear();
    groupIds_.clear();
    packageData_ = StandardSetupPackageData{};
    loaded_ = false;
}

HRESULT DataFile::Load(const FailureLog& log) {
    if (!initialized_) return E_DATA_NOT_INITIALIZED;
    // Done before anything can fail: after a failed reload loaded_ stays false, so neither the old
    // records nor the part-filled new lists can be queried.
    Clear();
    try {
        raii::ComPtr<IXMLDOMDocument> document;
        HRESULT hr = xml_.LoadNextToModule(module_, kFileName, document.put());
        if (FAILED(hr)) return hr;
        // Another document would read as a bundle without packages and fail much later for another reason.
        std::wstring root;
        hr = xml::GetRootName(document.get(), &root);
        if (FAILED(hr)) return hr;
        // The comparison is case-sensitive, as XML names are, so a root that differs only in case
        // is refused too.
        if (root != kRootName) return E_DOCUMENT_INVALID;
        // The loaders fill separate members, so none needs another's result. Their order decides
        // which failure is reported when several sections are faulty: packages come first, package
        // data last.
        hr = LoadPackages(document.get());
        if (FAILED(hr)) return hr;
        hr = LoadPrerequisites(document.get());
        if (FAILED(hr)) return hr;
        hr = LoadComponents(document.get());
        if (FAILED(hr)) return hr;
        hr = LoadPrefixes(document.get(), log);
        if (FAILED(hr)) return hr;
        hr = LoadPackageData(document.get());
        if (FAILED(hr)) return hr;
    } catch (const std::bad_alloc&) {
        // Kept below the barrier: a record that cannot be made is reported with this code, which callers know.
        return E_RECORD_ALLOCATION;
    }
    loaded_ = true;
    return S_OK;
}

HRESULT DataFile::LoadPackages(IXMLDOMDocument* document) {
    return ForEachNode(document, L"/BootstrapperApplicationData/WixPackageProperties", E_PACKAGE_NODES_UNAVAILABLE,
                       [&](IXMLDOMNode* node) {
                           WixComponentData record;
                           // One node without a usable Package fails the whole load; there is no
                           // tolerance flag here as there is for prefixes.
                           const HRESULT hr = ReadRequiredText(node, L"Package", &record.packageId);
                           if (FAILED(hr)) return hr;
                           // Duplicates are kept: two nodes with the same Package give two
                           // records.
                           packages_.push_back(std::move(record));
                           return S_OK;
                       });
}

HRESULT DataFile::LoadPrerequisites(IXMLDOMDocument* document) {
    return ForEachNode(document, L"/BootstrapperApplicationData/MbaPrerequisiteSupportPackage",
                       E_COMPONENT_NODES_UNAVAILABLE, [&](IXMLDOMNode* node) {
                           std::wstring id;
                           const HRESULT hr = ReadRequiredText(node, L"PackageId", &id);
                           if (FAILED(hr)) return hr;
                           prerequisites_.push_back(std::move(id));
                           return S_OK;
                       });
}

HRESULT DataFile::LoadComponents(IXMLDOMDocument* document) {
    HRESULT hr =
        ForEachNode(document, L"/BootstrapperApplicationData/StandardComponentData", E_COMPONENT_NODES_UNAVAILABLE,
                    [&](IXMLDOMNode* node) {
                        StandardComponentData r;
                        std::wstring languages;
                        HRESULT step = ReadRequiredText(node, L"ComponentId", &r.componentId_);
                        // step carries the first failure down the chain: once it is an error, the
                        // remaining reads are skipped. S_FALSE from an absent optional attribute
                        // counts as success, so the chain goes on.
                        if (SUCCEEDED(step))
                            step = ReadOptionalText(node, L"RepairOnInstallCondition", &r.repairOnInstallCondition_);
                        if (SUCCEEDED(step))
                            step = ReadOptionalFlag(node, L"IgnoreLocalNotFound", &r.ignoreLocalNotFound_);
                        if (SUCCEEDED(step)) step = ReadOptionalFlag(node, L"Shared", &r.shared_);
                        if (SUCCEEDED(step)) step = ReadOptionalText(node, L"RunCondition", &r.runCondition_);
                        if (SUCCEEDED(step)) step = ReadOptionalText(node, L"ComponentGroupId", &r.componentGroupId_);
                        if (SUCCEEDED(step)) step = ReadOptionalText(node, L"SetupLanguages", &languages);
                        if (SUCCEEDED(step))
                            step = ReadOptionalFlag(node, L"SetupLanguageExclusive", &r.setupLanguageExclusive_);
                        if (SUCCEEDED(step)) step = ReadOptionalFlag(node, L"BlockUpdate", &r.blockUpdate_);
                        if (SUCCEEDED(step)) step = ReadOptionalText(node, L"LanguageCode", &r.languageCode_);
                        if (FAILED(step)) return step;
                        r.setupLanguages_ = config::SplitLanguageList(languages);
                        // Copied before r is moved from below. A component without a group adds
                        // nothing, so no empty Id enters the list.
                        if (!r.componentGroupId_.empty()) groupIds_.push_back(r.componentGroupId_);
                        components_.push_back(std::move(r));
                        return S_OK;
                    });
    if (FAILED(hr)) return hr;
    // std::unique drops only neighbouring equals, so the sort has to come first: b, a, b becomes
    // a, b, b and ends as a, b.
    std::sort(groupIds_.begin(), groupIds_.end());
    groupIds_.erase(std::unique(groupIds_.begin(), groupIds_.end()), groupIds_.end());
    return S_OK;
}

HRESULT DataFile::LoadPrefixes(IXMLDOMDocument* document, const FailureLog& log) {
    return ForEachNode(document, L"/BootstrapperApplicationData/RemoveStringBurnVariablePrefix",
                       E_PREFIX_NODES_UNAVAILABLE, [&](IXMLDOMNode* node) {
                           ModifyStringBurnVariableData r;
                           // Read first because it decides how later failures of this node are
                           // treated. When the flag itself cannot be read there is nothing to go
                           // by, and the load fails.
                           HRESULT hr = ReadOptionalFlag(node, L"ContinueOnError", &r.continueOnError);
                           if (FAILED(hr)) return log.Failed(hr, L"Failed to get %ls attribute.", L"ContinueOnError");

                           hr = ReadRequiredText(node, L"Variable", &r.variable);
                           if (FAILED(hr)) {
                               log.Failed(hr, L"Failed to get %ls attribute.", L"Variable");
                           } else {
                               hr = ReadRequiredText(node, L"PrefixContents", &r.prefixContents);
                               if (FAILED(hr)) log.Failed(hr, L"Failed to get %ls attribute.", L"PrefixContents");
                           }
                           // Reached only with both required values in hand. A failure here gets
                           // no attribute line of its own but goes through the same tolerance test
                           // below.
                           if (SUCCEEDED(hr)) hr = ReadOptionalText(node, L"ResultVariable", &r.resultVariable);
                           if (FAILED(hr)) {
                               // A node with ContinueOnError="1" and no Variable is logged twice
                               // and skipped, and the next node is read. With the flag absent or
                               // 0, the same node ends the load.
                               if (!r.continueOnError) return hr;
                               log.Tolerated(hr, L"Continuing with setup based on ContinueOnError value.");
                               return S_OK;  // this node is skipped
                           }
                           prefixes_.push_back(std::move(r));
                           return S_OK;
                       });
}

HRESULT DataFile::LoadPackageData(IXMLDOMDocument* document) {
    raii::ComPtr<IXMLDOMNode> node;
    HRESULT hr = xml::SelectSingleNode(document, L"/BootstrapperApplicationData/StandardSetupPackageData", node.put());
    if (FAILED(hr)) return hr;
    // S_FALSE passes the FAILED test above, so without this line the reads below would run without
    // a node.
    if (hr == S_FALSE) return S_OK;  // no node: both strings stay empty
    hr = ReadOptionalText(node.get(), L"RequiredOSCondition", &packageData_.requiredOSCondition);
    if (FAILED(hr)) return hr;
    hr = ReadOptionalText(node.get(), L"UpgradeControlMSIComponentId", &packageData_.upgradeControlMSIComponentId);
    // Turns the S_FALSE of an absent attribute into plain S_OK, since a missing Id is a normal
    // case.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT DataFile::IterateWixComponentData(const Callback<WixComponentData>& callback, const FailureLog& log) const {
    // Tested ahead of the callback, so before a load even an empty callback gets the not-loaded
    // code.
    if (!loaded_) return E_DATA_WIX_COMPONENTS_NOT_LOADED;
    return Iterate(packages_, callback, log, L"IterateWixComponentData");
}

HRESULT DataFile::IteratePrereqComponentIds(const Callback<std::wstring>& callback, const FailureLog& log) const {
    if (!loaded_) return E_DATA_PREREQUISITES_NOT_LOADED;
    return Iterate(prerequisites_, callback, log, L"IteratePrereqComponentIds");
}

HRESULT DataFile::IterateStandardComponentData(const Callback<StandardComponentData>& callback,
                                               const FailureLog& log) const {
    if (!loaded_) return E_DATA_COMPONENTS_NOT_LOADED;
    return Iterate(components_, callback, log, L"IterateStandardComponentData");
}

HRESULT DataFile::IterateRemoveStrBurnVarPrefix(const Callback<ModifyStringBurnVariableData>& callback,
                                                const FailureLog& log) const {
    if (!loaded_) return E_DATA_PREFIXES_NOT_LOADED;
    return Iterate(prefixes_, callback, log, L"IterateRemoveStrBurnVarPrefix");
}

HRESULT DataFile::GetPackageIds(std::vector<std::wstring>* ids) const {
    if (!ids) return E_INVALIDARG;
    if (!loaded_) return E_DATA_PACKAGE_IDS_NOT_LOADED;
    // Cleared only after both checks, so a refused call leaves the caller's list as it was. A
    // document without packages gives an empty list and S_OK.
    ids->clear();
    for (const auto& package : packages_) ids->push_back(package.packageId);
    return S_OK;
}

HRESULT DataFile::GetComponentGroupIds(std::vector<std::wstring>* ids) const {
    if (!ids) return E_INVALIDARG;
    if (!loaded_) return E_DATA_GROUP_IDS_NOT_LOADED;
    *ids = groupIds_;
    return S_OK;
}

// Empty text with S_OK covers an absent node, an absent attribute and an empty attribute alike;
// the caller cannot tell them apart.
HRESULT DataFile::GetRequiredOSCondition(std::wstring* condition) const {
    if (!condition) return E_INVALIDARG;
    if (!loaded_) return E_DATA_REQUIRED_OS_NOT_LOADED;
    *condition = packageData_.requiredOSCondition;
    return S_OK;
}

HRESULT DataFile::GetUpgradeControlMSIComponentId(std::wstring* id) const {
    if (!id) return E_INVALIDARG;
    if (!loaded_) return E_DATA_UPGRADE_CONTROL_NOT_LOADED;
    *id = packageData_.upgradeControlMSIComponentId;
    return S_OK;
}
