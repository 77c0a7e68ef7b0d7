// SampleBundleRun <sample folder> [road] [--from-gantrel]: plays the roads of the sample bundle, one after the
// other, against the real Corvane.dll next to this program. The folder holds Bundle.ini (the chain every road
// plays), the files Corvane reads next to itself (Settings.ini, BootstrapperApplicationData.xml) and roads\*.ini
// (one run each, in name order; a road's sections add to Bundle.ini's and change the packages it names). For each
// road it prints the engine log, the user interface's calls and a summary, and whether the road ended as its script
// expects. With --from-gantrel the engine enters as the bundle engine does: through the real Gantrel.dll, which
// shows its splash screen and hands on to the managed-host double (mbahost.dll), which runs the managed user
// interface over Corvane.dll.
// Exit code: 0 when every road did, 1 when one did not, 2 when a script is unusable, 3 when Corvane could not be
// loaded or started.
#include "CorvaneHost.h"
#include <algorithm>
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

bool ReadText(const std::filesystem::path& path, std::wstring* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string utf8 = bytes.str();
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    text->assign(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text->data(), n);
    if (!text->empty() && text->front() == L'\xFEFF') text->erase(0, 1);
    return true;
}

enum class Outcome { AsExpected, NotAsExpected, Unusable, NotStarted };

Outcome PlayRoad(const std::wstring& folder, const std::wstring& chain, const std::filesystem::path& road,
                 bool fromGantrel) {
    const std::wstring name = road.stem().wstring();
    Print(L"\n=== Road: " + name + L" ===\n");
    std::wstring text;
    ScriptFile file;
    SampleBundle bundle;
    std::wstring error;
    if (!ReadText(road, &text) || !ScriptFile::Parse(chain + L"\n" + text, &file, &error) ||
        !SampleBundle::Load(file, &bundle, &error)) {
        Print(L"The road cannot be read: " + road.wstring() + L" " + error + L"\n");
        return Outcome::Unusable;
    }

    // Each road runs its own copy of Corvane, as each run of a bundle starts a fresh process.
    std::wstring corvane;
    const std::wstring runFolder = ProgramFolder() + L"runs\\" + name;
    if (!PrepareCorvaneFolder(runFolder, folder, &corvane, &error)) {
        Print(L"Corvane cannot be laid out: " + error + L"\n");
        return Outcome::NotStarted;
    }
    SampleRun run;
    const bool asExpected =
        RunSampleBundle(bundle, folder, corvane, &run, fromGantrel ? runFolder + L"\\Gantrel.dll" : std::wstring());

    Print(L"\n--- Engine log ---\n");
    Print(run.engine->LogText());
    if (FAILED(run.startResult)) {
        Print(L"\nThe run could not start: " + run.error + L"\n");
        return Outcome::NotStarted;
    }
    Print(L"\n--- User interface ---\n");
    Print(run.ui->CallText());
    Print(L"\n--- Summary ---\n");
    Print(RunSummary(*run.engine.get(), *run.ui.get()));
    // What the run decided for the product and did to it.
    const std::wstring languages = run.engine->String(L"TidewellProductLanguages").value_or(L"(not set)");
    Print(L"Languages:    " + languages + L" (the product languages handed to the post-install program)\n");
    if (bundle.expect.programs) {
        std::wstring programs;
        for (const auto& event : run.programs) programs += (programs.empty() ? L"" : L", ") + event;
        Print(L"Programs:     " + (programs.empty() ? std::wstring(L"(none started)") : programs) + L"\n");
    }
    if (run.runOnce) Print(L"RunOnce:      " + *run.runOnce + L"\n");
    if (!asExpected) {
        Print(L"\n--- Callbacks ---\n");
        Print(run.engine->CallbackText());
        Print(L"\nThe road " + name + L" did not end as its script expects:\n");
        for (const auto& p : run.problems) Print(L"  " + p + L"\n");
        return Outcome::NotAsExpected;
    }
    Print(L"\nThe road " + name + L" ended as its script expects.\n");
    return Outcome::AsExpected;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        Print(L"usage: SampleBundleRun <sample folder> [road] [--from-gantrel]\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const std::wstring folder = WindowsPath(argv[1]);
    bool fromGantrel = false;
    std::wstring only;  // one road to play, else all
    for (int i = 2; i < argc; ++i) {
        if (std::wstring(argv[i]) == L"--from-gantrel") {
            fromGantrel = true;
        } else {
            only = argv[i];
        }
    }
    std::wstring chain;
    if (!ReadText(fs::path(folder) / L"Bundle.ini", &chain)) {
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

    Print(L"Sample bundle run: " + folder + (fromGantrel ? L", entering through Gantrel.dll\n" : L"\n"));
    int exitCode = 0;
    std::wstring verdicts;
    for (const auto& road : roads) {
        const Outcome outcome = PlayRoad(folder, chain, road, fromGantrel);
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
        verdicts += L"  " + road.stem().wstring() + L": " + verdict + L"\n";
    }
    Print(L"\n=== Roads ===\n" + verdicts);
    return exitCode;
}
