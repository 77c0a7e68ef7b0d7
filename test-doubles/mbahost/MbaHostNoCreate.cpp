// A managed host without BootstrapperApplicationCreate: Gantrel must find the library and then give up on it.
#include <windows.h>

extern "C" void WINAPI BootstrapperApplicationDestroy() {}
