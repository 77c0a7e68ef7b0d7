// SampleBundleRun <bundle folder> [--from-gantrel]: plays the sample bundle described by <folder>\Bundle.ini
// against the real Corvane.dll next to this program, prints the engine log, the user interface's calls and a
// summary, and exits 0 when the run ended as the script expects (1: it did not, 2: the script is unusable, 3:
// Corvane could not be loaded or started). With --from-gantrel the engine enters as the bundle engine does: through
// the real Gantrel.dll next to this program, which shows its splash screen and hands on to the managed-host double
// (mbahost.dll), which runs the managed user interface over Corvane.dll.
#include "CorvaneHost.h"
#include <cstdio>
#include <cwchar>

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        Print(L"usage: SampleBundleRun <bundle folder> [--from-gantrel]\n");
        return 2;
    }
    const std::wstring folder = WindowsPath(argv[1]);
    SampleBundle bundle;
    std::wstring error;
    if (!SampleBundle::LoadFile(folder + L"\\Bundle.ini", &bundle, &error)) {
        Print(L"The sample bundle cannot be read: " + error + L"\n");
        return 2;
    }

    Print(L"Sample bundle run: " + folder + L"\n");
    SampleRun run;
    const bool fromGantrel = argc > 2 && std::wstring(argv[2]) == L"--from-gantrel";
    const bool asExpected = RunSampleBundle(bundle, folder, ProgramFolder() + L"Corvane.dll", &run,
                                            fromGantrel ? ProgramFolder() + L"Gantrel.dll" : std::wstring());

    Print(L"\n--- Engine log ---\n");
    Print(run.engine->LogText());
    if (FAILED(run.startResult)) {
        Print(L"\nThe run could not start: " + run.error + L"\n");
        return 3;
    }
    Print(L"\n--- User interface ---\n");
    Print(run.ui->CallText());
    Print(L"\n--- Summary ---\n");
    Print(RunSummary(*run.engine.get(), *run.ui.get()));
    if (!asExpected) {
        Print(L"\n--- Callbacks ---\n");
        Print(run.engine->CallbackText());
        Print(L"\nThe run did not end as the script expects:\n");
        for (const auto& p : run.problems) Print(L"  " + p + L"\n");
        return 1;
    }
    Print(L"\nThe run ended as the script expects.\n");
    return 0;
}
