// SplashBench: the time from the bundle engine's call of BootstrapperApplicationCreate to the splash window's
// first paint, beside the time this process needs to decode and draw the same image alone (GDI+ started, the JPEG
// decoded, a layered window given the picture and shown).
//   SplashBench.exe [runs | --short]     (Gantrel.dll, splash.jpg and the host configuration in host\ next to it,
//                                         mbahost.dll in the doubles' build folder; --short: one run)
// Each run loads a fresh copy of Gantrel.dll, so every run pays for a first start as the bundle engine's does. A run
// must show the splash screen, close it at Destroy and let the library go; when one does not, the benchmark says
// why, prints no figures and exits with 1.
// The splash's first paint is watched from a thread of its own: Create goes on after the splash is up (it loads the
// managed host and hands the call on), and a watch that began when Create returned would count that load as well.
// How long Create itself took is printed beside it.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "BundleEngineDouble.h"
#include "BundleVariables.h"
#include "common/ComObject.h"
#include "SampleBundle.h"
#include "SplashHandOver.h"
#include "Spread.h"
#include "common/Raii.h"
#include "process/ModulePath.h"

namespace {

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The first paint: the window is visible and the screen shows the picture's centre (not black).
bool Painted(HWND window) {
    if (!window || !IsWindowVisible(window)) return false;
    RECT rect{};
    GetWindowRect(window, &rect);
    const raii::ScreenDc screen;
    const COLORREF centre = GetPixel(screen.get(), (rect.left + rect.right) / 2, rect.top + 10);
    return centre != CLR_INVALID && centre != RGB(0, 0, 0);
}

constexpr double kPaintWithinMs = 10000;

double WaitForPaint(double start, HWND (*find)()) {
    for (;;) {
        if (Painted(find())) return Now() - start;
        if (Now() - start > kPaintWithinMs) return -1;
        MSG message;  // a window of this thread needs its messages to appear
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(0);
    }
}

HWND FindSplash() { return FindWindowW(L"SetupSplashWindow", nullptr); }

// Watches for the splash's first paint on a thread of its own, from the time Begin gives.
class SplashPaintWatch {
public:
    SplashPaintWatch() : thread_([this] { Watch(); }) { WaitForSingleObject(ready_.get(), INFINITE); }
    ~SplashPaintWatch() {
        SetEvent(stop_.get());
        SetEvent(go_.get());
        thread_.join();
    }
    SplashPaintWatch(const SplashPaintWatch&) = delete;
    SplashPaintWatch& operator=(const SplashPaintWatch&) = delete;

    void Begin(double start) {
        start_ = start;
        SetEvent(go_.get());
    }
    // The time from Begin's start to the first paint; -1 when none came within kPaintWithinMs.
    double FirstPaint() {
        WaitForSingleObject(done_.get(), INFINITE);
        return painted_;
    }

private:
    void Watch() {
        {
            // This thread's display connection is opened before the clock starts, not at the first look.
            const raii::ScreenDc screen;
            GetPixel(screen.get(), 0, 0);
        }
        SetEvent(ready_.get());
        WaitForSingleObject(go_.get(), INFINITE);
        // A look every millisecond rather than a spin, so that the watch takes little from the thread it watches.
        while (WaitForSingleObject(stop_.get(), 0) == WAIT_TIMEOUT) {
            if (Painted(FindSplash())) {
                painted_ = Now() - start_;
                break;
            }
            if (Now() - start_ > kPaintWithinMs) break;
            WaitForSingleObject(stop_.get(), 1);
        }
        SetEvent(done_.get());
    }

