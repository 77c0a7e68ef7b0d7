// The log sink's line shapes, levels and not-initialized answers.
#include <gtest/gtest.h>

#include "BundleEngineDouble.h"
#include "logging/StandardLogging.h"

namespace {

// Each test creates its own logging object and reads the result back from an engine double, so
// what counts is the text and level that reach the engine. Lines get through only once Initialize
// has supplied an engine that is not null; until then every log method answers with a code of its
// own. The later tests cover what surrounds the writing: which engine receives lines after a
// second Initialize, whether the replaced one is released, and which interfaces the object admits
// to.
raii::ComPtr<StandardLogging> NewLogging() { return MakeComObject<StandardLogging>(); }

}  // namespace

// The level follows from the method and not from the value: LogHR(S_OK) is still written as an
// error. Every line starts with the same prefix, and codes are appended as hexadecimal without
// leading zeros, so S_OK ends in 0x0.
TEST(StandardLogging, WritesEachLineShapeAtItsLevel) {
    struct Case {
        const wchar_t* name;
        // Lambdas without captures convert to this plain pointer, which lets rows call methods
        // with different parameters.
        HRESULT (*call)(IStandardLogging*);
        BOOTSTRAPPER_LOG_LEVEL level;
        const wchar_t* line;
    };
    const Case cases[] = {
        {L"LogHRMessage with a guard text",
         [](IStandardLogging* l) {
             return l->LogHRMessage(static_cast<HRESULT>(0x8A280A15), L"Setup Package already running");
         },
         BOOTSTRAPPER_LOG_LEVEL_ERROR, L"SetupApp: Setup Package already running, 0x8A280A15"},
        {L"LogHR with S_OK", [](IStandardLogging* l) { return l->LogHR(S_OK); }, BOOTSTRAPPER_LOG_LEVEL_ERROR,
         L"SetupApp: HRESULT, 0x0"},
        {L"LogHR with E_FAIL", [](IStandardLogging* l) { return l->LogHR(E_FAIL); }, BOOTSTRAPPER_LOG_LEVEL_ERROR,
         L"SetupApp: HRESULT, 0x80004005"},
        {L"LogInfo empty", [](IStandardLogging* l) { return l->LogInfo(L""); }, BOOTSTRAPPER_LOG_LEVEL_STANDARD,
         L"SetupApp: "},
        {L"LogInfo", [](IStandardLogging* l) { return l->LogInfo(L"Text"); }, BOOTSTRAPPER_LOG_LEVEL_STANDARD,
         L"SetupApp: Text"},
        {L"LogError", [](IStandardLogging* l) { return l->LogError(L"Text"); }, BOOTSTRAPPER_LOG_LEVEL_ERROR,
         L"SetupApp: Text"},
        // The caller's text is data, never a format: placeholders in it come out unchanged.
        {L"LogInfo with placeholders", [](IStandardLogging* l) { return l->LogInfo(L"100% %s %d"); },
         BOOTSTRAPPER_LOG_LEVEL_STANDARD, L"SetupApp: 100% %s %d"},
        {L"LogInfo null text", [](IStandardLogging* l) { return l->LogInfo(nullptr); }, BOOTSTRAPPER_LOG_LEVEL_STANDARD,
         L"SetupApp: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row keeps the line count below about this row alone; it also means
        // Initialize itself must not log.
        auto engine = MakeComObject<BundleEngineDouble>();
        auto logging = NewLogging();
        logging->Initialize(engine.get());
        EXPECT_EQ(c.call(logging.get()), S_OK);
        const auto lines = engine->LogLines();
        // An assertion, because the following checks index the first line and must not run on an
        // empty list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, c.level);
        EXPECT_EQ(lines[0].text, c.line);
    }
}

// The four codes differ, so a caller can tell from the code which method was called too early.
TEST(StandardLogging, AnswersItsOwnCodeAndWritesNothingBeforeInitialize) {
    auto engine = MakeComObject<BundleEngineDouble>();
    auto fresh = NewLogging();
    EXPECT_EQ(fresh->LogInfo(L"x"), static_cast<HRESULT>(0x8A280120));
    EXPECT_EQ(fresh->LogError(L"x"), static_cast<HRESULT>(0x8A280121));
    EXPECT_EQ(fresh->LogHR(E_FAIL), static_cast<HRESULT>(0x8A280122));
    EXPECT_EQ(fresh->LogHRMessage(E_FAIL, L"x"), static_cast<HRESULT>(0x8A280123));

    auto nullEngine = NewLogging();
    // Passing null counts as not initialized: the answer is the same code as on a fresh object.
    nullEngine->Initialize(nullptr);
    EXPECT_EQ(nullEngine->LogInfo(L"x"), static_cast<HRESULT>(0x8A280120));
    EXPECT_TRUE(engine->LogLines().empty());
}

TEST(StandardLogging, SecondInitializeReplacesTheEngineAndReleasesTheFirst) {
    auto first = MakeComObject<BundleEngineDouble>();
    auto second = MakeComObject<BundleEngineDouble>();
    auto logging = NewLogging();
    // AddRef returns the count after adding, so subtracting one gives the count before this probe;
    // the Release below takes the probe's own reference back. The same measurement at the end must
    // give the same number.
    const ULONG before = first->AddRef() - 1;
    first->Release();

    logging->Initialize(first.get());
    logging->Initialize(second.get());
    logging->LogInfo(L"to the second");

    EXPECT_TRUE(first->LogLines().empty());
    EXPECT_TRUE(second->LogContains(L"SetupApp: to the second"));
    EXPECT_EQ(first->AddRef() - 1, before);  // the first engine's reference was dropped
    first->Release();
}

TEST(StandardLogging, AnswersOnlyItsOwnInterfaces) {
    auto logging = NewLogging();
    raii::ComPtr<IStandardLogging> asLogging;
    EXPECT_EQ(logging->QueryInterface(IID_IStandardLogging, asLogging.put_void()), S_OK);
    raii::ComPtr<IUnknown> unknown;
    EXPECT_EQ(logging->QueryInterface(IID_IUnknown, unknown.put_void()), S_OK);
    raii::ComPtr<IUnknown> other;
    // A refused query must also leave the output pointer null, which the next check confirms.
    EXPECT_EQ(logging->QueryInterface(IID_IBootstrapperEngine, other.put_void()), E_NOINTERFACE);
    EXPECT_FALSE(other);
}
