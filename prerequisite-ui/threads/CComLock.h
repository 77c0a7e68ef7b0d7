#pragma once
// A lock over one unnamed mutex. Waiting goes through CoWaitForMultipleHandles, so a thread of a single-threaded
// apartment keeps serving its calls while it waits; the thread that holds the lock may take it again.
#include <windows.h>

#include "common/Raii.h"

class CComLock {
public:
    CComLock() noexcept : mutex_(::CreateMutexW(nullptr, FALSE, nullptr)) {}
    CComLock(const CComLock&) = delete;
    CComLock& operator=(const CComLock&) = delete;

    bool IsValid() const noexcept { return static_cast<bool>(mutex_); }

    class StackLock {
    public:
        explicit StackLock(CComLock& lock) noexcept;
        ~StackLock();
        StackLock(const StackLock&) = delete;
        StackLock& operator=(const StackLock&) = delete;

    private:
        CComLock& lock_;
        bool held_ = false;
    };

private:
    raii::UniqueHandle mutex_;
};