    raii::UniqueHandle ready_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    raii::UniqueHandle go_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    raii::UniqueHandle stop_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    raii::UniqueHandle done_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    double start_ = 0;
    double painted_ = -1;
    std::thread thread_;  // last: it starts on the members above
};

std::wstring g_here;

constexpr double kGoneWithinMs = 10000;

// Waits until the window that find gives is gone; false when it is still there after kGoneWithinMs.
bool WaitUntilGone(HWND (*find)()) {
    const double start = Now();
    while (find()) {
        if (Now() - start > kGoneWithinMs) return false;
        Sleep(10);
    }
    return true;
}

// One run through Gantrel; the time from Create to the first paint, or -1 with the reason in failure. Create's own
// time goes to created.
double GantrelRun(int run, double* created, std::string* failure) {
    const std::wstring folder =
        g_here + L"\\bench-run-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(run);
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* file : {L"Gantrel.dll", L"splash.jpg"})
        CopyFileW((g_here + L"\\" + file).c_str(), (folder + L"\\" + file).c_str(), FALSE);
    for (const wchar_t* file : {L"Settings.ini", L"BootstrapperApplicationData.xml"})
        CopyFileW((g_here + L"\\host\\" + file).c_str(), (folder + L"\\" + file).c_str(), FALSE);
    const std::wstring doubles = g_here.substr(0, g_here.find_last_of(L'\\')) + L"\\test-doubles\\mbahost\\";
    CopyFileW((doubles + L"mbahost.dll").c_str(), (folder + L"\\mbahost.dll").c_str(), FALSE);

    const auto engine = MakeComObject<BundleEngineDouble>();
    engine->SetString(bundle_variables::kWixBundleOriginalSourceFolder, L"C:\\Bundle\\");
    BundleCommandRecord record;
    const BOOTSTRAPPER_COMMAND command = record.Get();
    IBootstrapperApplication* application = nullptr;

    HMODULE gantrel = LoadLibraryW((folder + L"\\Gantrel.dll").c_str());
    const auto create = reinterpret_cast<PFN_BOOTSTRAPPER_APPLICATION_CREATE>(
        reinterpret_cast<void*>(GetProcAddress(gantrel, "BootstrapperApplicationCreate")));
    const auto destroy = reinterpret_cast<PFN_BOOTSTRAPPER_APPLICATION_DESTROY>(
        reinterpret_cast<void*>(GetProcAddress(gantrel, "BootstrapperApplicationDestroy")));
    double elapsed = -1;
    if (!create || !destroy) {
        *failure = "Gantrel.dll cannot be loaded or lacks its exports";
    } else {
        SplashPaintWatch watch;
        const double start = Now();
        watch.Begin(start);
        const HRESULT hr = create(engine.get(), &command, &application);
        *created = Now() - start;
        if (FAILED(hr)) {
            char text[64];
            std::snprintf(text, sizeof(text), "BootstrapperApplicationCreate failed, 0x%08lX",
                          static_cast<unsigned long>(hr));
            *failure = text;
        } else {
            elapsed = watch.FirstPaint();
            if (elapsed < 0) *failure = "the splash screen did not appear within 10 s";
        }
        destroy();
        if (elapsed >= 0 && !WaitUntilGone(&FindSplash)) {
            *failure = "the splash screen was still shown 10 s after BootstrapperApplicationDestroy";
            elapsed = -1;
        }
    }
    if (gantrel) FreeLibrary(gantrel);
    // Its splash thread holds the library until it ends.
    const double freed = Now();
    while (GetModuleHandleW(L"Gantrel.dll") && Now() - freed < kGoneWithinMs) Sleep(10);
    if (GetModuleHandleW(L"Gantrel.dll") && elapsed >= 0) {
        *failure = "Gantrel.dll was still loaded 10 s after it was freed";
        elapsed = -1;
    }
    for (const wchar_t* file :
         {L"Gantrel.dll", L"mbahost.dll", L"splash.jpg", L"Settings.ini", L"BootstrapperApplicationData.xml"})
        DeleteFileW((folder + L"\\" + file).c_str());
    RemoveDirectoryW(folder.c_str());
    return elapsed;
}

HWND g_alone = nullptr;
HWND FindAlone() { return g_alone; }

void RegisterAloneWindowClass() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"SplashBenchWindow";
    RegisterClassW(&windowClass);
}

