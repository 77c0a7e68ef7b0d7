// Whole runs of Tidewell.exe with component installers: install (an installer beside the bundle, one
// downloaded from the loopback server after a failed address, a Windows Installer package, and a device),
// then repair, then uninstall, each as the bundle starts it.
#include "RunnerFixture.h"
#include "ProductFixture.h"

#include "Utility.h"

#include <msi.h>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tidewell_test;

namespace {

const std::wstring RunA = L"{5A1C2E10-0B7D-4C31-9E11-7A0D3B1F0011}";

std::wstring ServerAddress(const wchar_t* name = L"TIDEWELL_TEST_HTTP") {
    wchar_t value[256] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 256);
    if (length == 0 || length >= 256) throw std::runtime_error("the test servers are not running");
    return value;
}

class InstallerRoads : public ProductFixture {
protected:
    InstallerRoads() {
        MakeFolders(tmp);
        MakeFolders(toolFolder);
        ::SetEnvironmentVariableW(L"COMPONENT_INSTALLER_CALLS", calls.c_str());
        ::SetEnvironmentVariableW(L"TIDEWELL_PROBE_ADDRESS", (L"http://" + ServerAddress() + L"/status/200").c_str());
        if (!::CopyFileW(InstallerDouble().c_str(), (source + L"\\ComponentInstaller.exe").c_str(), FALSE) ||
            !::CopyFileW(Package(L"RunA").c_str(), (source + L"\\RunA.msi").c_str(), FALSE) ||
            !::CopyFileW((BuildFolder() + L"\\test-doubles\\perimond\\Perimond.exe").c_str(),
                         (toolFolder + L"\\Perimond.exe").c_str(), FALSE))
            throw std::runtime_error("cannot lay out the bundle's files");
        RemovePackage();
    }
    ~InstallerRoads() override {
        ::SetEnvironmentVariableW(L"COMPONENT_INSTALLER_CALLS", nullptr);
        ::SetEnvironmentVariableW(L"TIDEWELL_PROBE_ADDRESS", nullptr);
        ::SetEnvironmentVariableW(L"TIDEWELL_DOWNLOAD_TIMEOUT_MS", nullptr);
        RemoveTree(ProgramFiles + L"\\Orinthal\\" + product);
        RemovePackage();
    }

    // A package left installed by an earlier run that failed half-way.
    static void RemovePackage() {
        DWORD exitCode = 0, error = 0;
        Utility::LaunchStep step = Utility::LaunchStep::Start;
        if (::MsiQueryProductStateW(RunA.c_str()) == INSTALLSTATE_DEFAULT)
            Utility::LaunchAndWait(Utility::SystemProgramPath(L"msiexec.exe"), L"/qn /x " + RunA, SW_HIDE, &exitCode,
                                   &error, &step);
    }

    std::vector<InstallerCall> TakeCalls() {
        auto result = InstallerCalls(calls);
        ::DeleteFileW(calls.c_str());
        return result;
    }

