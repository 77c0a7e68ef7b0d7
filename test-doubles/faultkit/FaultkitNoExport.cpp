// A Faultkit.dll without GetErrorDescription: the user interface must find the library and give up on the export.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
