// Runs the real Quellit.exe against the product double on a desktop of each case's own, and checks who was
// asked, who went and the exit code. The time each run took is reported, not judged.
#include "ScratchFiles.h"
#include "support/StopDesktop.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace quellit_test;

namespace {

using Notes = std::vector<std::string>;

struct ExpectedDouble {
    const wchar_t* mode;
    Notes notes;  // everything the double noted, in order
    bool ends;    // the double's process ends by itself once Quellit has ended
};

struct Case {
    const char* name;
    const wchar_t* arguments;
    std::vector<ExpectedDouble> doubles;  // started in this order; a later one takes the foreground
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

const Case Cases[] = {
    {"NoProductWindow", L"", {}},
    {"CurrentProductClosesAtOnce", L"", {{L"closes", {"QTXUI2 request", "QTXUI2 reply", "QTXUI2 gone"}, true}}},
    // The command line means nothing to Quellit.
    {"ArgumentsAreIgnored",
     L"/uninstall -quiet \"C:\\Program Files\\x y\"",
     {{L"closes", {"QTXUI2 request", "QTXUI2 reply", "QTXUI2 gone"}, true}}},
    // Another message reaching Quellit's window first does not end its wait for the reply.
    {"OtherMessagesDoNotEndTheReplyWait",
     L"",
     {{L"closes-then-replies", {"QTXUI2 request", "QTXUI2 gone", "QTXUI2 quellit-waiting", "QTXUI2 reply"}, true}}},
    // After the reply Quellit stays while the product's window is still there.
    {"RepliedProductIsWaitedFor",
     L"",
     {{L"replies-then-closes", {"QTXUI2 request", "QTXUI2 reply", "QTXUI2 quellit-waiting", "QTXUI2 gone"}, true}}},
    // The current product is the only one asked when an older one runs as well.
    {"CurrentProductBeforeOlder",
     L"",
     {{L"current-and-older", {"QTXUI2 request", "QTXUI2 reply", "QTXUI2 gone"}, false}}},
    {"OlderProductQTXUI", L"", {{L"older-QTXUI", {"QTXUI close", "QTXUI key 0d 1c", "QTXUI gone"}, true}}},
    {"OlderProductQTX", L"", {{L"older-QTX", {"QTX close", "QTX key 0d 1c", "QTX gone"}, true}}},
    {"OlderProductQTXUIBeforeQTX", L"", {{L"older-both", {"QTXUI close", "QTXUI key 0d 1c", "QTXUI gone"}, false}}},
    // The Enter key never goes to another program's window.
    {"EnterNeverGoesToAnotherProgram", L"", {{L"older-QTX", {"QTX close"}, false}, {L"bystander", {}, false}}},
    // Never forced: a product that neither replies nor closes is still running when Quellit gives up.
    {"SilentProductIsLeftRunning", L"", {{L"silent", {"QTXUI2 request"}, false}}},
};

class QuellitRuns : public ::testing::TestWithParam<Case> {};

TEST_P(QuellitRuns, AsksTheRightWindowAndExitsWithZero) {
    const Case& c = GetParam();
    test_support::ScratchFolder scratch;
    StopDesktop desktop;
    std::vector<ProductDouble> doubles;
    for (size_t i = 0; i < c.doubles.size(); ++i)
        doubles.push_back(desktop.StartDouble(c.doubles[i].mode, scratch / (L"notes" + std::to_wstring(i) + L".txt")));

    const QuellitRun run = desktop.RunQuellit(c.arguments);
    std::printf("[   time   ] %s: Quellit ended after %lu ms\n", c.name, static_cast<unsigned long>(run.elapsedMs));
    RecordProperty("quellit_ms", static_cast<int>(run.elapsedMs));
    EXPECT_EQ(0u, run.exitCode);

    for (size_t i = 0; i < doubles.size(); ++i) {
        const ExpectedDouble& expected = c.doubles[i];
        SCOPED_TRACE(testing::Message() << "double " << i);
        if (expected.ends) {
            EXPECT_TRUE(doubles[i].process.EndsWithin(10000));
        } else {
            EXPECT_TRUE(doubles[i].process.Running());
            EXPECT_TRUE(doubles[i].DrainAndEnd());
        }
        EXPECT_EQ(expected.notes, doubles[i].Notes());
    }
}

INSTANTIATE_TEST_SUITE_P(Quellit, QuellitRuns, ::testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// Started by a setup that may run elevated or not: Quellit must ask for no more than its caller's rights.
TEST(QuellitManifest, AsksForTheCallersRights) {
    const raii::Library program{::LoadLibraryExW((test_support::ProgramFolder() + L"\\Quellit.exe").c_str(), nullptr,
                                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
    ASSERT_TRUE(program);
    const HRSRC resource = ::FindResourceW(program.get(), MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(nullptr, resource);
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(program.get(), resource)));
    const std::string manifest(bytes, ::SizeofResource(program.get(), resource));
    EXPECT_NE(std::string::npos, manifest.find("<requestedExecutionLevel level=\"asInvoker\""));
}