    // Nothing of a run's downloads stays in the temporary folder.
    bool DownloadFolderLeft() const {
        WIN32_FIND_DATAW data = {};
        const HANDLE find = ::FindFirstFileW((tmp + L"\\TidewellDownload-*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return false;
        ::FindClose(find);
        return true;
    }

    const std::wstring tmp = temp / L"Tmp";
    const std::wstring calls = temp / L"calls.txt";
    const std::wstring toolFolder = ProgramFiles + L"\\Orinthal\\" + product + L"\\" + version;
};

}  // namespace

TEST_F(InstallerRoads, InstallRepairAndUninstallRunTheComponents) {
    const std::string http = Narrow(ServerAddress());
    WriteBytes(settings,
               "[options]\r\nAdditionalComponents=Local|Fetched|Package\r\n"
               "[Local]\r\nName=Local Tool\r\nFile=ComponentInstaller.exe\r\ninstallArguments=/install\r\n"
               "repairArguments=/repair\r\nuninstallArguments=/uninstall\r\n"
               "[Fetched]\r\nName=Fetched Tool\r\nFile=Fetched\\Setup.exe\r\nArguments=/fetched TOKEN=s3cret\r\n"
               "URL=http://" +
                   http + "/files/Missing.exe;http://" + http +
                   "/files/ComponentInstaller.exe\r\n"
                   "[Package]\r\nName=Run Package\r\nFile=msiexec\r\nArguments=/qn /i RunA.msi\r\n"
                   "ProductCode=" +
                   Narrow(RunA) +
                   "\r\nUpgradeCode={5A1C2E10-0B7D-4C31-9E11-7A0D3B1F00BB}\r\n"
                   "[Devices]\r\nAddSpeechSynthesizer1=Eloquence|enu|eloq\r\n");

    // Install: every component runs; the downloaded one from the run's private folder, which goes with it.
    ASSERT_EQ(0u, RunTidewell(Arguments(L"install", L"--sourcedir " + Quote(source)), tmp));
    auto installCalls = TakeCalls();
    ASSERT_EQ(2u, installCalls.size());
    EXPECT_EQ(source + L"\\ComponentInstaller.exe", installCalls[0].program);
    EXPECT_EQ(L"/install", installCalls[0].arguments);
    EXPECT_EQ(tmp, installCalls[1].program.substr(0, tmp.size()));
    EXPECT_NE(std::wstring::npos, installCalls[1].program.find(L"\\TidewellDownload-"));
    EXPECT_EQ(L"/fetched TOKEN=s3cret", installCalls[1].arguments);
    EXPECT_FALSE(DownloadFolderLeft());
    EXPECT_EQ(INSTALLSTATE_DEFAULT, ::MsiQueryProductStateW(RunA.c_str()));
    EXPECT_TRUE(Exists(toolFolder + L"\\Perimond.calls.txt"));  // the device step ran as well
    EXPECT_TRUE(Exists(temp / L"Logs\\Run Package.log"));
    EXPECT_TRUE(Exists(temp / L"Logs\\InternetUtility.log"));
    auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadInstaller status: DownloadFile result: 58."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadInstaller status: DownloadFile result: 0."));
    for (const auto& message : messages) EXPECT_EQ(std::wstring::npos, message.find(L"s3cret")) << message;
    EXPECT_EQ(std::string::npos, ReadBytes(temp / L"Logs\\InternetUtility.log").find("s3cret"));

    // Repair: the repair arguments; the installed package runs again, the download is made again.
    ASSERT_EQ(0u, RunTidewell(Arguments(L"repair", L"--sourcedir " + Quote(source)), tmp));
    auto repairCalls = TakeCalls();
    ASSERT_EQ(2u, repairCalls.size());
    EXPECT_EQ(L"/repair", repairCalls[0].arguments);
    EXPECT_EQ(L"/fetched TOKEN=s3cret", repairCalls[1].arguments);
    EXPECT_FALSE(DownloadFolderLeft());
    EXPECT_EQ(INSTALLSTATE_DEFAULT, ::MsiQueryProductStateW(RunA.c_str()));

    // Uninstall from the kept settings file: the package goes by its product code; the components without
    // codes count as not installed and are left alone.
    ASSERT_EQ(0u, RunTidewell(Arguments(L"uninstall"), tmp));
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_NE(INSTALLSTATE_DEFAULT, ::MsiQueryProductStateW(RunA.c_str()));
    EXPECT_FALSE(Exists(info + L"\\AdditionalSettings.ini"));
    messages = Messages();
    EXPECT_TRUE(HasMessageContaining(messages, L"with arguments [/qn /x " + RunA + L" REBOOT=***"));
    EXPECT_TRUE(HasMessage(messages, L"App::Run status: Returning EXIT_SUCCESS."));
}

