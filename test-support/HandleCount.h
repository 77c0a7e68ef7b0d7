#pragma once
// The process's open handles, for tests that load and unload a library many times and must find nothing left behind.
// Counted by asking for each handle value in turn: this Wine's GetProcessHandleCount always answers 0.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// How many handles the process has open now.
size_t OpenHandleCount();

// What turns through a set of roads did to the open handles.
struct HandleGrowth {
    // The least growth of any road from the second turn to the last: a leak of one handle per load on any road
    // shows on every road as one per turn, while what comes and goes at one moment (a thread that is just ending)
    // cannot count as growth. The first turn warms up what stays for the process's life.
    size_t growth = 0;
    std::vector<size_t> counts;  // after each cycle, for a failure's message
};

// Runs cycle(road) for each road in turn, `turns` times, counting the open handles after each cycle.
HandleGrowth MeasureHandleGrowth(int turns, int roads, const std::function<void(int road)>& cycle);

// "growth 0 (after each cycle: 39 40 ...)".
std::string Describe(const HandleGrowth& growth);

}  // namespace test_support
