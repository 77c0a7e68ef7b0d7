// Corvane's own cost on a bundle run. A 50-package silent install is played by the bundle-engine double twice per
// round: once with the application that the real Corvane.dll creates, once with a pass-through application that
// answers every callback with the engine's default and only moves the engine from phase to phase. Both use the
// same engine double and the same bundle, in alternating order over several rounds; the difference of the medians
// is Corvane's time. A last pair of interactive runs, one in which the user starts at once and one in which the
// user takes four seconds, shows what the process spends while the engine waits for the user interface.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CorvaneHost.h"
#include "ScratchFiles.h"
#include "app/SetupAppBase.h"
#include "common/Format.h"

namespace {

constexpr int kPackages = 50;
constexpr int kRounds = 7;
constexpr DWORD kStartDelayMs = 4000;
constexpr wchar_t kBundleName[] = L"Corvane benchmark";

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

// The bundle: kPackages packages, none installed; silent unless interactive.
std::wstring Script(bool interactive, DWORD startDelayMs) {
    std::wstring text = fmt::Format(
        L"[numbers]\nWixBundleElevated = 1\n[strings]\nWixBundleName = %ls\n"
        L"[command]\naction = install\ndisplay = %ls\n[ui]\nstartDelayMs = %lu\n",
        kBundleName, interactive ? L"full" : L"none", startDelayMs);
    for (int i = 1; i <= kPackages; ++i) text += fmt::Format(L"[package P%02d]\n", i);
    return text + L"[expect]\nexitCode = 0\n";
}

Measure Play(const std::wstring& script, const std::wstring& bundleFolder, const StartApplication& start) {
    ScriptFile file;
    SampleBundle bundle;
    std::wstring error;
    if (!ScriptFile::Parse(script, &file, &error) || !SampleBundle::Load(file, &bundle, &error)) {
        std::printf("The bundle cannot be read: %ls\n", error.c_str());
        return {};
    }
    SampleRun run;
    Measure m;
    const double wall = Now();
    const double cpu = ProcessCpuSeconds();
    m.ok = RunSampleBundle(bundle, bundleFolder, start, &run);
    m.wall = Now() - wall;
    m.cpu = ProcessCpuSeconds() - cpu;
    if (!m.ok)
        for (const auto& p : run.problems) std::printf("  run problem: %ls\n", p.c_str());
    return m;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Settings.ini and the bundle data for kPackages packages. Listed: each package has a component section of its own
// (read with the profile functions, a few reads per package). Grouped: one section names a component group that
// holds every package, so that the file is read the same whatever the number of packages.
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
        if (grouped) {
            data += std::string("  <StandardComponentData ComponentId=\"") + id + "\" ComponentGroupId=\"All\" />\r\n";
        } else {
            components += std::string(i > 1 ? "|" : "") + id;
            sections += std::string("[") + id + "]\r\nComponentId=" + id + "\r\n";
        }
    }
    if (grouped) {
        components = "Everything";
        sections = "[Everything]\r\nComponentId=All\r\n";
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
        ok = PrepareCorvaneFolder(ProgramFolder() + name, configuration.path(), &corvane, &error) &&
             SUCCEEDED(host.Load(corvane, &error));
        if (!ok) std::printf("Corvane cannot be laid out: %ls\n", error.c_str());
    }
    StartApplication Start() {
        return [this](BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                      std::wstring* error) { return host.StartRun(engine, command, ui, error); };
    }
};

}  // namespace

int wmain() {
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
        {"Corvane, one Settings.ini section for a group of all packages", grouped.Start()},
    };
    constexpr size_t kVariants = sizeof(variants) / sizeof(variants[0]);

    std::printf("%d-package silent install, %d rounds, the variants in a rotating order\n", kPackages, kRounds);
    const std::wstring silent = Script(false, 0);
    std::vector<double> wall[kVariants], cpu[kVariants];
    for (int round = 0; round < kRounds; ++round) {
        for (size_t turn = 0; turn < kVariants; ++turn) {
            const size_t v = (round + turn) % kVariants;
            const Measure m = Play(silent, listed.configuration.path(), variants[v].start);
            if (!m.ok) std::printf("  round %d: the run of %s did not end as expected\n", round + 1, variants[v].name);
            wall[v].push_back(m.wall);
            cpu[v].push_back(m.cpu);
        }
    }
    for (size_t v = 0; v < kVariants; ++v) {
        std::printf("%s: median %.1f ms wall (%.1f to %.1f), %.1f ms CPU\n", variants[v].name, Median(wall[v]) * 1e3,
                    *std::min_element(wall[v].begin(), wall[v].end()) * 1e3,
                    *std::max_element(wall[v].begin(), wall[v].end()) * 1e3, Median(cpu[v]) * 1e3);
        if (v == 0) continue;
        const double addedWall = Median(wall[v]) - Median(wall[0]);
        const double addedCpu = Median(cpu[v]) - Median(cpu[0]);
        std::printf("  added: %.1f ms wall, %.1f ms CPU; %.3f ms wall, %.3f ms CPU per package\n", addedWall * 1e3,
                    addedCpu * 1e3, addedWall * 1e3 / kPackages, addedCpu * 1e3 / kPackages);
    }

    // The user keeps the engine waiting at the start: the CPU time of the wait is the difference of the two runs.
    const Measure atOnce = Play(Script(true, 0), listed.configuration.path(), grouped.Start());
    const Measure waiting = Play(Script(true, kStartDelayMs), listed.configuration.path(), grouped.Start());
    std::printf("interactive install, the user starts at once: %.1f ms wall, %.1f ms CPU\n", atOnce.wall * 1e3,
                atOnce.cpu * 1e3);
    std::printf("interactive install, the user starts after %lu ms: %.1f ms wall, %.1f ms CPU (%.1f ms CPU more)\n",
                kStartDelayMs, waiting.wall * 1e3, waiting.cpu * 1e3, (waiting.cpu - atOnce.cpu) * 1e3);

    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(L"Software\\Orinthal\\Installer\\") + kBundleName).c_str(),
                      KEY_WOW64_64KEY, 0);
    return 0;
}
