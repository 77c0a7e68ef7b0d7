#pragma once
// BootstrapperApplicationData.xml, read once per run from the folder of the library that runs the engine, kept
// as records in document order. COM must be initialized on the calling thread.
#include <windows.h>
#include <functional>
#include <msxml2.h>
#include <string>
#include <vector>
#include "common/FailureLog.h"
#include "config/DataRecords.h"
#include "xml/XmlSupport.h"

class DataFile {
public:
    // 0 goes on, above 0 is logged and goes on, below 0 stops the iteration and is returned.
    template <typename T>
    using Callback = std::function<HRESULT(const T& record)>;

    static constexpr wchar_t kFileName[] = L"BootstrapperApplicationData.xml";

    DataFile() = default;
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    HRESULT Initialize(HMODULE module);
    HRESULT Load(const FailureLog& log);
    void Uninitialize();

    HRESULT IterateWixComponentData(const Callback<WixComponentData>& callback, const FailureLog& log) const;
    HRESULT IteratePrereqComponentIds(const Callback<std::wstring>& callback, const FailureLog& log) const;
    HRESULT IterateStandardComponentData(const Callback<StandardComponentData>& callback, const FailureLog& log) const;
    HRESULT IterateRemoveStrBurnVarPrefix(const Callback<ModifyStringBurnVariableData>& callback,
                                          const FailureLog& log) const;
    HRESULT GetPackageIds(std::vector<std::wstring>* ids) const;
    HRESULT GetComponentGroupIds(std::vector<std::wstring>* ids) const;
    HRESULT GetRequiredOSCondition(std::wstring* condition) const;
    HRESULT GetUpgradeControlMSIComponentId(std::wstring* id) const;

private:
    void Clear();
    HRESULT LoadPackages(IXMLDOMDocument* document);
    HRESULT LoadPrerequisites(IXMLDOMDocument* document);
    HRESULT LoadComponents(IXMLDOMDocument* document);
    HRESULT LoadPrefixes(IXMLDOMDocument* document, const FailureLog& log);
    HRESULT LoadPackageData(IXMLDOMDocument* document);

    HMODULE module_ = nullptr;
    xml::XmlSupport xml_;
    std::vector<WixComponentData> packages_;
    std::vector<std::wstring> prerequisites_;
    std::vector<StandardComponentData> components_;
    std::vector<ModifyStringBurnVariableData> prefixes_;
    std::vector<std::wstring> groupIds_;  // sorted by code unit, unique
    StandardSetupPackageData packageData_;
    bool loaded_ = false;
    bool initialized_ = false;
};
