// Primwick's entry point: keeps the library's own module handle, and lets go of an application still held when
// the library is unloaded. At process exit nothing is released: the engine it would talk to is going too.
#include <windows.h>

#include "process/ModuleHandle.h"
#include "entry/PrimwickApplication.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            SetModuleHandleValue(module);
            break;
        case DLL_PROCESS_DETACH:
            if (!reserved) ReleasePrimwickApplication();
            SetModuleHandleValue(nullptr);
            break;
        default:
            break;
    }
    return TRUE;
}
