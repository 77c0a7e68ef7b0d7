#include "entry/PrimwickApplication.h"

#include "app/StandardSetupApp.h"
#include "common/Raii.h"

namespace {
// A plain pointer, not a counted one with a destructor: its release must happen in the entry point, not in the
// runtime's exit-time list.
StandardSetupApp* g_application = nullptr;
}  // namespace

void SetPrimwickApplication(StandardSetupApp* application) {
    if (application) application->AddRef();
    const auto previous = raii::ComPtr<StandardSetupApp>::Attach(g_application);
    g_application = application;
}

void ReleasePrimwickApplication() {
    const auto application = raii::ComPtr<StandardSetupApp>::Attach(g_application);
    g_application = nullptr;
    if (application) application->Uninitialize();
}