TEST_F(InstallerRoads, AnInstallWhoseComponentsAllFailFails) {
    WriteBytes(settings,
               "[options]\r\nAdditionalComponents=Nowhere|Refused\r\n"
               "[Nowhere]\r\nName=Nowhere\r\nFile=Nowhere.exe\r\n"
               "[Refused]\r\nName=Refused\r\nFile=ComponentInstaller.exe\r\nArguments=/exit=1603\r\n"
               "FailCodes=1603\r\n");
    EXPECT_EQ(0u, RunTidewell(Arguments(L"install", L"--sourcedir " + Quote(source)), tmp));
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages,
                           L"AdditionalSettingsFile::InstallAdditionalComponents failed: All additional components "
                           L"installers failed."));
    EXPECT_EQ(1u, TakeCalls().size());
}

// A File that names the source folder itself, with or without its trailing backslash (or cut to it by a zero byte,
// as a damaged file is), is no installer: it is refused before anything starts, as a missing installer is, and the
// run goes on with the next component and ends.
TEST_F(InstallerRoads, AFileThatNamesAFolderIsRefusedAndTheRunGoesOn) {
    static const char kSettings[] =
        "[options]\r\nAdditionalComponents=Bare|Slash|Cut|Local\r\n"
        "[Bare]\r\nName=Bare\r\nFile=${SourceDir}\r\n"
        "[Slash]\r\nName=Slash\r\nFile=${SourceDir}\\\r\n"
        "[Cut]\r\nName=Cut\r\nFile=${SourceDir}\0\\ComponentInstaller.exe\r\n"
        "[Local]\r\nName=Local Tool\r\nFile=ComponentInstaller.exe\r\nArguments=/local\r\n";
    WriteBytes(settings, std::string(kSettings, sizeof kSettings - 1));
    ASSERT_EQ(0u, RunTidewell(Arguments(L"install", L"--sourcedir " + Quote(source)), tmp));
    const auto calls = TakeCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"/local", calls[0].arguments);
    const auto messages = Messages();
    const auto refusals = [&](const std::wstring& folder) {
        return std::count(
            messages.begin(), messages.end(),
            L"InstallUtility::RunInstaller failed: The installer path names a folder, not a file: " + folder + L".");
    };
    EXPECT_EQ(2, refusals(source));  // the bare name and the cut one
    EXPECT_EQ(1, refusals(source + L"\\"));
    for (const auto& message : messages) EXPECT_EQ(std::wstring::npos, message.find(L"Launching \"" + source + L"\""));
}

// A component whose first address is an FTP server that goes quiet half-way through the file: the download ends at
// the bound, the next address brings the installer, which runs, and Tidewell.exe ends although the call it gave up
// never returns.
TEST_F(InstallerRoads, AStalledFtpDownloadGivesWayToTheNextAddress) {
    const std::string ftp = "ftp://" + Narrow(ServerAddress(L"TIDEWELL_TEST_FTP"));
    ::SetEnvironmentVariableW(L"TIDEWELL_DOWNLOAD_TIMEOUT_MS", L"2000");
    WriteBytes(settings,
               "[options]\r\nAdditionalComponents=Fetched\r\n"
               "[Fetched]\r\nName=Fetched Tool\r\nFile=Fetched\\Setup.exe\r\nArguments=/fetched\r\nURL=" +
                   ftp + "/HalfStallComponentInstaller.exe;" + ftp + "/ComponentInstaller.exe\r\n");
    ASSERT_EQ(0u, RunTidewell(Arguments(L"install", L"--sourcedir " + Quote(source)), tmp));
    const auto calls = TakeCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(L"/fetched", calls[0].arguments);
    EXPECT_FALSE(DownloadFolderLeft());
    const auto messages = Messages();
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadInstaller status: DownloadFile result: 12002."));
    EXPECT_TRUE(HasMessage(messages, L"InstallUtility::DownloadInstaller status: DownloadFile result: 0."));
    EXPECT_TRUE(HasMessage(messages, L"App::Run status: Returning EXIT_SUCCESS."));
    EXPECT_NE(std::string::npos,
              ReadBytes(temp / L"Logs\\InternetUtility.log").find("Wait - No notification for the available data"));
}
