// Corvane's own cost on a bundle run. A 50-package silent install of the product's bundle is played by the
// bundle-engine double twice per round: once with the application that the real Corvane.dll creates, once with a
// pass-through application that answers every callback with the engine's default and only moves the engine from
// phase to phase. Both use the same engine double and the same bundle, in alternating order over several rounds;
// the difference of the medians is Corvane's time. A last pair of interactive runs, one in which the user starts at
// once and one in which the user takes a while, shows what the process spends while the engine waits for the user
// interface. Every run must end as the bundle expects (exit code 0, every package executed): a variant with a run
// that did not gets no figures, and the benchmark then exits with 1.
//   corvane_bench.exe [--short]     (--short: one round and a short wait, to prove that it still works)
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneHost.h"
#include "ScratchFiles.h"
#include "Spread.h"
#include "app/SetupAppBase.h"
#include "common/Format.h"

namespace {

constexpr int kPackages = 50;
constexpr wchar_t kBundleName[] = L"Corvane benchmark";

struct Options {
    int rounds = 7;
    DWORD startDelayMs = 4000;
};

// Answers every callback as the engine's default and moves the engine on: detect, plan install, apply, quit.
class PassThroughApp final : public SetupAppBase {
public:
    explicit PassThroughApp(IBootstrapperEngine* engine) : engine_(engine) {}
    HRESULT STDMETHODCALLTYPE OnStartup() override { return engine_->Detect(nullptr); }
    void STDMETHODCALLTYPE OnDetectComplete(HRESULT status) override {
        if (FAILED(status)) {
            engine_->Quit(static_cast<DWORD>(status));
        } else {
            engine_->Plan(BOOTSTRAPPER_ACTION_INSTALL);
        }
    }
    void STDMETHODCALLTYPE OnPlanComplete(HRESULT status) override {
        if (FAILED(status)) {
            engine_->Quit(static_cast<DWORD>(status));
        } else {
            engine_->Apply(nullptr);
        }
    }
    int STDMETHODCALLTYPE OnApplyComplete(HRESULT status, BOOTSTRAPPER_APPLY_RESTART) override {
        engine_->Quit(static_cast<DWORD>(status));
        return IDNOACTION;
    }

private:
    raii::ComPtr<IBootstrapperEngine> engine_;
};

double Seconds(const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

// The process's CPU time so far (all threads: the engine double's, the user interface double's and the
// application's).
double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    return Seconds(kernel) + Seconds(user);
}

double Now() {
    LARGE_INTEGER frequency, counter;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Measure {
    double wall = 0;
    double cpu = 0;
    bool ok = false;
};

std::wstring PackageId(int i) { return fmt::Format(L"P%02d", i); }

// The product's bundle with kPackages packages, none installed; silent unless interactive. P01 is the product's
// package, P02 its English language package and P03 its English start package, as the product's setup needs them;
// the rest are further packages. The run must execute every package; an interactive one must also close the running
// product through the stop program and start the new product from productFolder, as after every first install.
std::wstring Script(bool interactive, DWORD startDelayMs, const std::wstring& productFolder) {
    std::wstring text = fmt::Format(
        L"[numbers]\nWixBundleElevated = 1\nEnableSetupLanguageSelection = 1\nP01_OSTRELLO = 0\n"
        L"[strings]\nWixBundleName = %ls\nNARV64PackageId = P01\nNARV32PackageId = P01\nNARVVersion = 2020.2\n"
        L"SupportedSetupLanguages = enu\nDefinedSetupLanguages = enu\nDefinedSetupPrimaryLanguage =\n"
        L"P01_INSTALL_SAFE = 0\nP01_REMOTE_ONLY = 0\n[conditions]\nVersionNT64 = 1\n"
        L"[command]\naction = install\ndisplay = %ls\n[ui]\nstartDelayMs = %lu\n",
        kBundleName, interactive ? L"full" : L"none", startDelayMs);
    // The product's installer writes its key while the bundle runs; here it is there from the start.
    if (interactive) text += L"[product]\nregistered = 1\ntarget = " + productFolder + L"\n";
    std::wstring executed;
    for (int i = 1; i <= kPackages; ++i) {
        text += L"[package " + PackageId(i) + L"]\n";
        executed += (i > 1 ? L", " : L"") + PackageId(i);
    }
    text += L"[expect]\nexitCode = 0\nexecuted = " + executed + L"\n";
    if (interactive) text += L"programs = Quellit.exe hidden, Quellit.exe end, qtx.exe normal, qtx.exe end\n";
    return text;
}

// A run that did not end as expected: what differed and the engine log's errors, for the reader to see why.
void ReportFailure(const SampleRun& run) {
    if (!run.error.empty()) std::printf("    %ls\n", run.error.c_str());
    for (const auto& problem : run.problems) std::printf("    %ls\n", problem.c_str());
    if (!run.engine) return;
    for (const auto& line : run.engine->LogLines())
        if (line.level == BOOTSTRAPPER_LOG_LEVEL_ERROR) std::printf("    log: %ls\n", line.text.c_str());
}

Measure Play(const std::wstring& script, const std::wstring& bundleFolder, const StartApplication& start) {
    ScriptFile file;
    SampleBundle bundle;
    std::wstring error;
    if (!ScriptFile::Parse(script, &file, &error) || !SampleBundle::Load(file, &bundle, &error)) {
        std::printf("    the bundle cannot be read: %ls\n", error.c_str());
        return {};
    }
    SampleRun run;
    Measure m;
    const double wall = Now();
    const double cpu = ProcessCpuSeconds();
    m.ok = RunSampleBundle(bundle, bundleFolder, start, &run);
    m.wall = Now() - wall;
    m.cpu = ProcessCpuSeconds() - cpu;
    if (!m.ok) ReportFailure(run);
    return m;
}

double Median(const std::vector<double>& values) { return SpreadOf(values).median; }

// Settings.ini and the bundle data. Listed: each package has a component section of its own (read with the profile
// functions, a few reads per package). Grouped: one section names a component group that holds every package but
// the language and start packages, which have a section for their own group each, so that the file is read the
// same whatever the number of packages.
void WriteConfiguration(const std::wstring& folder, bool grouped) {
    std::string components;
    std::string sections;
    std::string data =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<BootstrapperApplicationData "
        "xmlns=\"http://schemas.microsoft.com/wix/2010/BootstrapperApplicationData\">\r\n";
    for (int i = 1; i <= kPackages; ++i) {
        char id[8];
        std::snprintf(id, sizeof(id), "P%02d", i);
        data += std::string("  <WixPackageProperties Package=\"") + id + "\" />\r\n";
        std::string component = std::string("  <StandardComponentData ComponentId=\"") + id + "\"";
        if (i == 2) {
            component += " ComponentGroupId=\"NARVLanguage\" LanguageCode=\"enu\" SetupLanguages=\"enu\"";
        } else if (i == 3) {
            component += " ComponentGroupId=\"NARVStart\" LanguageCode=\"enu\" SetupLanguages=\"enu\"";
        } else if (grouped) {
            component += " ComponentGroupId=\"All\"";
        }
        data += component + " />\r\n";
        if (!grouped) {
            components += std::string(i > 1 ? "|" : "") + id;
            sections += std::string("[") + id + "]\r\nComponentId=" + id + "\r\n";
        }
    }
    if (grouped) {
        components = "Everything|Languages|Start";
        sections =
            "[Everything]\r\nComponentId=All\r\n[Languages]\r\nComponentId=NARVLanguage\r\n"
            "[Start]\r\nComponentId=NARVStart\r\n";
    }
    test_support::WriteAnsi(folder + L"\\Settings.ini", "[default]\r\nComponents=" + components + "\r\n" + sections);
    test_support::WriteAnsi(folder + L"\\BootstrapperApplicationData.xml", data + "</BootstrapperApplicationData>\r\n");
}

// Corvane's application from a copy laid out with the configuration.
struct CorvaneCopy {
    test_support::ScratchFolder configuration;
    CorvaneHost host;
    bool ok = false;

    CorvaneCopy(const wchar_t* name, bool grouped) {
        WriteConfiguration(configuration.path(), grouped);
        std::wstring corvane;
        std::wstring error;
        ok = PrepareCorvaneFolder(test_support::ProgramFolder() + L"\\" + name, configuration.path(), &corvane,
                                  &error) &&
             SUCCEEDED(host.Load(corvane, &error));
        if (!ok) std::printf("Corvane cannot be laid out: %ls\n", error.c_str());
    }
    StartApplication Start() {
        return [this](BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                      std::wstring* error) { return host.StartRun(engine, command, ui, error); };
    }
};

bool ParseOptions(int argc, wchar_t** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) != L"--short") {
            std::printf("usage: corvane_bench.exe [--short]\n");
            return false;
        }
        options->rounds = 1;
        options->startDelayMs = 500;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    CorvaneCopy listed(L"bench-run-listed", false);
    CorvaneCopy grouped(L"bench-run-grouped", true);
    if (!listed.ok || !grouped.ok) return 1;
    const auto passThrough = [](BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND&, ManagedUIDouble&,
                                std::wstring*) {
        const auto app = MakeComObject<PassThroughApp>(&engine);
        return app ? engine.Start(app.get()) : E_OUTOFMEMORY;
    };
    const struct {
        const char* name;
        StartApplication start;
    } variants[] = {
        {"pass-through", passThrough},
        {"Corvane, one Settings.ini section per package", listed.Start()},
        {"Corvane, one Settings.ini section per component group (three)", grouped.Start()},
    };
    constexpr size_t kVariants = sizeof(variants) / sizeof(variants[0]);

