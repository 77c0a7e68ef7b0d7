// Primwick.dll's two exports as the managed host calls them: undecorated, by name, from the real library.
#include <gtest/gtest.h>
#include <windows.h>

#include "BundleEngineDouble.h"
#include "DialogDriver.h"
#include "ScratchFiles.h"
#include "bundle/BootstrapperApplication.h"

namespace {

using CreateFunction = HRESULT(WINAPI*)(HRESULT, IBootstrapperEngine*, const BOOTSTRAPPER_COMMAND*,
                                        IBootstrapperApplication**);
using DestroyFunction = void(WINAPI*)();

struct Primwick {
    Primwick() : library(::LoadLibraryW((test_support::ProgramFolder() + L"\\Primwick.dll").c_str())) {
        create = reinterpret_cast<CreateFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library.get(), "MbaPrereqBootstrapperApplicationCreate")));
        destroy = reinterpret_cast<DestroyFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library.get(), "MbaPrereqBootstrapperApplicationDestroy")));
    }
    raii::Library library;
    CreateFunction create = nullptr;
    DestroyFunction destroy = nullptr;
};

}  // namespace

TEST(PrimwickExports, CreateHandsOutTheApplicationAndDestroyLetsItGo) {
    Primwick primwick;
    ASSERT_TRUE(primwick.create && primwick.destroy);
    auto engine = MakeComObject<BundleEngineDouble>();
    engine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\bundle\\");
    BOOTSTRAPPER_COMMAND command{};
    command.action = BOOTSTRAPPER_ACTION_INSTALL;
    command.display = BOOTSTRAPPER_DISPLAY_FULL;
    IBootstrapperApplication* application = nullptr;

    EXPECT_EQ(E_INVALIDARG, primwick.create(S_OK, nullptr, &command, &application));
    EXPECT_EQ(E_INVALIDARG, primwick.create(S_OK, engine.get(), nullptr, &application));
    EXPECT_EQ(E_INVALIDARG, primwick.create(S_OK, engine.get(), &command, nullptr));

    ASSERT_EQ(S_OK, primwick.create(E_FAIL, engine.get(), &command, &application));
    ASSERT_NE(nullptr, application);
    IBootstrapperApplication* again = nullptr;
    EXPECT_EQ(S_OK, application->QueryInterface(IID_IBootstrapperApplication, reinterpret_cast<void**>(&again)));
    again->Release();
    application->Release();  // the host's reference; the module keeps its own until Destroy
    primwick.destroy();
    primwick.destroy();  // nothing held any more: nothing happens
    EXPECT_TRUE(engine->Violations().empty()) << engine->ViolationText();
}

TEST(PrimwickExports, DestroyWithoutCreateDoesNothing) {
    Primwick primwick;
    ASSERT_TRUE(primwick.destroy);
    primwick.destroy();
}
