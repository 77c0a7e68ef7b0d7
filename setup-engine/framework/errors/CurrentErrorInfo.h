#pragma once
// The holder of the library's current user-facing error. One per library, kept by the singleton registry.
// Nothing clears it: a stored error stays current until a newer one replaces it or the library unloads.
#include <memory>

#include "IStandardError.h"
#include "common/Raii.h"
#include "errors/SingletonRegistry.h"

class CurrentErrorInfo final : public CRegisteredSingleton {
public:
    // The library's holder, created on first use; null once the registry has shut down.
    static CurrentErrorInfo* Instance() noexcept;

    // Makes error current (one reference taken, the previous one dropped). Null: E_INVALIDARG, no change.
    HRESULT SetError(IStandardError* error) noexcept;
    // The current error with a reference for the caller, or null: S_OK. A null out-pointer: E_INVALIDARG.
    HRESULT GetError(IStandardError** error) noexcept;

private:
    CurrentErrorInfo() noexcept = default;
    ~CurrentErrorInfo() override;
    static std::unique_ptr<CRegisteredSingleton> Create() noexcept;

    raii::ComPtr<IStandardError> error_;
};