    std::printf("%d-package silent install, %d rounds, the variants in a rotating order\n", kPackages, options.rounds);
    const test_support::ScratchFolder product;
    const std::wstring productFolder = product.path() + L"\\Product";
    const std::wstring silent = Script(false, 0, productFolder);
    std::vector<double> wall[kVariants], cpu[kVariants];
    int failures[kVariants] = {};
    for (int round = 0; round < options.rounds; ++round) {
        for (size_t turn = 0; turn < kVariants; ++turn) {
            const size_t v = (round + turn) % kVariants;
            const Measure m = Play(silent, listed.configuration.path(), variants[v].start);
            if (!m.ok) {
                std::printf("  round %d: the run of %s did not end as expected\n", round + 1, variants[v].name);
                ++failures[v];
                continue;
            }
            wall[v].push_back(m.wall);
            cpu[v].push_back(m.cpu);
        }
    }
    bool ok = true;
    for (size_t v = 0; v < kVariants; ++v) {
        if (failures[v] > 0) {
            std::printf("%s: no figures, %d of %d runs did not end as expected\n", variants[v].name, failures[v],
                        options.rounds);
            ok = false;
            continue;
        }
        const Spread w = SpreadOf(wall[v]);
        std::printf("%s: median %.1f ms wall (%.1f to %.1f), %.1f ms CPU\n", variants[v].name, w.median * 1e3,
                    w.min * 1e3, w.max * 1e3, Median(cpu[v]) * 1e3);
        if (v == 0 || failures[0] > 0) continue;
        const double addedWall = Median(wall[v]) - Median(wall[0]);
        const double addedCpu = Median(cpu[v]) - Median(cpu[0]);
        std::printf("  added: %.1f ms wall, %.1f ms CPU; %.3f ms wall, %.3f ms CPU per package\n", addedWall * 1e3,
                    addedCpu * 1e3, addedWall * 1e3 / kPackages, addedCpu * 1e3 / kPackages);
    }

