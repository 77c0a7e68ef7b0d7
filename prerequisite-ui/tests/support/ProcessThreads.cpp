/*
 * Finds threads by comparing sets of ids: a test takes one set before its work, and the later call
 * returns the ids that are new since then.
 */
#include "ProcessThreads.h"

#include <tlhelp32.h>

#include "common/Raii.h"

namespace prereq_test {

std::set<DWORD> ThreadsOfThisProcess() {
    std::set<DWORD> threads;
    const raii::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));  // invalid on failure
    if (!snapshot) return threads;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry)) {
        // The snapshot holds the threads of the whole system, so the owner's id picks out this
        // process's.
        if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) threads.insert(entry.th32ThreadID);
    }
    return threads;
}

std::set<DWORD> ThreadsStartedSince(const std::set<DWORD>& before) {
    std::set<DWORD> started;
    for (const DWORD id : ThreadsOfThisProcess())
        if (!before.count(id)) started.insert(id);
    return started;
}

}  // namespace prereq_test
