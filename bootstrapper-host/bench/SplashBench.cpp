// SplashBench: the time from the bundle engine's call of BootstrapperApplicationCreate to the splash window's
// first paint, beside the time this process needs to decode and draw the same image alone (GDI+ started, the JPEG
// decoded, a layered window given the picture and shown). Not part of the test run:
//   SplashBench.exe [runs]     (Gantrel.dll, splash.jpg and the host configuration in host\ next to it,
//                               mbahost.dll in the doubles' build folder)
// Each run loads a fresh copy of Gantrel.dll, so every run pays for a first start as the bundle engine's does.
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BundleEngineDouble.h"
#include "BundleVariables.h"
#include "common/ComObject.h"
#include "SampleBundle.h"
#include "SplashHandOver.h"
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

double WaitForPaint(double start, HWND (*find)()) {
    for (;;) {
        if (Painted(find())) return Now() - start;
        if (Now() - start > 10000) return -1;
        MSG message;  // a window of this thread needs its messages to appear
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        Sleep(0);
    }
}

HWND FindSplash() { return FindWindowW(L"SetupSplashWindow", nullptr); }

std::wstring g_here;

double GantrelRun(int run) {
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
    if (create && destroy) {
        const double start = Now();
        if (SUCCEEDED(create(engine.get(), &command, &application))) elapsed = WaitForPaint(start, &FindSplash);
        destroy();
    }
    FreeLibrary(gantrel);
    while (GetModuleHandleW(L"Gantrel.dll")) Sleep(10);
    for (const wchar_t* file : {L"Gantrel.dll", L"mbahost.dll", L"splash.jpg"})
        DeleteFileW((folder + L"\\" + file).c_str());
    RemoveDirectoryW(folder.c_str());
    return elapsed;
}

HWND g_alone = nullptr;
HWND FindAlone() { return g_alone; }

// The same work without the host: start GDI+, decode, draw into a layered window, show it.
double AloneRun() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"SplashBenchWindow";
    RegisterClassW(&windowClass);

    const double start = Now();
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
// (under Wine each thread opens its own display connection).
DWORD WINAPI AloneOnThread(void* result) {
    *static_cast<double*>(result) = AloneRun();
    return 0;
}

double AloneOnNewThreadRun() {
    double result = -1;
    const double start = Now();
    const raii::UniqueHandle thread{CreateThread(nullptr, 0, &AloneOnThread, &result, 0, nullptr)};
    const double started = Now() - start;
    WaitForSingleObject(thread.get(), INFINITE);
    return result < 0 ? result : result + started;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    g_here = GetOwnModuleFolder();
    const raii::CoInit com;  // this thread plays the bundle engine's, which has COM initialized
    SetProcessDPIAware();    // as the host makes the process, so both sides draw alike
    std::vector<double> host, alone, aloneThread;
    for (int i = 0; i < runs; ++i) {
        host.push_back(GantrelRun(i));
        alone.push_back(AloneRun());
        aloneThread.push_back(AloneOnNewThreadRun());
        std::printf(
            "run %2d: Create to first paint %6.1f ms; decode and draw alone %6.1f ms, on a new thread %6.1f ms\n",
            i + 1, host.back(), alone.back(), aloneThread.back());
    }
    const double h = Median(host), a = Median(alone), t = Median(aloneThread);
    std::printf(
        "median of %d runs: Create to first paint %.1f ms; decode and draw alone %.1f ms (ratio %.2f), "
        "on a new thread %.1f ms (ratio %.2f)\n",
        runs, h, a, a > 0 ? h / a : 0.0, t, t > 0 ? h / t : 0.0);
    return h < 0 || a < 0 || t < 0 ? 1 : 0;
}