    // The user keeps the engine waiting at the start: the CPU time of the wait is the difference of the two runs of
    // a round (the pair in alternating order).
    std::printf("interactive install, %d rounds: the user starts at once, and after %lu ms\n", options.rounds,
                options.startDelayMs);
    const std::wstring atOnceScript = Script(true, 0, productFolder);
    const std::wstring waitingScript = Script(true, options.startDelayMs, productFolder);
    std::vector<double> atOnceWall, atOnceCpu, waitingWall, waitingCpu, waitCpu;
    int interactiveFailures = 0;
    for (int round = 0; round < options.rounds; ++round) {
        Measure atOnce, waiting;
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                atOnce = Play(atOnceScript, listed.configuration.path(), grouped.Start());
            } else {
                waiting = Play(waitingScript, listed.configuration.path(), grouped.Start());
            }
        }
        if (!atOnce.ok || !waiting.ok) {
            std::printf("  round %d: %s\n", round + 1,
                        atOnce.ok    ? "the run whose user waits did not end as expected"
                        : waiting.ok ? "the run whose user starts at once did not end as expected"
                                     : "neither run ended as expected");
            ++interactiveFailures;
            continue;
        }
        atOnceWall.push_back(atOnce.wall);
        atOnceCpu.push_back(atOnce.cpu);
        waitingWall.push_back(waiting.wall);
        waitingCpu.push_back(waiting.cpu);
        waitCpu.push_back(waiting.cpu - atOnce.cpu);
    }
    if (interactiveFailures > 0) {
        std::printf("interactive install: no figures, %d of %d rounds did not end as expected\n", interactiveFailures,
                    options.rounds);
        ok = false;
    } else {
        const auto print = [](const char* what, const std::vector<double>& values) {
            const Spread s = SpreadOf(values);
            std::printf("  %s: median %.1f ms (%.1f to %.1f)\n", what, s.median * 1e3, s.min * 1e3, s.max * 1e3);
        };
        print("the user starts at once, wall", atOnceWall);
        print("the user starts at once, CPU", atOnceCpu);
        print("the user waits, wall", waitingWall);
        print("the user waits, CPU", waitingCpu);
        print("CPU spent while the user waits (difference in a round)", waitCpu);
    }

    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\Orinthal\\Installer\\") + kBundleName).c_str(),
                      KEY_WOW64_64KEY, 0);
    return ok ? 0 : 1;
}
