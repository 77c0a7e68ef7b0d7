// Function-local statics are initialised under a lock of our own. The standard library's guard takes the threads
// library's once-lock, and that library then keeps a record (a duplicate of the thread's handle and an event) of a
// thread that it did not start; the record is freed when the thread ends while the module is still loaded, never
// when the module unloads. The bundle engine's thread loads and unloads our libraries again and again and outlives
// every load, so each load lost two handles. A slim reader/writer lock and a condition variable need neither set-up
// nor clean-up, and they leave nothing behind when the module goes.
//
// The guard protocol is the compiler's: its first byte says "initialised" (the compiler reads it before calling
// here), the second that another thread is initialising it now.
#include <windows.h>

#include <cxxabi.h>

namespace {

SRWLOCK guardLock = SRWLOCK_INIT;
CONDITION_VARIABLE guardDone = CONDITION_VARIABLE_INIT;

unsigned char* Initialised(__cxxabiv1::__guard* guard) { return reinterpret_cast<unsigned char*>(guard); }
unsigned char* Pending(__cxxabiv1::__guard* guard) { return reinterpret_cast<unsigned char*>(guard) + 1; }

// Ends an initialisation, done or abandoned, and wakes whoever waits for one.
void Finish(__cxxabiv1::__guard* guard, bool done) noexcept {
    ::AcquireSRWLockExclusive(&guardLock);
    *Pending(guard) = 0;
    if (done) __atomic_store_n(Initialised(guard), 1, __ATOMIC_RELEASE);
    ::ReleaseSRWLockExclusive(&guardLock);
    ::WakeAllConditionVariable(&guardDone);
}

}  // namespace

namespace __cxxabiv1 {

// 1: the caller initialises the static and then calls __cxa_guard_release (or __cxa_guard_abort when its
// initialiser throws); 0: it is initialised already. A thread that finds another one initialising it waits.
extern "C" int __cxa_guard_acquire(__guard* guard) {
    if (__atomic_load_n(Initialised(guard), __ATOMIC_ACQUIRE)) return 0;
    ::AcquireSRWLockExclusive(&guardLock);
    for (;;) {
        if (__atomic_load_n(Initialised(guard), __ATOMIC_RELAXED)) {
            ::ReleaseSRWLockExclusive(&guardLock);
            return 0;
        }
        if (!*Pending(guard)) {
            *Pending(guard) = 1;
            ::ReleaseSRWLockExclusive(&guardLock);
            return 1;
        }
        ::SleepConditionVariableSRW(&guardDone, &guardLock, INFINITE, 0);
    }
}

extern "C" void __cxa_guard_release(__guard* guard) noexcept { Finish(guard, true); }

extern "C" void __cxa_guard_abort(__guard* guard) noexcept { Finish(guard, false); }

}  // namespace __cxxabiv1
