// Gantrel's exports: the user-interface language and the text-lookup library, the hand-over to the managed host
// and Destroy. Each case loads a fresh copy of Gantrel.dll from a folder laid out for it; these cases put no
// splash image there (the splash screen has tests of its own).
#include <gtest/gtest.h>

#include <algorithm>

#include "BundleEngineDouble.h"
#include "common/ComObject.h"
#include "HostFolder.h"
#include "SampleBundle.h"
#include "common/Format.h"

using namespace host_test;

namespace {

constexpr Layout kNoSplash{ManagedHost::Double, false};

class HostEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadVerbiskDouble();
        ResetManagedHostDouble();
    }
    void TearDown() override { ResetManagedHostDouble(); }

    // The Verbisk double's calls since the last call of this function that prepare the library (the export
    // asked for, slots 3, 2 and 1); text lookups are the splash screen's.
    std::wstring NewVerbiskCalls() {
        const std::wstring log = VerbiskLog();
        std::wstring fresh;
        for (size_t start = verbiskSeen_, end; start < log.size(); start = end + 1) {
            end = log.find(L'\n', start);
            const std::wstring line = log.substr(start, end - start + 1);
            if (line.rfind(L"6:", 0) != 0) fresh += line;
        }
        verbiskSeen_ = log.size();
        return fresh;
    }

    const raii::CoInit com;  // this thread plays the bundle engine's, which has COM initialized
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    BundleCommandRecord record;
    BOOTSTRAPPER_COMMAND command = record.Get();
    IBootstrapperApplication* application = nullptr;
    size_t verbiskSeen_ = VerbiskLog().size();
};

// The managed host gets the engine and the command unchanged, and an out-pointer of Gantrel's own: the engine's
// receives only what a call that succeeded gave.
TEST_F(HostEntryTest, HandsTheEngineCallOnAndDestroysTheManagedHost) {
    HostFolder host(kNoSplash);
    ASSERT_TRUE(host.loaded());
    EXPECT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    const std::wstring call = fmt::Format(L"create engine=%p command=%p application=", static_cast<void*>(engine.get()),
                                          static_cast<void*>(&command));
    const std::wstring log = ManagedHostLog();
    EXPECT_EQ(call, log.substr(0, call.size()));
    EXPECT_NE(fmt::Format(L"%p\n", static_cast<void*>(nullptr)), log.substr(call.size()));
    EXPECT_TRUE(IsLoaded(L"mbahost.dll"));

    host.Destroy();
    EXPECT_EQ(L"destroy\n", ManagedHostLog().substr(ManagedHostLog().find(L'\n') + 1));
    EXPECT_FALSE(IsLoaded(L"mbahost.dll"));

    // A later Create in the same load loads the managed host again; the process is not prepared twice.
    NewVerbiskCalls();
    EXPECT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    EXPECT_TRUE(IsLoaded(L"mbahost.dll"));
    EXPECT_EQ(L"", NewVerbiskCalls());
    host.Destroy();
}

TEST_F(HostEntryTest, TheManagedHostsResultCountsAsItsSuccessOrItsFailure) {
    struct Case {
        HRESULT managedHost;
        HRESULT expected;
    };
    const Case cases[] = {{S_OK, S_OK},
                          {S_FALSE, S_OK},
                          {0x0A280001, S_OK},
                          {E_ACCESSDENIED, E_ACCESSDENIED},
                          {static_cast<HRESULT>(0x8A280A01), static_cast<HRESULT>(0x8A280A01)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::Format(L"0x%lX", static_cast<unsigned long>(c.managedHost)));
        SetManagedHostResult(c.managedHost);
        HostFolder host(kNoSplash);
        EXPECT_EQ(c.expected, host.Create(engine.get(), &command, &application));
        EXPECT_EQ(nullptr, application);  // what a failing host leaves behind is not handed on
        host.Destroy();
    }
}

