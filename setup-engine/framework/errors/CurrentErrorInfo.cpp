/*
 * Caches a plain pointer to one object kept by the registry, which holds a counted reference to
 * the latest error; the pointer is filled on first use and emptied by that object's destructor.
 */
#include "errors/CurrentErrorInfo.h"

#include <new>

namespace {
CurrentErrorInfo* g_instance = nullptr;  // remembered after the first Instance(); cleared by the teardown
}

CurrentErrorInfo* CurrentErrorInfo::Instance() noexcept {
    if (g_instance) return g_instance;
    SingletonRegistry* registry = SingletonRegistry::Library();
    if (!registry) return nullptr;
    // A null result leaves the cache empty, so the next call asks the registry again.
    g_instance = static_cast<CurrentErrorInfo*>(registry->GetOrCreate(&CurrentErrorInfo::Create));
    return g_instance;
}

std::unique_ptr<CRegisteredSingleton> CurrentErrorInfo::Create() noexcept {
    return std::unique_ptr<CRegisteredSingleton>(new (std::nothrow) CurrentErrorInfo());
}

CurrentErrorInfo::~CurrentErrorInfo() {
    // An instance other than the cached one leaves the pointer alone.
    if (g_instance == this) g_instance = nullptr;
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
