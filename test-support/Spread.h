#pragma once
// The spread of a benchmark's figures: the median (of an even count, the upper of the two middle ones), the least
// and the greatest. The figures must not be empty.
#include <algorithm>
#include <vector>

template <typename T>
struct Spread {
    T median;
    T min;
    T max;
};

template <typename T>
Spread<T> SpreadOf(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}
