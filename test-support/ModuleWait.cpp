#include "ModuleWait.h"

namespace test_support {

bool WaitUntilUnloaded(const std::wstring& module, DWORD timeoutMs) {
    // Nothing signals an unload: the loader is asked again until the time is up.
    const ULONGLONG start = ::GetTickCount64();
    while (::GetModuleHandleW(module.c_str())) {
        if (::GetTickCount64() - start > timeoutMs) return false;
        ::Sleep(20);
    }
    return true;
}

}  // namespace test_support
