#include "threads/CComLock.h"

#include <objbase.h>

CComLock::StackLock::StackLock(CComLock& lock) noexcept : lock_(lock) {
    HANDLE mutex = lock_.mutex_.get();
    if (!mutex) return;
    DWORD index = 0;
    HRESULT hr = ::CoWaitForMultipleHandles(0, INFINITE, 1, &mutex, &index);
    if (FAILED(hr)) {
        // A thread that has not joined any apartment (the user-interface thread) may be refused here; a plain
        // wait gives it the same lock.
        const DWORD wait = ::WaitForSingleObject(mutex, INFINITE);
        hr = (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) ? S_OK : E_FAIL;
    }
    held_ = SUCCEEDED(hr);
}

CComLock::StackLock::~StackLock() {
    if (held_) ::ReleaseMutex(lock_.mutex_.get());
}
