#pragma once
// What loading and unloading a library many times leaves in the process: its open handles and its private memory.
// Handles are counted by asking for each handle value in turn: this Wine's GetProcessHandleCount always answers 0.
// Private memory is the committed private pages of the address space, what Windows counts as a process's private
// bytes: this Wine's GetProcessMemoryInfo leaves PrivateUsage at 0, and its PagefileUsage moves only with the pages
// written, one page of a 72 KB block that is never touched again.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// How many handles the process has open now.
size_t OpenHandleCount();

// The bytes of private memory the process has committed now.
size_t PrivateBytes();

// Growth of private memory that a test takes for noise: three times what the heap commits at once (64 KB), and far
// below the 3 MB that a thread holds.
inline constexpr long long kPrivateMemoryNoise = 192 * 1024;

// What turns through a set of roads did to the open handles and the private memory.
struct LoadCycleGrowth {
    // The least growth of any road from the second turn to the last: a leak of one handle per load on any road
    // shows on every road as one per turn, while what comes and goes at one moment (a thread that is just ending)
    // cannot count as growth. The first turn warms up what stays for the process's life.
    size_t handles = 0;
    // The least private memory after any cycle of the late turns less the least after any of the early ones (the
    // first turn left out, the rest split in halves). What comes and goes only adds at the moments it is there:
    // under this Wine a thread holds about 3 MB until the next thread's end, and a pool thread lingers 5 seconds.
    // A leak raises every cycle after it, so it shows as its size per load times the loads between the halves.
    long long memory = 0;
    std::vector<size_t> handleCounts;  // after each cycle, for a failure's message
    std::vector<size_t> privateBytes;
};

// Runs cycle(road) for each road in turn, `turns` times (at least three), counting after each cycle.
LoadCycleGrowth MeasureLoadCycles(int turns, int roads, const std::function<void(int road)>& cycle);

// Loads the library at `path` and lets it go, `cycles` times (at least three), calling nothing in it, and counts the
// memory only: counting the handles takes about 30 ms under this Wine (a call to the server for each handle value),
// and only the library's entry point runs. What it imports is loaded first and stays loaded meanwhile, as in any
// process that uses it: the system libraries' own loads and unloads are not the library's, and they would take most
// of the time. Empty when a load fails.
std::optional<LoadCycleGrowth> MeasureBareLoads(const std::wstring& path, int cycles);

// "handles: growth 0 (after each cycle: 39 40 ...)"; the private memory the same way, in KB.
std::string DescribeHandles(const LoadCycleGrowth& growth);
std::string DescribeMemory(const LoadCycleGrowth& growth);

}  // namespace test_support
