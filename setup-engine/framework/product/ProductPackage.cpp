/*
 * Passes on the component manager's already-installed answer for one package id; its failure is
 * logged here before the code is returned, while bad arguments come back unlogged.
 */
#include "product/ProductPackage.h"

#include "common/Raii.h"

HRESULT IsProductPackageInstalled(LPCWSTR productPackageId, IStandardComponentManagerAccess* components,
                                  const FailureLog& log, bool* installed) {
    if (!productPackageId || !components || !installed) return E_INVALIDARG;
    const raii::ComPtr<IStandardComponentManagerAccess> hold{components};
    const HRESULT hr = components->GetComponentAlreadyInstalled(productPackageId, installed);
    if (FAILED(hr)) return log.Failed(hr, L"Failed to determine if NARV is already installed.");
    return hr;
}
