// Each thread's exception record (the exceptions it has caught and not yet finished with, and how many are in flight)
// is kept in a Win32 thread-local slot of our own. The standard library keeps it in emulated thread-local storage,
// which goes through the threads library: the first exception a thread catches in a module gives that thread a record
// in the module's threads library (a duplicate of its handle, an event and more) that is freed only if the thread
// ends while the module is still loaded. The bundle engine's thread outlives every load of our libraries, so each load
// in which it caught an exception lost four handles. Here a thread's record is freed when the thread ends, and the
// module's unload frees those of the threads still running and the slot itself.
#include <windows.h>

#include <cstdlib>

namespace {

// The standard library's layout of a thread's record.
struct ExceptionGlobals {
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

struct Record {
    ExceptionGlobals globals;  // first: it is what the standard library is handed
    Record* previous;
    Record* next;
};

INIT_ONCE slotReady = INIT_ONCE_STATIC_INIT;
DWORD slot = TLS_OUT_OF_INDEXES;
SRWLOCK recordsLock = SRWLOCK_INIT;
Record* records = nullptr;  // every thread's, so that the unload can free those of threads still running
bool unloaded = false;
// What a thread gets once the module has let its slot go (static destructors run after that); one thread runs then.
ExceptionGlobals afterUnload;

BOOL CALLBACK AllocateSlot(PINIT_ONCE, PVOID, PVOID*) {
    slot = ::TlsAlloc();
    return slot != TLS_OUT_OF_INDEXES;
}

void Unlink(Record* record) {
    if (record->previous) record->previous->next = record->next;
    if (record->next) record->next->previous = record->previous;
    if (records == record) records = record->next;
}

void FreeThisThreadsRecord() {
    if (slot == TLS_OUT_OF_INDEXES) return;
    auto* record = static_cast<Record*>(::TlsGetValue(slot));
    if (!record) return;
    ::TlsSetValue(slot, nullptr);
    ::AcquireSRWLockExclusive(&recordsLock);
    Unlink(record);
    ::ReleaseSRWLockExclusive(&recordsLock);
    ::HeapFree(::GetProcessHeap(), 0, record);
}

void FreeEveryRecord() {
    ::AcquireSRWLockExclusive(&recordsLock);
    while (records) {
        Record* record = records;
        Unlink(record);
        ::HeapFree(::GetProcessHeap(), 0, record);
    }
    unloaded = true;
    ::ReleaseSRWLockExclusive(&recordsLock);
    if (slot != TLS_OUT_OF_INDEXES) ::TlsFree(slot);
    slot = TLS_OUT_OF_INDEXES;
}

void NTAPI OnThreadOrModuleEnd(PVOID, DWORD reason, PVOID reserved) {
    if (reason == DLL_THREAD_DETACH) FreeThisThreadsRecord();
    // At the process's end the memory goes with it; a library's unload must give back what it took.
    if (reason == DLL_PROCESS_DETACH && !reserved) FreeEveryRecord();
}

}  // namespace

// The loader calls the image's thread-local callbacks as each thread ends and as the image unloads.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK exceptionRecordsCallback =
    OnThreadOrModuleEnd;

namespace __cxxabiv1 {

extern "C" ExceptionGlobals* __cxa_get_globals_fast() noexcept {
    if (unloaded) return &afterUnload;
    if (!::InitOnceExecuteOnce(&slotReady, AllocateSlot, nullptr, nullptr)) std::abort();
    if (auto* record = static_cast<Record*>(::TlsGetValue(slot))) return &record->globals;
    auto* record = static_cast<Record*>(::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Record)));
    if (!record) std::abort();  // as the standard library does when it cannot make a thread's record
    ::TlsSetValue(slot, record);
    ::AcquireSRWLockExclusive(&recordsLock);
    record->next = records;
    if (records) records->previous = record;
    records = record;
    ::ReleaseSRWLockExclusive(&recordsLock);
    return &record->globals;
}

extern "C" ExceptionGlobals* __cxa_get_globals() noexcept { return __cxa_get_globals_fast(); }

}  // namespace __cxxabiv1
