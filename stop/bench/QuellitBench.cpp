// How long Quellit takes to end: against a product double that replies and closes at once, and with no
// product at all (the cost of starting a process here). Each run gets a fresh desktop and a fresh double.
#include "ScratchFiles.h"
#include "support/StopDesktop.h"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quellit_test;

namespace {

constexpr int Runs = 20;

void Report(const char* what, std::vector<DWORD> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-34s min %5lu ms  median %5lu ms  max %5lu ms  (%d runs)\n", what,
                static_cast<unsigned long>(times.front()), static_cast<unsigned long>(times[times.size() / 2]),
                static_cast<unsigned long>(times.back()), static_cast<int>(times.size()));
}

}  // namespace

int main() {
    std::vector<DWORD> closing, alone;
    for (int i = 0; i < Runs; ++i) {
        test_support::ScratchFolder scratch;
        StopDesktop desktop;
        ProductDouble product = desktop.StartDouble(L"closes", scratch / L"notes.txt");
        closing.push_back(desktop.RunQuellit(L"").elapsedMs);
        if (!product.process.EndsWithin(10000)) std::printf("run %d: the product did not go\n", i);
    }
    for (int i = 0; i < Runs; ++i) alone.push_back(StopDesktop().RunQuellit(L"").elapsedMs);
    Report("product closes at once:", closing);
    Report("no product window:", alone);
    return 0;
}
