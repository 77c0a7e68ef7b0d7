// Whole-chain runs in which something outside the system fails: each enters as the bundle engine does (Gantrel.dll,
// the managed-host double, the managed user interface over Corvane.dll) on the sample bundle, and must end with the
// right exit code and a clear log line, leaving nothing running (no program it started, no splash screen, no engine
// thread).
#include "CorvaneHost.h"
#include "AsciiText.h"
#include "ResultCodes.h"
#include "ScratchFiles.h"
#include "common/Format.h"
#include "common/Raii.h"
#include <gtest/gtest.h>
#include <tlhelp32.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using test_support::Hex;
using test_support::Narrow;
using test_support::ReadUtf8;
using test_support::Widen;

// The programs this process started that still run.
std::vector<std::wstring> ChildrenStillRunning() {
    // An id is reused once its process has gone: a process that began before this one names an earlier holder of
    // this id as its parent (Wine's services, started by the prefix's first process), and is no child of ours. Nor
    // is the desktop's explorer.exe, which Wine starts for the first window of the display, whoever opens it.
    const auto startOf = [](HANDLE process) {
        FILETIME created{}, exited{}, kernel{}, user{};
        ::GetProcessTimes(process, &created, &exited, &kernel, &user);
        return created;
    };
    const FILETIME started = startOf(::GetCurrentProcess());
    std::vector<std::wstring> running;
    const raii::UniqueHandle snapshot{::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
        if (entry.th32ParentProcessID != ::GetCurrentProcessId()) continue;
        if (::CompareStringOrdinal(entry.szExeFile, -1, L"explorer.exe", -1, TRUE) == CSTR_EQUAL) continue;
        const raii::UniqueHandle child{::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID)};
        if (child) {
            const FILETIME childStarted = startOf(child.get());
            if (::CompareFileTime(&childStarted, &started) < 0) continue;
        }
        running.push_back(entry.szExeFile);
    }
    return running;
}

// A splash window of this process that is still there.
bool OwnSplashWindowLeft() {
    for (HWND window = ::FindWindowW(L"SetupSplashWindow", nullptr); window;
         window = ::FindWindowExW(nullptr, window, L"SetupSplashWindow", nullptr)) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        if (process == ::GetCurrentProcessId()) return true;
    }
    return false;
}

// One whole-chain run: the sample bundle's chain and configuration, with every package scripted unless a case makes
// one real, in a bundle folder and a Corvane folder of its own.
struct Chain {
    test_support::ScratchFolder bundleFolder;
    std::wstring runFolder;
    SampleBundle bundle;
    std::vector<std::function<void()>> beforeRun;  // after Corvane's folder is laid out
    raii::UniqueFileHandle lockedFile;

    void Write(const std::wstring& path, const std::string& text) { test_support::WriteBytes(path, text); }
    ScriptedPackage& Package(const std::wstring& id) {
        for (auto& p : bundle.script.packages)
            if (p.id == id) return p;
        ADD_FAILURE() << "no package " << Narrow(id);
        return bundle.script.packages.front();
    }
};

const std::wstring kSample = L"Z:" SAMPLE_BUNDLE_FOLDER;

bool LoadChain(Chain& chain, const std::string& road) {
    std::wstring error;
    ScriptFile file;
    const std::wstring text = ReadUtf8(kSample + L"\\Bundle.ini") + L"\n" + Widen(road);
    if (!ScriptFile::Parse(text, &file, &error) || !SampleBundle::Load(file, &chain.bundle, &error)) {
        ADD_FAILURE() << Narrow(error);
        return false;
    }
    for (auto& p : chain.bundle.script.packages) p.msi.clear(), p.exe.clear();
    chain.bundle.script.payloadFolder = test_support::ProgramFolder();
    chain.bundle.strings.emplace_back(L"WixBundleLog", chain.bundleFolder / L"logs\\Bundle.log");
    chain.bundle.timeoutMs = 30000;
    for (const wchar_t* name : kCorvaneConfigFiles)
        ::CopyFileW((kSample + L"\\" + name).c_str(), (chain.bundleFolder / name).c_str(), FALSE);
    return true;
}

