// The loop behind every Iterate... call of the readers and managers: what goes on, what stops, what is logged.
#include <gtest/gtest.h>

#include <vector>

#include "LogRecorder.h"
#include "config/RecordIteration.h"

using test_support::LogRecorder;

namespace {

TEST(RecordIteration, SuccessCodesAreLoggedAndPassedFailuresStopAndAreReturned) {
    const struct Case {
        const char* name;
        std::vector<HRESULT> answers;  // the callback's answer for each record in turn
        HRESULT result;
        size_t calls;
        std::vector<HRESULT> continuing;  // codes logged with the continuing line
        HRESULT stopping;                 // code logged with the stopping line, S_OK for none
    } cases[] = {
        {"no records", {}, S_OK, 0, {}, S_OK},
        {"all S_OK", {S_OK, S_OK, S_OK}, S_OK, 3, {}, S_OK},
        {"success codes go on", {S_FALSE, S_OK, 2}, S_OK, 3, {S_FALSE, 2}, S_OK},
        {"a failure stops", {S_FALSE, E_ABORT, S_OK}, E_ABORT, 2, {S_FALSE}, E_ABORT},
        {"the first failure stops", {E_FAIL, E_ABORT}, E_FAIL, 1, {}, E_FAIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder logger;
        size_t calls = 0;
        const HRESULT hr = config::IterateRecords(
            c.answers, [&](HRESULT answer) { return ++calls, answer; }, &logger, L"Continuing.", L"Stopping.");
        EXPECT_EQ(c.result, hr);
        EXPECT_EQ(c.calls, calls);
        EXPECT_EQ(c.continuing.size() + (c.stopping != S_OK ? 1 : 0), logger.record.Lines().size());
        for (const HRESULT code : c.continuing) EXPECT_TRUE(logger.HasWithCode(L"Continuing.", code));
        if (c.stopping != S_OK) {
            EXPECT_TRUE(logger.HasWithCode(L"Stopping.", c.stopping));
        }
    }
}

}  // namespace