// The same work without the host: start GDI+, decode, draw into a layered window, show it. Timed from start.
double AloneRun(double start) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    double elapsed = -1;
    {
        Gdiplus::Bitmap image((g_here + L"\\splash.jpg").c_str());
        HBITMAP bitmap = nullptr;
        image.GetHBITMAP(Gdiplus::Color(0, 0, 0), &bitmap);
        const raii::UniqueBitmap picture{bitmap};
        const raii::ScreenDc screen;
        const raii::UniqueMemoryDc memory{CreateCompatibleDC(screen.get())};
        const raii::SelectedObject selected{memory.get(), picture.get()};
        g_alone = CreateWindowExW(WS_EX_LAYERED, L"SplashBenchWindow", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        SIZE size{static_cast<LONG>(image.GetWidth()), static_cast<LONG>(image.GetHeight())};
        POINT origin{0, 0};
        UpdateLayeredWindow(g_alone, screen.get(), nullptr, &size, memory.get(), &origin, 0, nullptr, ULW_OPAQUE);
        SetWindowPos(g_alone, nullptr, 440, 362, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(g_alone, SW_SHOW);
        elapsed = WaitForPaint(start, &FindAlone);
        DestroyWindow(g_alone);
        g_alone = nullptr;
    }
    Gdiplus::GdiplusShutdown(token);
    return elapsed;
}

// The same work on a thread of its own, as a splash screen needs one: a new thread's first window costs more
// (under Wine each thread opens its own display connection). Timed from before the thread is made, as the splash
// is: the new thread's start counts.
struct AloneThreadRun {
    double start;
    double result;
};

DWORD WINAPI AloneOnThread(void* parameter) {
    auto* run = static_cast<AloneThreadRun*>(parameter);
    run->result = AloneRun(run->start);
    return 0;
}

double AloneOnNewThreadRun() {
    AloneThreadRun run{Now(), -1};
    const raii::UniqueHandle thread{CreateThread(nullptr, 0, &AloneOnThread, &run, 0, nullptr)};
    if (!thread) return -1;
    WaitForSingleObject(thread.get(), INFINITE);
    return run.result;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10;
    if (argc > 1) runs = std::string(argv[1]) == "--short" ? 1 : std::max(1, std::atoi(argv[1]));
    g_here = GetOwnModuleFolder();
    const raii::CoInit com;  // this thread plays the bundle engine's, which has COM initialized
    SetProcessDPIAware();    // as the host makes the process, so both sides draw alike
    RegisterAloneWindowClass();
    std::vector<double> host, created, alone, aloneThread;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        std::string failure;
        double c = -1;
        const double h = GantrelRun(i, &c, &failure);
        const double a = AloneRun(Now());
        const double t = AloneOnNewThreadRun();
        if (h < 0 || a < 0 || t < 0) {
            if (failure.empty()) failure = "the image alone did not appear within 10 s";
            std::printf("run %2d: did not end as expected: %s\n", i + 1, failure.c_str());
            ++failures;
            continue;
        }
        host.push_back(h);
        created.push_back(c);
        alone.push_back(a);
        aloneThread.push_back(t);
        std::printf(
            "run %2d: Create to first paint %6.1f ms (Create returned after %6.1f ms); decode and draw alone %6.1f ms, "
            "on a new thread %6.1f ms\n",
            i + 1, h, c, a, t);
    }
    if (failures > 0) {
        std::printf("no figures: %d of %d runs did not end as expected\n", failures, runs);
        return 1;
    }
    const Spread h = SpreadOf(host), c = SpreadOf(created), a = SpreadOf(alone), t = SpreadOf(aloneThread);
    std::printf("%d runs, median (minimum to maximum):\n", runs);
    std::printf("  Create to first paint: %.1f ms (%.1f to %.1f)\n", h.median, h.min, h.max);
    std::printf("  Create returned (with the managed-host double's load and call): %.1f ms (%.1f to %.1f)\n", c.median,
                c.min, c.max);
    std::printf("  decode and draw alone, same thread: %.1f ms (%.1f to %.1f), ratio of the medians %.2f\n", a.median,
                a.min, a.max, h.median / a.median);
    std::printf("  decode and draw alone, new thread: %.1f ms (%.1f to %.1f), ratio of the medians %.2f\n", t.median,
                t.min, t.max, h.median / t.median);
    return 0;
}
