// The counters the load-cycle tests rely on: a counter that never moved would let every leak pass.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "LoadCycles.h"
#include "common/Raii.h"

using test_support::MeasureLoadCycles;
using test_support::OpenHandleCount;
using test_support::PrivateBytes;

namespace {

constexpr size_t kKb = 1024;

struct Committed {
    void* block;
    explicit Committed(size_t bytes) : block(::VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE)) {}
    ~Committed() { ::VirtualFree(block, 0, MEM_RELEASE); }
};

}  // namespace

TEST(LoadCycles, HandleCountFollowsHandlesOpenedAndClosed) {
    const size_t before = OpenHandleCount();
    {
        std::vector<raii::UniqueHandle> events;
        for (int i = 0; i < 5; ++i) events.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        EXPECT_EQ(before + 5, OpenHandleCount());
    }
    EXPECT_EQ(before, OpenHandleCount());
}

// One road of three loses a handle each time; another holds one until the next cycle lets it go.
TEST(LoadCycles, HandleGrowthCountsWhatOneRoadLosesAndNotWhatComesAndGoes) {
    std::vector<raii::UniqueHandle> lost;
    raii::UniqueHandle held;
    const auto growth = MeasureLoadCycles(5, 3, [&](int road) {
        held.reset(road == 1 ? ::CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr);
        if (road == 2) lost.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    });
    EXPECT_EQ(3u, growth.handles) << DescribeHandles(growth);  // three turns after the second

    const auto none = MeasureLoadCycles(
        5, 3, [&](int road) { held.reset(road == 1 ? ::CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr); });
    EXPECT_EQ(0u, none.handles) << DescribeHandles(none);
}

// Heap blocks that nobody writes count as what they commit, as the emergency exception pool did (72 KB, of which
// only the first bytes are ever written), not as the pages written.
TEST(LoadCycles, PrivateBytesCountWhatIsCommittedWrittenOrNot) {
    const size_t before = PrivateBytes();
    std::vector<void*> blocks;
    for (int i = 0; i < 50; ++i) blocks.push_back(std::malloc(72 * kKb));
    EXPECT_GE(PrivateBytes(), before + 3 * kKb * kKb);
    for (void* block : blocks) std::free(block);

    const size_t heap = PrivateBytes();
    {
        const Committed megabyte{kKb * kKb};
        EXPECT_EQ(heap + kKb * kKb, PrivateBytes());
    }
    EXPECT_EQ(heap, PrivateBytes());
}

// One road of three keeps 64 KB each time; another holds 4 MB until the next cycle lets it go.
TEST(LoadCycles, MemoryGrowthCountsWhatCyclesKeepAndNotWhatComesAndGoes) {
    std::vector<std::unique_ptr<Committed>> kept;
    std::unique_ptr<Committed> held;
    const auto growth = MeasureLoadCycles(5, 3, [&](int road) {
        held.reset(road == 1 ? new Committed(4 * kKb * kKb) : nullptr);
        if (road == 2) kept.push_back(std::make_unique<Committed>(64 * kKb));
    });
    // The halves' least figures come after the first cycle of the second turn and of the fourth: two kept between.
    EXPECT_EQ(static_cast<long long>(2 * 64 * kKb), growth.memory) << DescribeMemory(growth);

    const auto none =
        MeasureLoadCycles(5, 3, [&](int road) { held.reset(road == 1 ? new Committed(4 * kKb * kKb) : nullptr); });
    EXPECT_EQ(0, none.memory) << DescribeMemory(none);
}
