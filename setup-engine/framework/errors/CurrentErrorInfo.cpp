#include "errors/CurrentErrorInfo.h"

#include <new>

namespace {
CurrentErrorInfo* g_instance = nullptr;  // remembered after the first Instance(); cleared by the teardown
}

CurrentErrorInfo* CurrentErrorInfo::Instance() noexcept {
    if (g_instance) return g_instance;
    SingletonRegistry* registry = SingletonRegistry::Library();
    if (!registry) return nullptr;
    g_instance = static_cast<CurrentErrorInfo*>(registry->GetOrCreate(&CurrentErrorInfo::Factory));
    return g_instance;
}

void CurrentErrorInfo::Factory(CRegisteredSingleton** slot, bool destroy) {
    if (!slot) return;
    if (!destroy) {
        *slot = new (std::nothrow) CurrentErrorInfo();
        return;
    }
    if (*slot == g_instance) g_instance = nullptr;
    delete static_cast<CurrentErrorInfo*>(*slot);
    *slot = nullptr;
}

HRESULT CurrentErrorInfo::SetError(IStandardError* error) noexcept {
    if (!error) return E_INVALIDARG;
    error_ = raii::ComPtr<IStandardError>(error);
    return S_OK;
}

HRESULT CurrentErrorInfo::GetError(IStandardError** error) noexcept {
    if (!error) return E_INVALIDARG;
    *error = raii::ComPtr<IStandardError>(error_).Detach();  // a reference of the caller's own
    return S_OK;
}
