/*
 * Runs load cycles and measures what they leave behind in open handles and committed private
 * memory. Both public measurements go through one shared routine, which samples after every cycle
 * and compares early turns with late ones. The variant for bare loads first pins the modules the
 * library brings in, then samples memory only. The describing functions turn the result into text
 * for a failure message.
 */
#include "LoadCycles.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdint>

#include "common/Raii.h"

namespace test_support {

namespace {

// Selects what is sampled; with Memory alone the handle counts stay empty and the handle growth
// stays 0.
enum class Counted { HandlesAndMemory, Memory };

// The result is sorted because MeasureBareLoads searches it with binary_search.
std::vector<HMODULE> LoadedModules() {
    std::vector<HMODULE> modules(256);
    DWORD bytes = 0;
    // The call reports the bytes it needs even when the buffer is too small. The loop asks again
    // after growing, since another thread may load a module between two calls.
    while (::EnumProcessModules(::GetCurrentProcess(), modules.data(),
                                static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &bytes) &&
           bytes > modules.size() * sizeof(HMODULE)) {
        modules.resize(bytes / sizeof(HMODULE));
    }
    modules.resize(bytes / sizeof(HMODULE));
    std::sort(modules.begin(), modules.end());
    return modules;
}

// Covers the half-open range [first, last), which must not be empty because the minimum is
// dereferenced.
size_t LeastOf(const std::vector<size_t>& values, size_t first, size_t last) {
    return *std::min_element(values.begin() + static_cast<ptrdiff_t>(first),
                             values.begin() + static_cast<ptrdiff_t>(last));
}

LoadCycleGrowth Measure(int turns, int roads, const std::function<void(int road)>& cycle, Counted counted) {
    LoadCycleGrowth result;
    const auto perTurn = static_cast<size_t>(roads);
    const size_t all = static_cast<size_t>(turns) * perTurn;
    // Made room for first: the figures must not grow the heap they measure.
    result.handleCounts.reserve(all);
    result.privateBytes.reserve(all);
    for (int turn = 0; turn < turns; ++turn) {
        for (int road = 0; road < roads; ++road) {
            cycle(road);
            if (counted == Counted::HandlesAndMemory) result.handleCounts.push_back(OpenHandleCount());
            result.privateBytes.push_back(PrivateBytes());
        }
    }
    // With fewer than three turns there is nothing to compare after the warm-up turn: the samples
    // are returned with both growths at 0.
    if (turns < 3) return result;
    if (counted == Counted::HandlesAndMemory) {
        result.handles = SIZE_MAX;
        for (size_t road = 0; road < perTurn; ++road) {
            const size_t second = result.handleCounts[perTurn + road];
            const size_t last = result.handleCounts[all - perTurn + road];
            result.handles = std::min(result.handles, last > second ? last - second : 0);
        }
    }
    // With 6 turns of 2 roads, half is 4 and all is 12: the early samples are 2 to 5, the late
    // ones 8 to 11. Samples 6 and 7, the middle turn, belong to neither half.
    const size_t half = static_cast<size_t>(turns - 1) / 2 * perTurn;
    // Both sides become signed before the subtraction, as memory may shrink and give a negative
    // growth.
    result.memory = static_cast<long long>(LeastOf(result.privateBytes, all - half, all)) -
                    static_cast<long long>(LeastOf(result.privateBytes, perTurn, perTurn + half));
    return result;
}

}  // namespace

size_t OpenHandleCount() {
    // Handle values are multiples of 4 handed out lowest first; a long run of free values ends the table.
    constexpr ULONG_PTR kStep = 4;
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

// Walks the address space region by region from address 0 until VirtualQuery no longer answers.
// Reserved, free, mapped and image regions are stepped over but not added.
size_t PrivateBytes() {
    size_t committed = 0;
    MEMORY_BASIC_INFORMATION region{};
    for (const char* address = nullptr; ::VirtualQuery(address, &region, sizeof region) == sizeof region;) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) committed += region.RegionSize;
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address) break;  // the top of the address space
        address = next;
    }
    return committed;
}

LoadCycleGrowth MeasureLoadCycles(int turns, int roads, const std::function<void(int road)>& cycle) {
    return Measure(turns, roads, cycle, Counted::HandlesAndMemory);
}

std::optional<LoadCycleGrowth> MeasureBareLoads(const std::wstring& path, int cycles) {
    // A reference of our own on each module that a first load brought in; the library itself is let go again.
    std::vector<raii::Library> imports;
    {
        // Taken before the load, so that modules already present can be told from those the
        // library brings in. The block ends before measuring starts, which releases this first
        // load.
        const std::vector<HMODULE> before = LoadedModules();
        const raii::Library library{::LoadLibraryW(path.c_str())};
        if (!library) return std::nullopt;
        for (const HMODULE module : LoadedModules()) {
            if (module == library.get() || std::binary_search(before.begin(), before.end(), module)) continue;
            HMODULE held = nullptr;
            // A module's handle is its base address, so it can serve as the address to look up.
            // Without the UNCHANGED_REFCOUNT flag the call adds a reference, which imports keeps
            // until this function returns.
            if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(module), &held))
                imports.emplace_back(held);
        }
    }
    // A failed load does not stop the cycles; it is remembered here and the figures are then
    // discarded.
    bool loaded = true;
    LoadCycleGrowth growth = Measure(
        cycles, 1,
        [&](int) {
            const raii::Library library{::LoadLibraryW(path.c_str())};
            loaded = loaded && library;
        },
        Counted::Memory);
    if (!loaded) return std::nullopt;
    return growth;
}

std::string DescribeHandles(const LoadCycleGrowth& growth) {
    std::string text = "handles: growth " + std::to_string(growth.handles) + " (after each cycle:";
    for (const size_t count : growth.handleCounts) text += " " + std::to_string(count);
    return text + ")";
}

std::string DescribeMemory(const LoadCycleGrowth& growth) {
    std::string text = "private memory: growth " + std::to_string(growth.memory / 1024) + " KB (after each cycle, KB:";
    for (const size_t bytes : growth.privateBytes) text += " " + std::to_string(bytes / 1024);
    return text + ")";
}

}  // namespace test_support
