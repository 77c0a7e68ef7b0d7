// How long Quellit takes to end: against a product double that replies and closes at once, and with no
// product at all (the cost of starting a process here). Each run gets a fresh desktop and a fresh double.
// A run must end as Quellit's contract says (exit code 0; the double asked, replying and gone); when one does
// not, the benchmark says why, prints no figures for that case and exits with 1.
//   quellit_bench.exe [--short]     (--short: one run of each, to prove that it still works)
#include "ScratchFiles.h"
#include "Spread.h"
#include "support/StopDesktop.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quellit_test;

namespace {

const std::vector<std::string> kClosedNotes = {"QTXUI2 request", "QTXUI2 reply", "QTXUI2 gone"};

// One run; its time, or the reason it did not end as expected.
bool Run(bool withProduct, DWORD* elapsedMs, std::string* failure) {
    try {
        test_support::ScratchFolder scratch;
        StopDesktop desktop;
        if (!withProduct) {
            const QuellitRun run = desktop.RunQuellit(L"");
            *elapsedMs = run.elapsedMs;
            if (run.exitCode != 0) *failure = "Quellit exited with " + std::to_string(run.exitCode);
            return failure->empty();
        }
        ProductDouble product = desktop.StartDouble(L"closes", scratch / L"notes.txt");
        const QuellitRun run = desktop.RunQuellit(L"");
        *elapsedMs = run.elapsedMs;
        if (run.exitCode != 0) {
            *failure = "Quellit exited with " + std::to_string(run.exitCode);
        } else if (!product.process.EndsWithin(10000)) {
            *failure = "the product did not go";
        } else if (product.Notes() != kClosedNotes) {
            *failure = "the product was not asked to close and did not reply as it should";
        }
    } catch (const std::exception& e) {
        *failure = e.what();
    }
    return failure->empty();
}

void Measure(const char* what, bool withProduct, int runs, bool* ok) {
    std::vector<DWORD> times;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        DWORD elapsed = 0;
        std::string failure;
        if (Run(withProduct, &elapsed, &failure)) {
            times.push_back(elapsed);
        } else {
            std::printf("%s run %d did not end as expected: %s\n", what, i + 1, failure.c_str());
            ++failures;
        }
    }
    if (failures > 0) {
        std::printf("%-34s no figures, %d of %d runs did not end as expected\n", what, failures, runs);
        *ok = false;
        return;
    }
    const Spread spread = SpreadOf(times);
    std::printf("%-34s min %5lu ms  median %5lu ms  max %5lu ms  (%d runs)\n", what,
                static_cast<unsigned long>(spread.min), static_cast<unsigned long>(spread.median),
                static_cast<unsigned long>(spread.max), runs);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--short") {
            std::printf("usage: quellit_bench.exe [--short]\n");
            return 2;
        }
        runs = 1;
    }
    bool ok = true;
    Measure("product closes at once:", true, runs, &ok);
    Measure("no product window:", false, runs, &ok);
    return ok ? 0 : 1;
}
