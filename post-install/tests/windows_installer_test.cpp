// Windows Installer queries and decisions against real packages (built with wixl) that the prefix's
// Windows Installer installs: UnitA 1.0 is installed for the whole suite; UnitA 0.9 and 2.0 share its product
// code, UnitB shares its upgrade code, NoUpgrade has none.
#include "RunnerFixture.h"

#include "InstallUtility.h"
#include "Utility.h"

#include "common/Raii.h"

#include <msi.h>
#include <msiquery.h>

#include <gtest/gtest.h>

using namespace tidewell_test;

namespace {

const std::wstring UnitA = L"{5A1C2E10-0B7D-4C31-9E11-7A0D3B1F0001}";
const std::wstring UnitB = L"{5A1C2E10-0B7D-4C31-9E11-7A0D3B1F0002}";
const std::wstring UnitUpgrade = L"{5A1C2E10-0B7D-4C31-9E11-7A0D3B1F00AA}";

// Runs the system's msiexec with `arguments` and returns its exit code.
DWORD Msiexec(const std::wstring& arguments) {
    DWORD exitCode = 0;
    DWORD error = 0;
    Utility::LaunchStep step = Utility::LaunchStep::Start;
    if (!Utility::LaunchAndWait(Utility::SystemProgramPath(L"msiexec.exe"), arguments, SW_HIDE, &exitCode, &error,
                                &step))
        return error;
    return exitCode;
}

bool IsInstalled(const std::wstring& productCode) {
    return ::MsiQueryProductStateW(productCode.c_str()) == INSTALLSTATE_DEFAULT;
}

class WindowsInstaller : public RunnerFixture {
protected:
    static void SetUpTestSuite() {
        Msiexec(L"/qn /x " + UnitB);
        ASSERT_EQ(0u, Msiexec(L"/qn /i \"" + Package(L"UnitA_1_0") + L"\""));
    }
    static void TearDownTestSuite() { Msiexec(L"/qn /x " + UnitA); }
};

}  // namespace

TEST_F(WindowsInstaller, APackageTellsItsCodesAndVersion) {
    std::wstring product, upgrade, version;
    ASSERT_TRUE(InstallUtility::GetPackageCodes(Package(L"UnitA_0_9"), &product, &upgrade, &version));
    EXPECT_EQ(UnitA, product);
    EXPECT_EQ(UnitUpgrade, upgrade);
    EXPECT_EQ(L"0.9.0", version);

    // What a package lacks reads as empty, also into strings that held the codes of another package.
    EXPECT_FALSE(InstallUtility::GetPackageCodes(Package(L"NoUpgrade"), &product, &upgrade, &version));
    EXPECT_EQ(L"{5A1C2E10-0B7D-4C31-9E11-7A0D3B1F0003}", product);
    EXPECT_TRUE(upgrade.empty());
    EXPECT_FALSE(InstallUtility::GetPackageCodes(temp / L"none.msi", &product, &upgrade, &version));

    raii::MsiHandle database;
    ASSERT_EQ(ERROR_SUCCESS, ::MsiOpenDatabaseW(Package(L"UnitA_1_0").c_str(), MSIDBOPEN_READONLY, database.put()));
    std::wstring value = L"kept";
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, InstallUtility::GetPackageProperty(database.get(), L"NoSuchProperty", &value));
    EXPECT_EQ(L"kept", value);
    EXPECT_EQ(ERROR_INVALID_PARAMETER, InstallUtility::GetPackageProperty(0, L"ProductCode", &value));
    EXPECT_EQ(ERROR_SUCCESS, InstallUtility::GetPackageProperty(database.get(), L"Manufacturer", &value));
    EXPECT_EQ(L"Orinthal Test", value);
}

TEST_F(WindowsInstaller, TheInstalledVersionStateComparesWithTheSameProductOnly) {
    ASSERT_TRUE(IsInstalled(UnitA));
    struct Case {
        std::wstring installer;
        std::wstring productCode;
        std::wstring upgradeCode;
        int expected;
    };
    const std::wstring setup = source + L"\\setup.exe";
    const Case cases[] = {
        {Package(L"UnitA_1_0"), L"", L"", kInstalledSame},
        {Package(L"UnitA_0_9"), L"", L"", kInstalledOlder},
        {Package(L"UnitA_2_0"), L"", L"", kInstalledNewer},
        {Package(L"UnitB_1_0"), L"", L"", kInstalledAbsent},  // another product under the same upgrade code
        {Package(L"NoUpgrade"), UnitA, UnitUpgrade, kInstalledAbsent},
        {setup, UnitA, UnitUpgrade, kInstalledNewer},  // no version of its own against an installed one
        {setup, UnitB, UnitUpgrade, kInstalledAbsent},
        {setup, UnitA, L"", kInstalledAbsent},
        {L"", UnitA, UnitUpgrade, kInstalledAbsent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installer + L" " + c.productCode);
        EXPECT_EQ(c.expected, InstallUtility::GetInstallerVersionState(c.installer, c.productCode, c.upgradeCode));
    }
    const auto runner = Runner();
    EXPECT_EQ(1, runner->RunCheckExistence(L"ProductVersion|1|1.0", UnitA));
    EXPECT_EQ(0, runner->RunCheckExistence(L"ProductVersion|1|1.0.1", UnitA));
    EXPECT_EQ(0, runner->RunCheckExistence(L"ProductVersion|1|0.1", UnitB));
}

