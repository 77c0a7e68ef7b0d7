#pragma once
// The threads of this process, for tests that check that a library left none of its own running.
#include <windows.h>

#include <set>

namespace prereq_test {

// The ids of this process's threads now.
std::set<DWORD> ThreadsOfThisProcess();
// The threads of this process now that were not among `before`.
std::set<DWORD> ThreadsStartedSince(const std::set<DWORD>& before);

}  // namespace prereq_test
