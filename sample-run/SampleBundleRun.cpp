// SampleBundleRun <sample folder> [road] [--from-gantrel] [--verbose]: plays the roads of the sample bundle, one
// after the other, against the real Corvane.dll next to this program. The folder holds Bundle.ini (the chain every
// road plays), the files Corvane reads next to itself (Settings.ini, BootstrapperApplicationData.xml) and
// roads\*.ini (one run each, in name order; a road's sections add to Bundle.ini's and change the packages it
// names). Packages that name a file run for real from this program's folder (the product's Windows Installer
// package through msiexec, Tidewell.exe with its command line).
//
// For each road it prints a progress line, then a short report (what the user interface saw, the packages and their
// results, the exit code, where the logs and the splash screen's screenshot are) and whether the road ended as its
// script expects. The whole engine log, the user interface's calls and the callbacks go into the road's log folder;
// --verbose prints them too. With --from-gantrel the engine enters as the bundle engine does: through the real
// Gantrel.dll, which shows its splash screen and hands on to the managed-host double (mbahost.dll), which runs the
// managed user interface over Corvane.dll.
// Exit code: 0 when every road did, 1 when one did not, 2 when a script is unusable, 3 when Corvane could not be
// loaded or started.
#include "CorvaneHost.h"
#include "PackageProcess.h"
#include "RunningProduct.h"
#include "ScratchFiles.h"
#include "SplashScreenshot.h"
#include "common/Format.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

void Print(const std::wstring& text) {
    std::printf("%ls", text.c_str());
    std::fflush(stdout);
}

