#pragma once
// The single-instance claim of a setup: an open handle to the named mutex "InstallationBootstrapperSingleInstance"
// is the claim (the mutex is never waited on). A setup started by another setup does not claim it.
#include "common/FailureLog.h"
#include "common/Raii.h"

class SingleInstanceGuard {
public:
    static constexpr wchar_t kMutexName[] = L"InstallationBootstrapperSingleInstance";

    // Claims the mutex unless the configuration manager says the setup was started from a setup application.
    // S_OK: claimed, or not needed. E_OTHER_SETUP_RUNNING: a setup holds it already (this process too, this guard included;
    // a claim this guard holds stays). E_INVALIDARG: no configuration manager. The configuration manager's
    // failure, logged. Any other failure: the mutex could not be made (logged); nothing is held.
    // ConfigManager: anything with IsStartedFromSetupApp(flag*) returning an HRESULT.
    template <typename ConfigManager>
    HRESULT FirstInstance(ConfigManager* config, const FailureLog& log);

    // Forgets the handle without closing it.
    void Reset() noexcept { mutex_.release(); }
    // Closes the handle if there is one: the claim ends.
    void Close() noexcept { mutex_.reset(); }
    HANDLE Handle() const noexcept { return mutex_.get(); }

private:
    HRESULT Claim(HRESULT asked, bool startedFromSetupApp, const FailureLog& log);

    raii::UniqueHandle mutex_;
};

namespace single_instance_detail {
template <typename Method>
struct FlagOf;
template <typename C, typename T>
struct FlagOf<HRESULT (C::*)(T*)> {
    using Type = T;
};
#if defined(__i386__)
template <typename C, typename T>
struct FlagOf<HRESULT (__stdcall C::*)(T*)> {
    using Type = T;
};
#endif
}  // namespace single_instance_detail

template <typename ConfigManager>
HRESULT SingleInstanceGuard::FirstInstance(ConfigManager* config, const FailureLog& log) {
    if (!config) return E_INVALIDARG;
    using Flag = typename single_instance_detail::FlagOf<decltype(&ConfigManager::IsStartedFromSetupApp)>::Type;
    Flag started{};
    const HRESULT asked = config->IsStartedFromSetupApp(&started);
    return Claim(asked, started != Flag{}, log);
}