TEST_F(HostEntryTest, AManagedHostThatCannotBeUsedFailsCreate) {
    struct Case {
        ManagedHost managedHost;
        HRESULT expected;
    };
    const Case cases[] = {{ManagedHost::Missing, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)},
                          {ManagedHost::WithoutCreate, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.managedHost));
        HostFolder host(Layout{c.managedHost, false});
        EXPECT_EQ(c.expected, host.Create(engine.get(), &command, &application));
        host.Destroy();  // frees a managed host that was loaded without its export
        EXPECT_FALSE(IsLoaded(L"mbahost.dll"));
    }
}

TEST_F(HostEntryTest, NullArgumentsAndDestroyWithoutCreate) {
    {
        HostFolder host(kNoSplash);
        host.Destroy();  // nothing to do
        EXPECT_EQ(E_INVALIDARG, host.Create(nullptr, &command, &application));
        EXPECT_EQ(L"", NewVerbiskCalls());  // not prepared: the engine is needed for that
        EXPECT_EQ(E_INVALIDARG, host.Create(engine.get(), nullptr, &application));
        EXPECT_EQ(L"", ManagedHostLog());
    }
    // The out-pointer is the managed host's to check.
    HostFolder host(kNoSplash);
    EXPECT_EQ(S_OK, host.Create(engine.get(), &command, nullptr));
    EXPECT_EQ(fmt::Format(L"create engine=%p command=%p application=%p\n", static_cast<void*>(engine.get()),
                          static_cast<void*>(&command), nullptr),
              ManagedHostLog());
    host.Destroy();
}

TEST_F(HostEntryTest, LanguageFromTheBundleVariablesReachesTheTextLookupLibrary) {
    struct Case {
        const wchar_t* name;
        const wchar_t* defined;    // null: unset
        const wchar_t* supported;  // null: unset
        const wchar_t* language;   // given to the text-lookup library; null: none
        bool conversionFails;
    };
    const Case cases[] = {
        {L"defined wins, unchanged", L"DEU", L"fra", L"DEU", false},
        {L"supported, for the user", nullptr, L" FRA , enu", L"enu", false},
        {L"nothing fits the user", L"", L"deu,fra", L"enu", false},
        {L"no language at all", nullptr, nullptr, nullptr, false},
        {L"both empty", L"", L"", nullptr, false},
        {L"no locale has it", L"xyz", nullptr, L"xyz", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = MakeComObject<BundleEngineDouble>();
        if (c.defined) engine->SetString(L"DefinedSetupUILanguage", c.defined);
        if (c.supported) engine->SetString(L"SupportedSetupLanguages", c.supported);
        HostFolder host(kNoSplash);
        NewVerbiskCalls();
        EXPECT_EQ(S_OK, host.Create(engine.get(), &command, &application));

        std::wstring expected = L"get\n3:setup|" + host.path() + L"\n2:1\n";
        if (c.language) expected += std::wstring(L"1:") + c.language + L"\n";
        EXPECT_EQ(expected, NewVerbiskCalls());
        EXPECT_EQ(c.conversionFails,
                  engine->LogContains(L"SetupApp: Failed to convert language abbreviation to locale name for MBA Host. "
                                      L"Skipping setting process locale., 0x80004005"));
        host.Destroy();
    }
}

// A second Create in the same load only forwards: the variables are not read again.
TEST_F(HostEntryTest, SecondCreateOnlyForwards) {
    engine->SetString(L"DefinedSetupUILanguage", L"deu");
    HostFolder host(kNoSplash);
    EXPECT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    NewVerbiskCalls();
    engine->SetString(L"DefinedSetupUILanguage", L"fra");
    EXPECT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    EXPECT_EQ(L"", NewVerbiskCalls());
    const std::wstring log = ManagedHostLog();
    EXPECT_EQ(2, std::count(log.begin(), log.end(), L'\n'));
    host.Destroy();
}

}  // namespace
