// Gantrel's entry point: keeps the library's own module handle for AppInfo.
#include <windows.h>

#include "process/ModuleHandle.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            SetModuleHandleValue(module);
            break;
        case DLL_PROCESS_DETACH:
            SetModuleHandleValue(nullptr);
            break;
        default:
            break;
    }
    return TRUE;
}
