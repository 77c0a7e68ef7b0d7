// A Verbisk.dll without GetVerbiskInterface: the loader must find the library and then give up on the export.
#include <windows.h>

extern "C" const wchar_t* VerbiskDoubleLog() { return L"no export"; }
