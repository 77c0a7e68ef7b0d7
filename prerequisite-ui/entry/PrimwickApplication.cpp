#include "entry/PrimwickApplication.h"

#include "IStandardLogging.h"
#include "app/StandardSetupApp.h"
#include "common/Barrier.h"
#include "common/Raii.h"

namespace {
// Plain pointers, not counted ones with destructors: their release must happen in the entry point, not in the
// runtime's exit-time list.
StandardSetupApp* g_application = nullptr;
IStandardLogging* g_logging = nullptr;
}  // namespace

void SetPrimwickApplication(StandardSetupApp* application, IStandardLogging* logging) {
    if (application) application->AddRef();
    if (logging) logging->AddRef();
    const auto previous = raii::ComPtr<StandardSetupApp>::Attach(g_application);
    const auto previousLogging = raii::ComPtr<IStandardLogging>::Attach(g_logging);
    g_application = application;
    g_logging = logging;
}

void ReleasePrimwickApplication() noexcept {
    const auto logging = raii::ComPtr<IStandardLogging>::Attach(g_logging);
    g_logging = nullptr;
    Barrier(FailureLog{logging.get()}, L"releasing the application", [] {
        const auto application = raii::ComPtr<StandardSetupApp>::Attach(g_application);
        g_application = nullptr;
        if (application) application->Uninitialize();
        return S_OK;
    });
}
