// The setup manager driven directly, for what a whole run through the engine cannot reach: every operation's
// guard, the upgrade-control component's relation at the start, and the message shown before apply.
#include <gtest/gtest.h>

#include <functional>

#include "BundleEngineDouble.h"
#include "FolderAppInfo.h"
#include "ManagedUIDouble.h"
#include "ModuleFolder.h"
#include "ScratchFiles.h"
#include "app/StandardSetupManager.h"
#include "logging/StandardLogging.h"
#include "ResultCodes.h"

using setup_test::FolderAppInfo;

namespace {

using test_support::H;
constexpr wchar_t kGuardLine[] = L"A function was called before the Setup Manager was initialized";

// A bundle of two packages; Core is the upgrade-control component.
const char kSettings[] =
    "[default]\r\nComponents=Core|Tools\r\n"
    "[repair]\r\nComponents=Core|Tools\r\n"
    "[Core]\r\nComponentId=Core\r\n"
    "[Tools]\r\nComponentId=Tools\r\n";
const char kData[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<BootstrapperApplicationData xmlns=\"http://schemas.microsoft.com/wix/2010/BootstrapperApplicationData\">\r\n"
    "  <WixPackageProperties Package=\"Core\" />\r\n"
    "  <WixPackageProperties Package=\"Tools\" />\r\n"
    "  <StandardSetupPackageData UpgradeControlMSIComponentId=\"Core\" />\r\n"
    "</BootstrapperApplicationData>\r\n";

// A product's manager with a message to show before apply.
class MessageManager final : public StandardSetupManager {
public:
    explicit MessageManager(HRESULT result, std::wstring message) : result_(result), message_(std::move(message)) {}
    HRESULT GetVerifySetupMessage(std::wstring* message) override {
        *message = message_;
        return result_;
    }

private:
    HRESULT result_;
    std::wstring message_;
};

// A manager over the real configuration, user-interface bridge and component parts, with the configuration files
// in a folder of its own, the engine double recording what is asked of it and the user-interface double answering.
template <typename Manager = StandardSetupManager>
struct ManagerRig {
    const raii::CoInit com;  // this thread plays the bundle engine's, which has COM initialized
    test_support::ScratchFolder folder;
    setup_test::ModuleFolder module{folder.path()};
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    raii::ComPtr<ManagedUIDouble> ui;
    raii::ComPtr<StandardLogging> logging = MakeComObject<StandardLogging>();
    raii::ComPtr<Manager> manager;
    BOOTSTRAPPER_COMMAND command{};

    template <typename... Args>
    explicit ManagerRig(const UIScript& script = UIScript{}, Args&&... args)
        : ui(MakeComObject<ManagedUIDouble>(script)), manager(MakeComObject<Manager>(std::forward<Args>(args)...)) {
        test_support::WriteAnsi(folder / L"Settings.ini", kSettings);
        test_support::WriteAnsi(folder / L"BootstrapperApplicationData.xml", kData);
        logging->Initialize(engine.get());
        engine->SetString(L"WixBundleName", L"Setup manager test");
        engine->SetString(L"WixBundleOriginalSourceFolder", folder.path() + L"\\");
        command.action = BOOTSTRAPPER_ACTION_INSTALL;
        command.display = BOOTSTRAPPER_DISPLAY_FULL;
        command.wzCommandLine = const_cast<LPWSTR>(L"");
    }
    ~ManagerRig() {
        manager.reset();
        ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Orinthal\\Installer\\Setup manager test", KEY_WOW64_64KEY, 0);
    }

    HRESULT Initialize() {
        const auto appInfo = MakeComObject<FolderAppInfo>(module.get(), folder.path());
        return manager->Initialize(engine.get(), &command, ui->AsStandardUI(), appInfo.get(), logging.get(), false);
    }
};

}  // namespace

// Every operation of a manager whose Initialize failed logs the guard line with its own code and returns it;
// nothing is called through a part it does not have.
TEST(SetupManagerGuards, EveryOperationNamesItsOwnCode) {
    ManagerRig<> rig;
    // A missing command record fails the configuration manager's Initialize: the manager stays uninitialized.
    ASSERT_EQ(
        rig.manager->Initialize(rig.engine.get(), nullptr, rig.ui->AsStandardUI(), nullptr, rig.logging.get(), false),
        E_INVALIDARG);
    StandardSetupManager& m = *rig.manager.get();
    bool flag = false;
    BOOTSTRAPPER_REQUEST_STATE state = BOOTSTRAPPER_REQUEST_STATE_PRESENT;
    const struct {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT code;
    } cases[] = {
        {"HandleConfiguration", [&] { return m.HandleConfiguration(&flag, false); }, H(0x8A280215)},
        {"StartSetup", [&] { return m.StartSetup(&flag, false); }, H(0x8A280013)},
        {"Shutdown", [&] { return m.Shutdown(&flag, &flag); }, H(0x8A280014)},
        {"AddRelatedBundle",
         [&] {
             return m.AddRelatedBundle(L"B", BOOTSTRAPPER_RELATED_OPERATION_NONE, BOOTSTRAPPER_RELATION_UPGRADE, 1);
         },
         H(0x8A280015)},
        {"GetRelatedBundleRequestedState", [&] { return m.GetRelatedBundleRequestedState(L"B", &state); },
         H(0x8A280016)},
        {"GetComponentRequestedState", [&] { return m.GetComponentRequestedState(L"P", &state); }, H(0x8A280017)},
        {"SetProgress", [&] { return m.SetProgress(5); }, H(0x8A280018)},
        {"ResolveSource", [&] { return m.ResolveSource(L"P", L"l", L"d", &flag); }, H(0x8A280019)},
        {"HandleRelatedMsiPackage",
         [&] { return m.HandleRelatedMsiPackage(L"P", L"{C}", TRUE, 1, BOOTSTRAPPER_RELATED_OPERATION_NONE); },
         H(0x8A280026)},
        {"HandleComponentReboot", [&] { return m.HandleComponentReboot(L"P", BOOTSTRAPPER_APPLY_RESTART_REQUIRED); },
         H(0x8A280124)},
        {"SetUIState", [&] { return m.SetUIState(UI_STATE_PLANNING, true); }, H(0x8A280125)},
        {"SetCurrentComponent", [&] { return m.SetCurrentComponent(L"P"); }, H(0x8A280126)},
        {"HandleError", [&] { return m.HandleError(E_FAIL, nullptr); }, H(0x8A280127)},
        {"SetComponentInstalled", [&] { return m.SetComponentInstalled(L"P", BOOTSTRAPPER_PACKAGE_STATE_PRESENT); },
         H(0x8A280128)},
        {"SetComponentAcquire", [&] { return m.SetComponentAcquire(L"P", BOOTSTRAPPER_CACHE_OPERATION_COPY, L"s"); },
         H(0x8A280129)},
        {"CreateAcquireError", [&] { return m.CreateAcquireError(L"P", E_FAIL); }, H(0x8A280130)},
        {"CreateVerifyError", [&] { return m.CreateVerifyError(L"P", E_FAIL); }, H(0x8A280133)},
        {"CreateExecuteError", [&] { return m.CreateExecuteError(L"P", E_FAIL); }, H(0x8A280133)},
        {"IsRelatedBundle", [&] { return m.IsRelatedBundle(L"B", &flag); }, H(0x8A280160)},
        {"HandleRelatedBundleReboot",
         [&] { return m.HandleRelatedBundleReboot(L"B", BOOTSTRAPPER_APPLY_RESTART_REQUIRED); }, H(0x8A280161)},
        {"HandleSetupLanguages", [&] { return m.HandleSetupLanguages(); }, H(0x8A280164)},
        {"HandleVerifySetupMessage", [&] { return m.HandleVerifySetupMessage(); }, H(0x8A280204)},
        {"UpdateBurnVariables", [&] { return m.UpdateBurnVariables(); }, H(0x8A280273)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.code);
        EXPECT_TRUE(rig.engine->LogContains(
            fmt::Format(L"SetupApp: %ls, 0x%08lX", kGuardLine, static_cast<unsigned long>(c.code))));
    }
    // The error that could not be shown still failed the run, once.
    EXPECT_TRUE(m.IsFailed());
    EXPECT_TRUE(m.IsErrorShown());
    EXPECT_FALSE(m.IsCancelled());
    EXPECT_FALSE(m.ShouldIgnoreLocalNotFound(L"P", H(0x80070002)));
    EXPECT_EQ(m.GetBurnAction(), BOOTSTRAPPER_ACTION_UNKNOWN);
    EXPECT_TRUE(rig.engine->LogContains(L"SetupApp: Failed to convert process action. SetupAction: 0"));
    EXPECT_EQ(rig.ui->CallCount(L"OnError"), 0u);
}

// The upgrade-control component decides whether an install counts as an upgrade: its related MSI packages
// (a newer one ends the install), else whether it is installed already. A repair does not look.
TEST(SetupManagerStart, UpgradeControlComponentDecidesAboutTheUpgrade) {
    const struct {
        const char* name;
        BOOTSTRAPPER_ACTION action;
        std::vector<BOOTSTRAPPER_RELATED_OPERATION> relations;  // related MSI packages of Core
        bool coreInstalled;
        HRESULT result;
        short offeredAsUpgrade;
        const wchar_t* line;
    } cases[] = {
        {"newer version only",
         BOOTSTRAPPER_ACTION_INSTALL,
         {BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE},
         false,
         H(0x8A280A19),
         0,
         L"SetupApp: The Upgrade Control MSI component is a downgrade."},
        {"older version",
         BOOTSTRAPPER_ACTION_INSTALL,
         {BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE},
         false,
         S_OK,
         1,
         L"SetupApp: The Upgrade Control MSI component is a upgrade."},
        {"older and newer",
         BOOTSTRAPPER_ACTION_INSTALL,
         {BOOTSTRAPPER_RELATED_OPERATION_MINOR_UPDATE, BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE},
         false,
         S_OK,
         0,
         nullptr},
        {"installed already",
         BOOTSTRAPPER_ACTION_INSTALL,
         {},
         true,
         S_OK,
         1,
         L"SetupApp: The Upgrade Control MSI component is already installed. Setup will be treated as an upgrade."},
        {"repair", BOOTSTRAPPER_ACTION_REPAIR, {BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE}, true, S_OK, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerRig<> rig;
        rig.engine->SetCondition(L"VersionNT64", true);
        rig.command.action = c.action;
        ASSERT_EQ(rig.Initialize(), S_OK);
        const bool bundleInstalled = c.action == BOOTSTRAPPER_ACTION_REPAIR;
        bool exit = false;
        ASSERT_EQ(rig.manager->HandleConfiguration(&exit, bundleInstalled), S_OK) << rig.engine->LogText();
        for (const auto operation : c.relations)
            ASSERT_EQ(rig.manager->HandleRelatedMsiPackage(L"Core", L"{C}", TRUE, 1, operation), S_OK);
        ASSERT_EQ(rig.manager->SetComponentInstalled(L"Core", c.coreInstalled ? BOOTSTRAPPER_PACKAGE_STATE_PRESENT
                                                                              : BOOTSTRAPPER_PACKAGE_STATE_ABSENT),
                  S_OK);
        bool complete = false;
        EXPECT_EQ(rig.manager->StartSetup(&complete, bundleInstalled), c.result) << rig.engine->LogText();
        if (c.line) {
            EXPECT_TRUE(rig.engine->LogContains(c.line));
        }
        if (SUCCEEDED(c.result)) {
            ASSERT_TRUE(rig.ui->Proposal());
            EXPECT_EQ(rig.ui->Proposal()->isUpgrade, c.offeredAsUpgrade);
        } else {
            EXPECT_EQ(rig.ui->CallCount(L"OnStartup"), 0u);
        }
    }
}

// The message before apply: shown as a message object when the product's manager has one, an empty one is
// logged and left out, and the framework's own answer (none) shows nothing.
TEST(SetupManagerApply, VerifySetupMessageIsShownWhenThereIsOne) {
    const struct {
        const char* name;
        HRESULT answer;
        const wchar_t* message;
        HRESULT result;
        const wchar_t* shown;  // the user interface's call, or none
        const wchar_t* line;
    } cases[] = {
        {"a message", S_OK, L"Close the product first.", S_OK,
         L"OnVerifySetupMessage(type=24, code=0x00000000, param1=Close the product first.)",
         L"SetupApp: Handling UI Message for Popup at Launch: Close the product first."},
        {"an empty message", S_OK, L"", S_FALSE, nullptr,
         L"SetupApp: Retrieved UI message for verify setup was empty. Not setting UI Message and continuing."},
        {"none", E_NOTIMPL, L"", S_FALSE, nullptr, nullptr},
        {"a failure", E_ACCESSDENIED, L"", E_ACCESSDENIED, nullptr,
         L"SetupApp: Failed to Handle UI Message for verify setup., 0x80070005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManagerRig<MessageManager> rig(UIScript{}, c.answer, c.message);
        ASSERT_EQ(rig.Initialize(), S_OK);
        EXPECT_EQ(rig.manager->HandleVerifySetupMessage(), c.result);
        if (c.shown) {
            EXPECT_NE(rig.ui->CallText().find(c.shown), std::wstring::npos) << rig.ui->CallText();
        } else {
            EXPECT_EQ(rig.ui->CallCount(L"OnVerifySetupMessage"), 0u);
        }
        if (c.line) {
            EXPECT_TRUE(rig.engine->LogContains(c.line)) << rig.engine->LogText();
        }
    }
}