TEST_F(WindowsInstaller, TheDecisionFollowsModeRulesAndInstalledVersion) {
    struct Case {
        const wchar_t* mode;
        std::wstring installer;
        bool forceRun;
        const wchar_t* rules;
        bool run;
        bool reinstall;
        bool codes = false;  // the section names UnitA's product and upgrade codes
    };
    const std::wstring present = source + L"\\present.txt";
    const std::wstring setup = source + L"\\setup.exe";
    WriteBytes(present, "x");
    const Case cases[] = {
        {L"install", Package(L"UnitA_1_0"), false, L"", false, false},  // skipped because of version
        {L"install", Package(L"UnitA_2_0"), false, L"", false, false},
        {L"repair", Package(L"UnitA_1_0"), false, L"", true, false},
        {L"install", Package(L"UnitA_1_0"), true, L"", true, false},
        {L"install", Package(L"UnitA_1_0"), false, L"File|3|present", true, true},  // rule asks: reinstall
        {L"install", Package(L"UnitA_0_9"), false, L"", true, true},                // older: a reinstall
        {L"install", Package(L"UnitB_1_0"), false, L"", true, false},
        {L"install", Package(L"UnitB_1_0"), false, L"File|0|present", false, false},
        {L"uninstall", Package(L"UnitA_2_0"), false, L"", true, false},
        {L"uninstall", Package(L"UnitB_1_0"), false, L"", false, false},
        {L"Uninstall", setup, false, L"", false, false},  // no codes: not installed
        // An installer that is no package, for a product installed at any version: only a repair, a forced run
        // or a rule that asks for it runs it, and never as a reinstall unless a rule asked.
        {L"install", setup, false, L"", false, false, true},
        {L"repair", setup, false, L"", true, false, true},
        {L"install", setup, true, L"", true, false, true},
        {L"install", setup, false, L"File|1|present", true, true, true},
        {L"uninstall", setup, false, L"", true, false, true},
    };
    const auto runner = Runner();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.mode) + L" " + c.installer + L" " + c.rules);
        ComponentInfo info;
        info.forceRun = c.forceRun;
        if (c.codes) {
            info.productCode = UnitA;
            info.upgradeCode = UnitUpgrade;
        }
        info.checkExistence = c.rules;
        if (!info.checkExistence.empty()) info.checkExistence.replace(info.checkExistence.find(L"present"), 7, present);
        bool reinstall = false;
        EXPECT_EQ(c.run, runner->ShouldRunInstaller(c.mode, c.installer, info, &reinstall));
        EXPECT_EQ(c.reinstall, reinstall);
    }
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages,
                           L"InstallUtility::ShouldRunInstaller status: Skipping this installer because of version."));
    EXPECT_TRUE(HasMessage(
        messages,
        L"InstallUtility::ShouldRunInstaller status: Installer is the same or newer but bypassing the skip."));
    EXPECT_TRUE(HasMessage(
        messages,
        L"InstallUtility::ShouldRunInstaller status: Skipping this installer because of CheckExistence rules."));
}

TEST_F(WindowsInstaller, PackagesAreInstalledAndRemovedThroughTheSystemsMsiexec) {
    // A program named msiexec.exe beside the package must never be the one started.
    ASSERT_TRUE(::CopyFileW(Package(L"UnitB_1_0").c_str(), (source + L"\\UnitB.msi").c_str(), FALSE));
    ASSERT_TRUE(::CopyFileW(InstallerDouble().c_str(), (source + L"\\msiexec.exe").c_str(), FALSE));
    WriteSettings("[B]\nName=Unit B\nFile=msiexec\nArguments=/qn /i UnitB.msi\nProductCode=" +
                  std::string(UnitB.begin(), UnitB.end()) +
                  "\nUpgradeCode=" + std::string(UnitUpgrade.begin(), UnitUpgrade.end()) + "\n");
    const auto runner = Runner();

    EXPECT_EQ(0u, runner->RunInstaller(L"B", L"install"));
    EXPECT_TRUE(IsInstalled(UnitB));
    EXPECT_TRUE(Exists(logs + L"\\Unit B.log"));  // msiexec's own verbose log, named after the component

    EXPECT_EQ(0u, runner->RunInstaller(L"B", L"uninstall"));  // by product code, no arguments of its own
    EXPECT_FALSE(IsInstalled(UnitB));
    EXPECT_TRUE(Calls().empty());

    const auto messages = Messages();
    const std::wstring msiexec = Utility::SystemProgramPath(L"msiexec.exe");
    EXPECT_TRUE(HasMessageContaining(messages, L"InstallUtility::RunProgram status: Launching \"" + msiexec +
                                                   L"\" with arguments [/qn /i UnitB.msi /l*v \""));
    EXPECT_TRUE(HasMessageContaining(messages, L"with arguments [/qn /x " + UnitB + L" REBOOT=***"));
}
