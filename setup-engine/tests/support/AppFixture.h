#pragma once
// A StandardSetupApp wired to the bundle-engine double (recording only) and the setup-manager double.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "AsciiText.h"
#include "BundleEngineDouble.h"
#include "SetupManagerDouble.h"
#include "app/StandardSetupApp.h"
#include "logging/StandardLogging.h"

class AppFixture : public ::testing::Test {
protected:
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    raii::ComPtr<SetupManagerDouble> manager = MakeComObject<SetupManagerDouble>();
    raii::ComPtr<StandardLogging> logging = MakeComObject<StandardLogging>();
    raii::ComPtr<StandardSetupApp> app = MakeComObject<StandardSetupApp>();

    void SetUp() override {
        logging->Initialize(engine.get());
        engine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\Bundle\\");
        ASSERT_EQ(app->Initialize(engine.get(), manager.get(), logging.get()), S_OK);
        manager->ClearCalls();
    }

    // Ends the run as the engine would, so that the elevation manager lets go of the application.
    void TearDown() override { app->OnShutdown(); }

    std::vector<std::wstring> Quits() const { return Values(BundleEngineDouble::RequestKind::Quit); }
    std::vector<std::wstring> Plans() const { return Values(BundleEngineDouble::RequestKind::Plan); }

    size_t Requests(BundleEngineDouble::RequestKind kind) const { return engine->RequestCount(kind); }

    std::vector<std::wstring> Values(BundleEngineDouble::RequestKind kind) const {
        std::vector<std::wstring> values;
        for (const auto& r : engine->Requests())
            if (r.kind == kind) values.push_back(fmt::Format(L"0x%lX", r.value));
        return values;
    }
};

// True when every expected call appears in the recorded calls, in this order (other calls may lie between).
inline ::testing::AssertionResult CallsInOrder(const std::vector<std::wstring>& calls,
                                               std::initializer_list<const wchar_t*> expected) {
    auto it = calls.begin();
    for (const wchar_t* e : expected) {
        while (it != calls.end() && *it != e) ++it;
        if (it == calls.end()) {
            std::wstring all;
            for (const auto& c : calls) all += c + L" ";
            return ::testing::AssertionFailure() << test_support::Narrow(e + (L" not found in order in: " + all));
        }
        ++it;
    }
    return ::testing::AssertionSuccess();
}
