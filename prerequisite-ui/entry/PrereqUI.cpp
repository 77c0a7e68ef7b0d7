#include "entry/PrereqUI.h"

#include "manager/UIManager.h"

HRESULT PrereqUI::CreateUIManager(const wchar_t* productName, IUIMTALogging* logging, const wchar_t* folder,
                                  IUIManager** manager) {
    if (!manager) return E_INVALIDARG;
    auto created = MakeComObject<UIManager>();
    if (!created) return E_OUTOFMEMORY;
    const HRESULT hr = created->Initialize(productName, logging, folder);
    if (FAILED(hr)) return FailureLog{logging}.Failed(hr, L"Failed to initialize UI Manager");
    created->SetSharedUninstallHelp(true);
    created->SetLayoutHelp(true);
    *manager = created.Detach();
    return S_OK;
}