// A Unix path from the command line (the build passes one) works under Wine as a Z: path.
std::wstring WindowsPath(std::wstring path) {
    if (!path.empty() && path[0] == L'/') path = L"Z:" + path;
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

// Where a person finds the file on this machine: Wine's Unix name for it, else the Windows path.
std::wstring HostPath(const std::wstring& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    static const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return path;
    char* name = unixName(path.c_str());
    if (!name) return path;
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
    std::wstring text(n > 0 ? static_cast<size_t>(n - 1) : 0, L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, name, -1, text.data(), n);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return text;
}

using test_support::ReadUtf8;
using test_support::WriteUtf8;

// The road's own words: the first sentence of the comment that opens its script.
std::wstring RoadTitle(const std::wstring& text) {
    std::wistringstream lines(text);
    std::wstring comment;
    for (std::wstring line; std::getline(lines, line) && !line.empty() && line[0] == L';';) {
        line.erase(0, line.find_first_not_of(L"; "));
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ')) line.pop_back();
        comment += (comment.empty() ? L"" : L" ") + line;
    }
    const size_t end = comment.find(L". ");
    return end == std::wstring::npos ? comment : comment.substr(0, end + 1);
}

// The engine's lines about the packages it ran for real.
std::wstring RealPackageLines(const BundleEngineDouble& engine) {
    std::wstring out;
    for (const auto& line : engine.LogLines())
        if (line.text.starts_with(L"Engine: Package ") || line.text.starts_with(L"Engine: Detected by Windows"))
            out += L"              " + line.text.substr(8) + L"\n";
    return out;
}

// The bundle's own log path for the road, in the road's log folder; every package's log goes beside it.
void SetBundleLog(SampleBundle& bundle, const std::wstring& logFolder) {
    auto& strings = bundle.strings;
    std::erase_if(strings, [](const auto& s) { return s.first == L"WixBundleLog"; });
    strings.emplace_back(L"WixBundleLog", logFolder + L"\\Bundle.log");
}

// Every run of the main job starts from a machine without the sample's product: a package that an earlier run left
// installed (a road that failed half-way, the last road's upgrade) is removed first, so that each road meets the
// machine its script describes.
void RemoveLeftProducts(const BundleScript& script) {
    for (const auto& p : script.packages) {
        if (p.msi.empty()) continue;
        const std::wstring package = test_support::ProgramFolder() + L"\\" + p.msi;
        BOOTSTRAPPER_PACKAGE_STATE state = BOOTSTRAPPER_PACKAGE_STATE_ABSENT;
        std::wstring productCode;
        if (FAILED(DetectMsiPackage(package, &state, &productCode)) || state != BOOTSTRAPPER_PACKAGE_STATE_PRESENT)
            continue;
        Print(L"Removing " + p.id + L" (" + productCode + L"), left installed by an earlier run\n");
        DWORD exitCode = 0;
        RunProcess(L"\"" + MsiexecPath() + L"\" /x \"" + package + L"\" /qn /norestart", 120000, &exitCode);
    }
}

// The stop program is started without a wait; the product answers its request at once.
constexpr DWORD kProductCloseWaitMs = 15000;

enum class Outcome { AsExpected, NotAsExpected, Unusable, NotStarted };

Outcome PlayRoad(const std::wstring& folder, const std::wstring& chain, const std::filesystem::path& road,
                 size_t number, size_t total, bool fromGantrel, bool verbose) {
    const std::wstring name = road.stem().wstring();
    std::wstring text;
    ScriptFile file;
    SampleBundle bundle;
    std::wstring error;
    const bool readable = ReadUtf8(road.wstring(), &text);
    Print(fmt::Format(L"[%zu/%zu] %ls: %ls\n", number, total, name.c_str(), RoadTitle(text).c_str()));
    if (!readable || !ScriptFile::Parse(chain + L"\n" + text, &file, &error) ||
        !SampleBundle::Load(file, &bundle, &error)) {
        Print(L"  The road cannot be read: " + road.wstring() + L" " + error + L"\n");
        return Outcome::Unusable;
    }

    // Each road runs its own copy of Corvane, as each run of a bundle starts a fresh process.
    std::wstring corvane;
    const std::wstring runFolder = test_support::ProgramFolder() + L"\\runs\\" + name;
    const std::wstring logFolder = runFolder + L"\\logs";
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(logFolder), ec);
    std::filesystem::create_directories(std::filesystem::path(logFolder), ec);
    if (!PrepareCorvaneFolder(runFolder, folder, &corvane, &error)) {
        Print(L"  Corvane cannot be laid out: " + error + L"\n");
        return Outcome::NotStarted;
    }
    // The stop program that Corvane starts from its own folder is the real one.
    if (!::CopyFileW((test_support::ProgramFolder() + L"\\Quellit.exe").c_str(), (runFolder + L"\\Quellit.exe").c_str(),
                     FALSE)) {
        Print(L"  Quellit.exe cannot be laid out next to Corvane\n");
        return Outcome::NotStarted;
    }
    bundle.script.payloadFolder = test_support::ProgramFolder();
    SetBundleLog(bundle, logFolder);
    bundle.prerequisiteScreenshot = L"primwick-" + name;

    // The product that the road finds running: the real stop program is to close it.
    RunningProduct product;
    if (bundle.product.running && !product.Start(logFolder + L"\\Product.log", &error)) {
        Print(L"  The running product cannot be started: " + error + L"\n");
        return Outcome::NotStarted;
    }
    SplashScreenshot splash(L"splash-" + name);
    if (fromGantrel) splash.Start();
    const auto begin = std::chrono::steady_clock::now();
    SampleRun run;
    const bool asExpected =
        RunSampleBundle(bundle, folder, corvane, &run, fromGantrel ? runFolder + L"\\Gantrel.dll" : std::wstring());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const std::wstring screenshot = splash.Stop();
    if (bundle.product.running) {
        const bool closed = product.ClosedByRequest(kProductCloseWaitMs);
        if (bundle.expect.productClosed && *bundle.expect.productClosed != closed)
            run.problems.push_back(closed ? L"the running product was closed" : L"the running product was not closed");
        Print(closed ? L"  Product:      the running product was asked to close and went (Product.log)\n"
                     : L"  Product:      the running product is still there (Product.log)\n");
    }

    // A road without the managed runtime ran Primwick first; its run asked for the reload, or the road ends there.
    std::wstring beforeReload;
    if (run.prerequisiteEngine) {
        WriteUtf8(logFolder + L"\\BeforeReload.log", run.prerequisiteEngine->LogText());
        std::wistringstream summary(RunSummary(*run.prerequisiteEngine.get(), nullptr));
        beforeReload = L"  Before the reload (Primwick's run; BeforeReload.log):\n";
        for (std::wstring line; std::getline(summary, line);) beforeReload += L"    " + line + L"\n";
        beforeReload += L"    Dialog:       " +
                        (run.prerequisiteScreenshot.empty() ? std::wstring(L"(no screenshot was saved)")
                                                            : HostPath(run.prerequisiteScreenshot)) +
                        L"\n";
        if (verbose) Print(L"\n--- Before the reload: engine log ---\n" + run.prerequisiteEngine->LogText());
    }
    if (!run.engine) {
        Print(beforeReload + L"  The road " + name + L" did NOT end as its script expects:\n");
        if (FAILED(run.startResult)) Print(L"    the run could not start: " + run.error + L"\n");
        for (const auto& p : run.problems) Print(L"    " + p + L"\n");
        return FAILED(run.startResult) ? Outcome::NotStarted : Outcome::NotAsExpected;
    }
    WriteUtf8(logFolder + L"\\Bundle.log", run.engine->LogText());
    WriteUtf8(logFolder + L"\\UserInterface.log", run.ui->CallText());
    WriteUtf8(logFolder + L"\\Callbacks.log", run.engine->CallbackText());
    if (verbose) {
        Print(L"\n--- Engine log ---\n" + run.engine->LogText());
        Print(L"\n--- User interface ---\n" + run.ui->CallText() + L"\n");
    }
    if (FAILED(run.startResult)) {
        Print(L"  The run could not start: " + run.error + L"\n  Logs:         " + HostPath(logFolder) + L"\n");
        return Outcome::NotStarted;
    }
    std::wstring report = beforeReload;
    std::wistringstream summary(RunSummary(*run.engine.get(), *run.ui.get()));
    for (std::wstring line; std::getline(summary, line);) report += L"  " + line + L"\n";
    // What the run decided for the product and did to it.
    const std::wstring languages = run.engine->String(L"TidewellProductLanguages").value_or(L"(not set)");
    report += L"  Languages:    " + languages + L" (the product languages handed to the post-install program)\n";
    if (bundle.expect.programs) {
        std::wstring programs;
        for (const auto& event : run.programs) programs += (programs.empty() ? L"" : L", ") + event;
        report += L"  Programs:     " + (programs.empty() ? std::wstring(L"(none started)") : programs) + L"\n";
    }
    if (run.runOnce) report += L"  RunOnce:      " + *run.runOnce + L"\n";
    const std::wstring real = RealPackageLines(*run.engine.get());
    if (!real.empty()) report += L"  Run for real:\n" + real;
    report += L"  Logs:         " + HostPath(logFolder) +
              L" (Bundle.log: the engine log; UserInterface.log; Callbacks.log; each package's Bundle_<Id>.log)\n";
    if (fromGantrel)
        report += L"  Splash:       " +
                  (screenshot.empty() ? std::wstring(L"(no splash screen was seen)") : HostPath(screenshot)) + L"\n";
    Print(report);
    if (!asExpected || !run.problems.empty()) {
        Print(L"  The road " + name + L" did NOT end as its script expects:\n");
        for (const auto& p : run.problems) Print(L"    " + p + L"\n");
        return Outcome::NotAsExpected;
    }
    Print(fmt::Format(L"  Ended as its script expects (%.1f s).\n\n", seconds));
    return Outcome::AsExpected;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        Print(L"usage: SampleBundleRun <sample folder> [road] [--from-gantrel] [--verbose]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const std::wstring folder = WindowsPath(argv[1]);
    bool fromGantrel = false;
    bool verbose = false;
    std::wstring only;  // one road to play, else all
    for (int i = 2; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--from-gantrel") {
            fromGantrel = true;
        } else if (arg == L"--verbose") {
            verbose = true;
        } else {
            only = arg;
        }
    }
    std::wstring chain;
    if (!ReadUtf8((fs::path(folder) / L"Bundle.ini").wstring(), &chain)) {
        Print(L"The sample bundle cannot be read: " + folder + L"\\Bundle.ini\n");
        return 2;
    }
    std::vector<fs::path> roads;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / L"roads", ec))
        if (entry.path().extension() == L".ini" && (only.empty() || entry.path().stem() == only))
            roads.push_back(entry.path());
    std::sort(roads.begin(), roads.end());
    if (roads.empty()) {
        Print(L"No road to play in " + folder + L"\\roads\n");
        return 2;
    }

    Print(L"Sample bundle run: " + HostPath(folder) + (fromGantrel ? L", entering through Gantrel.dll\n\n" : L"\n\n"));
    {
        ScriptFile file;
        SampleBundle bundle;
        std::wstring error;
        if (ScriptFile::Parse(chain, &file, &error) && SampleBundle::Load(file, &bundle, &error))
            RemoveLeftProducts(bundle.script);
    }
    int exitCode = 0;
    std::wstring verdicts;
    for (size_t i = 0; i < roads.size(); ++i) {
        const Outcome outcome = PlayRoad(folder, chain, roads[i], i + 1, roads.size(), fromGantrel, verbose);
        const wchar_t* verdict = L"ended as expected";
        switch (outcome) {
            case Outcome::AsExpected:
                break;
            case Outcome::NotAsExpected:
                verdict = L"did NOT end as expected";
                exitCode = std::max(exitCode, 1);
                break;
            case Outcome::Unusable:
                verdict = L"could not be read";
                exitCode = std::max(exitCode, 2);
                break;
            case Outcome::NotStarted:
                verdict = L"could not start";
                exitCode = std::max(exitCode, 3);
                break;
        }
        verdicts += L"  " + roads[i].stem().wstring() + L": " + verdict + L"\n";
    }
    Print(L"=== Roads ===\n" + verdicts);
    return exitCode;
}
