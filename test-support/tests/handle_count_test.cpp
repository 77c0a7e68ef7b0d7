// The handle counter the load-cycle tests rely on: a counter that never moved would let every leak pass.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "HandleCount.h"
#include "common/Raii.h"

using test_support::MeasureHandleGrowth;
using test_support::OpenHandleCount;

TEST(HandleCount, FollowsHandlesOpenedAndClosed) {
    const size_t before = OpenHandleCount();
    {
        std::vector<raii::UniqueHandle> events;
        for (int i = 0; i < 5; ++i) events.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        EXPECT_EQ(before + 5, OpenHandleCount());
    }
    EXPECT_EQ(before, OpenHandleCount());
}

// One road of three loses a handle each time; another holds one until the next cycle lets it go.
TEST(HandleCount, GrowthCountsWhatOneRoadLosesAndNotWhatComesAndGoes) {
    std::vector<raii::UniqueHandle> lost;
    raii::UniqueHandle held;
    const auto growth = MeasureHandleGrowth(5, 3, [&](int road) {
        held.reset(road == 1 ? ::CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr);
        if (road == 2) lost.emplace_back(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    });
    EXPECT_EQ(3u, growth.growth) << Describe(growth);  // three turns after the second

    const auto none = MeasureHandleGrowth(
        5, 3, [&](int road) { held.reset(road == 1 ? ::CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr); });
    EXPECT_EQ(0u, none.growth) << Describe(none);
}
