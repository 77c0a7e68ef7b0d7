// The DLLs' entry point: the C runtime's own, and then, when the library is unloaded, the standard library's
// emergency exception pool given back. The pool (about 72 KB) is taken from the C runtime's heap by a static
// constructor as the library loads, and nothing else frees it: the bundle engine loads our libraries again on every
// reload, and each load kept one. At the process's end the memory goes with the process.
//
// __freeres leaves the pool unusable (its free list still points into the freed block), so it comes last: after the
// C runtime's detach, whose static destructors may still throw and catch. Nothing of the library runs after it: a
// thread of our own holds a reference on the library until it ends, so no such thread runs while it unloads, and
// the thread-local callbacks of runtime/ throw nothing.
#include <windows.h>

extern "C" BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

namespace __gnu_cxx {

// Weak: a library that never throws links no pool, and then there is nothing to give back (the address is null).
void __freeres() noexcept __attribute__((weak));

}  // namespace __gnu_cxx

extern "C" BOOL WINAPI LibraryEntry(HANDLE module, DWORD reason, LPVOID reserved) {
    const BOOL result = DllMainCRTStartup(module, reason, reserved);
    // A null `reserved` is an unload (FreeLibrary, or a load whose start-up failed), not the process's end.
    if (reason == DLL_PROCESS_DETACH && !reserved && __gnu_cxx::__freeres) __gnu_cxx::__freeres();
    return result;
}
