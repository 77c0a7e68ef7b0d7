// Double of Panelkit.dll: a resource library, its dialog templates in Panelkit.rc.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
