#include "process/SingleInstanceGuard.h"

#include <utility>

#include "SetupErrors.h"

HRESULT SingleInstanceGuard::Claim(HRESULT asked, bool startedFromSetupApp, const FailureLog& log) {
    if (FAILED(asked))
        return log.Failed(asked, L"Failed to retrieve if setup is started from setup app from config manager");
    if (startedFromSetupApp) return S_OK;  // a bundle started by another setup runs alongside it

    raii::UniqueHandle mutex{::CreateMutexW(nullptr, FALSE, kMutexName)};
    const DWORD error = ::GetLastError();
    if (!mutex) {
        // Reported, not passed off as a claim: nothing guards this run.
        const HRESULT hr = HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_INVALID_HANDLE);
        return log.Failed(hr, L"Failed to create the single instance mutex");
    }
    if (error == ERROR_ALREADY_EXISTS) {
        log.Info(L"FirstInstance - Already running.");
        return setup_errors::E_OTHER_SETUP_RUNNING;  // the new handle closes; a claim this guard holds stays
    }
    mutex_ = std::move(mutex);
    return S_OK;
}