// Tidewell as the bundle runs it, with the given settings file.
void RealTidewell(Chain& chain, const std::wstring& settingsFile) {
    ScriptedPackage& p = chain.Package(L"Tidewell");
    p.exe = L"Tidewell.exe";
    p.installCommand =
        L"--mode install --sourcedir \"[OriginalSourceFolderNoTrailingBackslash]\" --log "
        L"\"[WixBundleLog_Tidewell]\" --additionalSettings \"" +
        settingsFile + L"\" --product NARV --version 2020 --fullversion [WixBundleVersion]";
}

// The component-installer double as an exe package that exits with the code.
void ExitingPackage(Chain& chain, const std::wstring& id, DWORD exitCode) {
    ScriptedPackage& p = chain.Package(id);
    p.exe = L"ComponentInstaller.exe";
    p.installCommand = fmt::Format(L"/exit=%lu", static_cast<unsigned long>(exitCode));
}

struct FaultCase {
    const char* name;
    const char* road;  // added to Bundle.ini
    std::function<void(Chain&)> arrange;
    HRESULT startResult;     // of Gantrel's Create (S_OK: the run starts)
    HRESULT exitCode;        // of the run, when it starts
    const wchar_t* logLine;  // that the engine log must hold
    std::vector<std::wstring> rolledBack;
    const wchar_t* tidewellLogLine = nullptr;  // that Tidewell's own log must hold
};

constexpr char kInstall[] = "[command]\naction = install\n[ui]\nstart = start\n";
constexpr HRESULT kInstallFailure = HRESULT_FROM_WIN32(ERROR_INSTALL_FAILURE);  // 0x80070643
// What an install of the sample chain executed before its last package, undone newest first.
const std::vector<std::wstring> kRolledBack = {L"Tidewell", L"NARVStartEnu", L"NARVLangEnu", L"NARV64"};

// A failure in the configuration at detect begin is shown to the user and answered with IDERROR, which the engine
// turns into 0x80070643, the run's exit code; the log names the cause with its own code.
const FaultCase kCases[] = {
    {"ManagedHostMissing",
     kInstall,
     [](Chain& c) { c.beforeRun.push_back([&c] { ::DeleteFileW((c.runFolder + L"\\mbahost.dll").c_str()); }); },
     HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
     S_OK,
     L"Engine: BootstrapperApplicationCreate failed, 0x8007007E",
     {}},
    {"UserInterfaceDiesWhileTheEngineWaitsForTheStart",
     "[command]\naction = install\n[ui]\nstart = vanish\n",
     nullptr,
     S_OK,
     static_cast<HRESULT>(0x8A280A03),
     L"SetupApp: WaitForSetupStart Failed, 0x8A280A03",
     {}},
    {"UserInterfaceDiesWhileTheEngineWaitsOnAnError",
     "[command]\naction = install\n[ui]\nerrorAnswer = vanish\n"
     "[package Tidewell]\nexecute = 0x80070643\nerrorText = The post-install program failed.\n",
     nullptr, S_OK, kInstallFailure, L"SetupApp: HRESULT, 0x80070643", kRolledBack},
    {"EnginePlanCallFails",
     kInstall,
     [](Chain& c) { c.bundle.script.planRequestResult = E_ACCESSDENIED; },
     S_OK,
     E_ACCESSDENIED,
     L"Engine: Plan requested: install; refused, 0x80070005",
     {}},
    {"AdditionalSettingsLocked",
     kInstall,
     [](Chain& c) {
         const std::wstring path = c.bundleFolder / L"AdditionalSettings.ini";
         c.Write(path, "[options]\r\nSilentInstall=0\r\n");
         c.lockedFile.reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
     },
     S_OK,
     kInstallFailure,
     L"SetupApp: Could not open the additional settings file.",
     {}},
    {"SettingsFileMalformed",
     kInstall,
     [](Chain& c) {
         c.beforeRun.push_back([&c] { c.Write(c.runFolder + L"\\Settings.ini", "\xff\xfe garbage [[[ \r\n=\r\n"); });
     },
     S_OK,
     kInstallFailure,
     L"SetupApp: The Setup Type Section, default, does not exist., 0x8A280A0A",
     {}},
    {"DataFileMalformed",
     kInstall,
     [](Chain& c) {
         c.beforeRun.push_back([&c] {
             c.Write(c.runFolder + L"\\BootstrapperApplicationData.xml", "<BootstrapperApplicationData><unclosed");
         });
     },
     S_OK,
     kInstallFailure,
     L"SetupApp: Failed to read the data file, 0x8007000D",
     {}},
    {"TidewellSettingsFileMissing",
     kInstall,
     [](Chain& c) { RealTidewell(c, c.bundleFolder / L"Missing\\AdditionalSettings.ini"); },
     S_OK,
     S_OK,
     L"Engine: Package Tidewell exited with code 0",
     {},
     L"AdditionalSettingsFile::Process status: No additional settings file is in use."},
    // The bundle engine grants the elevation at start-up, then refuses the detect that follows.
    {"EngineRefusesTheDetectAfterElevation",
     "[command]\naction = install\n[ui]\nstart = start\n[bundle]\nelevation = elevated\n[engine]\n"
     "detect = 0x80004005\n",
     nullptr,
     S_OK,
     E_FAIL,
     L"SetupApp: Failed to begin detection, 0x80004005",
     {}},
    // The user interface fails a call: the engine fails the cache with its own code, which the log names.
    {"UserInterfaceRefusesTheCurrentComponent",
     "[command]\naction = install\n[ui]\nfail = OnCurrentComponentChange:0x80004005\n",
     nullptr,
     S_OK,
     kInstallFailure,
     L"SetupApp: Failed to complete setup. Quitting with exit code, 0x80070643",
     {}},
    {"PackageFails", kInstall, [](Chain& c) { ExitingPackage(c, L"Tidewell", ERROR_INSTALL_FAILURE); }, S_OK,
     kInstallFailure, L"Engine: Package Tidewell exited with code 1603", kRolledBack},
    {"PackageFailsAfterOneAskedForARestart", kInstall,
     [](Chain& c) {
         ExitingPackage(c, L"NARV64", ERROR_SUCCESS_REBOOT_REQUIRED);
         ExitingPackage(c, L"Tidewell", ERROR_INSTALL_FAILURE);
     },
     S_OK, kInstallFailure, L"Engine: Package NARV64 exited with code 3010", kRolledBack},
};

class ChainFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(ChainFaults, EndsWithTheRightCodeALogLineAndNothingRunning) {
    const FaultCase& c = GetParam();
    Chain chain;
    ASSERT_TRUE(LoadChain(chain, c.road));
    if (c.arrange) c.arrange(chain);
    chain.runFolder =
        test_support::ProgramFolder() + L"\\chain-faults\\" + std::wstring(c.name, c.name + strlen(c.name));
    std::wstring corvane, error;
    ASSERT_TRUE(PrepareCorvaneFolder(chain.runFolder, chain.bundleFolder.path(), &corvane, &error)) << Narrow(error);
    for (auto& step : chain.beforeRun) step();

    SampleRun run;
    RunSampleBundle(chain.bundle, chain.bundleFolder.path(), corvane, &run, chain.runFolder + L"\\Gantrel.dll");
    const std::wstring log = run.engine->LogText();
    SCOPED_TRACE(Narrow(log));
    EXPECT_EQ(Hex(run.startResult), Hex(c.startResult));
    if (SUCCEEDED(c.startResult)) {
        const auto result = run.engine->Result();
        EXPECT_TRUE(result.ended) << Narrow(run.engine->ViolationText());
        ASSERT_TRUE(result.exitCode.has_value());
        EXPECT_EQ(Hex(static_cast<HRESULT>(*result.exitCode)), Hex(c.exitCode));
        EXPECT_EQ(result.rolledBack, c.rolledBack);
        // Whatever the road, a run that fails has a line of its own that names the code it ends with.
        if (FAILED(c.exitCode)) {
            EXPECT_TRUE(LogNamesExitCode(*run.engine.get(), *result.exitCode));
        }
    }
    if (*c.logLine) {
        EXPECT_TRUE(run.engine->LogContains(c.logLine)) << Narrow(c.logLine);
    }
    if (c.tidewellLogLine) {
        const std::wstring tidewellLog = ReadUtf8(chain.bundleFolder / L"logs\\Bundle_Tidewell.log");
        EXPECT_NE(tidewellLog.find(c.tidewellLogLine), std::wstring::npos) << Narrow(tidewellLog);
    }
    EXPECT_EQ(ChildrenStillRunning(), std::vector<std::wstring>{});
    EXPECT_FALSE(OwnSplashWindowLeft());
}

INSTANTIATE_TEST_SUITE_P(WholeChain, ChainFaults, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
