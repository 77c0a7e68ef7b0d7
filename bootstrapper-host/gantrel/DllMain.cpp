// Gantrel's entry point: keeps the library's own module handle for AppInfo.
#include <windows.h>

#include "process/ModuleHandle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    KeepModuleHandle(module, reason);
    return TRUE;
}
