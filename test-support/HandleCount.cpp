/*
 * Counts the process's open handles by probing handle values in ascending order, and builds a leak
 * measurement on that count. The measurement runs a callback over several roads for several turns,
 * records a count after each call, and reduces the counts to one growth figure that can be printed
 * with them.
 */
#include "HandleCount.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace test_support {

size_t OpenHandleCount() {
    // Handle values are multiples of 4 handed out lowest first; a long run of free values ends the table.
    constexpr ULONG_PTR kStep = 4;
    // 1024 values span 4096 in handle numbers; a handle beyond such a gap is not counted.
    constexpr ULONG_PTR kFreeRunThatEnds = 1024;
    size_t open = 0;
    ULONG_PTR freeRun = 0;
    for (ULONG_PTR value = kStep; freeRun < kFreeRunThatEnds; value += kStep) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++open;
            freeRun = 0;
        } else {
            ++freeRun;
        }
    }
    return open;
}

HandleGrowth MeasureHandleGrowth(int turns, int roads, const std::function<void(int road)>& cycle) {
    HandleGrowth result;
    for (int turn = 0; turn < turns; ++turn) {
        for (int road = 0; road < roads; ++road) {
            cycle(road);
            result.counts.push_back(OpenHandleCount());
        }
    }
    if (turns < 3) return result;
    result.growth = SIZE_MAX;
    for (int road = 0; road < roads; ++road) {
        // Counts lie turn after turn: with 2 roads and 4 turns, road 1 compares counts[3] with
        // counts[7].
        const size_t second = result.counts[static_cast<size_t>(roads + road)];
        const size_t last = result.counts[static_cast<size_t>((turns - 1) * roads + road)];
        result.growth = std::min(result.growth, last > second ? last - second : 0);
    }
    return result;
}

std::string Describe(const HandleGrowth& growth) {
    std::string text = "growth " + std::to_string(growth.growth) + " (after each cycle:";
    for (const size_t count : growth.counts) text += " " + std::to_string(count);
    return text + ")";
}

}  // namespace test_support
