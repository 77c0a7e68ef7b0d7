// The log recorder: each kind of line in its framing, and the queries by the logged text that tests rely on to
// ignore the framing (a query that never matches would make every "not logged" check pass).
#include "AsciiText.h"
#include "LogRecorder.h"

#include <gtest/gtest.h>

#include <thread>

using test_support::LogRecorder;

TEST(LogRecorder, FramesEachKindAndFindsTheTextWhateverTheFraming) {
    LogRecorder log;
    log.LogInfo(L"info");
    log.LogError(L"error");
    log.LogHR(static_cast<HRESULT>(0x8A280404));
    log.LogHRMessage(E_FAIL, L"with code");
    EXPECT_EQ((std::vector<std::wstring>{L"I:info", L"E:error", L"H:0x8A280404", L"H:0x80004005:with code"}),
              log.record.Lines());

    struct Case {
        const wchar_t* text;
        bool has;
    };
    const Case cases[] = {{L"info", true},    {L"error", true}, {L"with code", true},
                          {L"", true},  // the line of LogHR has no text
                          {L"I:info", false}, {L"inf", false},  {L"0x80004005:with code", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(test_support::Narrow(c.text));
        EXPECT_EQ(c.has, log.Has(c.text));
    }
    EXPECT_TRUE(log.HasWithCode(L"with code", E_FAIL));
    EXPECT_FALSE(log.HasWithCode(L"with code", E_ABORT));
    EXPECT_FALSE(log.HasWithCode(L"info", S_OK));
    EXPECT_TRUE(log.HasError(L"error"));
    EXPECT_FALSE(log.HasError(L"with code"));
    EXPECT_EQ(3u, log.CountErrors());

    EXPECT_EQ(static_cast<HRESULT>(0x8A280404), LogRecorder::CodeOf(L"H:0x8A280404"));
    EXPECT_EQ(E_FAIL, LogRecorder::CodeOf(L"H:0x80004005:with code"));
    EXPECT_FALSE(LogRecorder::CodeOf(L"I:H:0x80004005"));

    log.record.Clear();
    EXPECT_TRUE(log.record.Lines().empty());
}

TEST(LogRecorder, AWaitEndsWhenAnotherThreadLogsTheLine) {
    LogRecorder log;
    std::thread writer([&] {
        log.LogInfo(L"first");
        log.LogInfo(L"first");
    });
    EXPECT_TRUE(log.record.WaitFor(L"I:first", 2));
    writer.join();
    EXPECT_EQ(2u, log.record.Count(L"I:first"));
    EXPECT_NE(::GetCurrentThreadId(), log.record.LastThread());
}
