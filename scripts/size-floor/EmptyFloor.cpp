// Nothing but the entry point: the size of the runtime that a static C++ DLL cannot shed.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
