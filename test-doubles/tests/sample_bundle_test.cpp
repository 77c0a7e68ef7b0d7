/*
 * Feeds script text through the parser and the bundle loader and checks both outcomes. The first
 * test loads one script that uses every section, compares the resulting fields, then applies the
 * bundle to an engine double and asks the engine for the same values. The second loads short
 * broken scripts and checks that each error quotes the offending line or section.
 */
#include "SampleBundle.h"
#include <gtest/gtest.h>

namespace {

// Stops at the first stage that fails, so the error comes from the parser or from the loader, not
// from both.
bool Load(const std::wstring& text, SampleBundle* bundle, std::wstring* error) {
    ScriptFile file;
    return ScriptFile::Parse(text, &file, error) && SampleBundle::Load(file, bundle, error);
}

}  // namespace

TEST(SampleBundle, ReadsEverySectionOfTheScript) {
    SampleBundle b;
    std::wstring error;
    ASSERT_TRUE(
        Load(LR"(; comment
[Bundle]
installed = yes
elevation = declined
[command]
action = uninstall
commandLine = /Type Silent
[strings]
WixBundleName = Sample Name
[numbers]
WixBundleElevated = 1
[versions]
WixBundleVersion = 1.2.3.4
[conditions]
VersionNT64 = 0
[package A]
state = present
execute = 0x80070643
filesInUse = a.dll, b.dll
[related {X}]
relation = addon
version = 3.0
[ui]
start = end:4
languages = deu,enu
fail = OnStartup:0x80004005
[expect]
exitCode = 0x80070642
executed =
logContains = one
logContains = two
)",
             &b, &error))
        << error;
    EXPECT_TRUE(b.script.installed);
    EXPECT_EQ(b.script.elevation, ElevationOutcome::Declined);
    EXPECT_EQ(b.command.action, BOOTSTRAPPER_ACTION_UNINSTALL);
    EXPECT_EQ(std::wstring(b.command.Get().wzCommandLine), L"/Type Silent");
    // ASSERT rather than EXPECT, because the next lines index element 0.
    ASSERT_EQ(b.script.packages.size(), 1u);
    EXPECT_EQ(b.script.packages[0].state, BOOTSTRAPPER_PACKAGE_STATE_PRESENT);
    EXPECT_EQ(b.script.packages[0].executeResult, static_cast<HRESULT>(0x80070643));
    EXPECT_EQ(b.script.packages[0].filesInUse, (std::vector<std::wstring>{L"a.dll", L"b.dll"}));
    ASSERT_EQ(b.script.relatedBundles.size(), 1u);
    // A version packs four 16-bit fields with the major number on top, so 3.0 gives 3 in the
    // highest field and zeros below.
    EXPECT_EQ(b.script.relatedBundles[0].version, 0x0003000000000000ull);
    EXPECT_EQ(b.ui.start, UIScript::StartAnswer::EndSetup);
    EXPECT_EQ(b.ui.startEndReason, 4);
    EXPECT_EQ(b.ui.failures.at(L"OnStartup"), E_FAIL);
    EXPECT_EQ(b.expect.exitCode, 0x80070642u);
    // A key with nothing after the equals sign gives an empty list, not a list holding one empty
    // string.
    EXPECT_EQ(b.expect.executed, std::vector<std::wstring>{});
    EXPECT_EQ(b.expect.logContains.size(), 2u);

    auto engine = MakeComObject<BundleEngineDouble>();
    b.ApplyTo(*engine.get());
    EXPECT_EQ(engine->String(L"WixBundleName"), L"Sample Name");
    EXPECT_EQ(engine->String(L"WixBundleVersion"), L"1.2.3.4");
    // Starts as TRUE so that the FALSE checked below must have been written by the engine.
    BOOL truth = TRUE;
    engine->EvaluateCondition(L"VersionNT64", &truth);
    EXPECT_FALSE(truth);
}

TEST(SampleBundle, MistakesAreNamed) {
    struct Case {
        const wchar_t* text;
        const wchar_t* message;
    };
    const Case cases[] = {
        {L"[bundle]\ninstaled = 1\n", L"instaled = 1: unknown key"},
        {L"[package A]\nstate = gone\n", L"state = gone: bad value"},
        {L"[packages]\n", L"unknown section [packages]"},
        {L"[package]\n", L"unknown section [package]"},
        {L"key = value\n", L"line 1: expected [section] or key = value"},
        {L"[ui]\nstart = maybe\n", L"start = maybe: bad value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SampleBundle b;
        std::wstring error;
        EXPECT_FALSE(Load(c.text, &b, &error));
        // The message only has to occur within the error, so text around it may change freely.
        EXPECT_NE(error.find(c.message), std::wstring::npos) << error;
    }
}
