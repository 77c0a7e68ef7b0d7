/*
 * Supplies UIBase with an initialized UIManager that has the shared-uninstall and layout help
 * switched on.
 */
#include "entry/PrereqUI.h"

#include "manager/UIManager.h"

HRESULT PrereqUI::CreateUIManager(const wchar_t* productName, IUIMTALogging* logging, const wchar_t* folder,
                                  raii::ComPtr<IUIManager>* manager) {
    if (!manager) return E_INVALIDARG;
    // Cleared before anything can fail, so an error below leaves the caller with null and not an
    // old manager.
    manager->reset();
    auto created = MakeComObject<UIManager>();
    if (!created) return E_OUTOFMEMORY;
    const HRESULT hr = created->Initialize(productName, logging, folder);
    if (FAILED(hr)) return FailureLog{logging}.Failed(hr, L"Failed to initialize UI Manager");
    created->SetSharedUninstallHelp(true);
    created->SetLayoutHelp(true);
    *manager = raii::ComPtr<IUIManager>(created.get());
    return S_OK;
}
