// Placeholder entry points until the setup application lands.
#include <windows.h>

extern "C" HRESULT WINAPI CreateLoggingImpl(void*, void**) { return E_NOTIMPL; }
extern "C" HRESULT WINAPI CreateSetupAppImpl(void*, const void*, void*, void*, void**) { return E_NOTIMPL; }
