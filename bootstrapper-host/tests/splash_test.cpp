// The splash screen as Gantrel shows it: read back from the screen in this process, with PNG screenshots saved
// under the build tree's "screenshots" folder. Each case loads a fresh copy of Gantrel.dll.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "BundleEngineDouble.h"
#include "common/ComObject.h"
#include "HostFolder.h"
#include "SampleBundle.h"
#include "Screen.h"
#include "SplashImage.h"
#include "Screenshot.h"
#include "SplashHandOver.h"
#include "common/Format.h"
#include "common/Raii.h"

using namespace host_test;

namespace {

constexpr wchar_t kTitleKey[] = L"ProductSplashScreenWindowTitle";
constexpr DWORD kCloseWaitMs = 5000;        // how long Close waits for the splash thread
constexpr DWORD kMaxDisplayTimeMs = 30000;  // how long a splash that nobody closes stays up

// Where the sample splash.jpg has solid colour, as fractions of its size, and the colour there.
struct Sample {
    double x, y;
    COLORREF colour;
};
constexpr Sample kSamples[] = {
    {0.10, 0.15, RGB(0x1F, 0x4E, 0x79)},  // background
    {0.75, 0.25, RGB(0xF2, 0xC8, 0x11)},  // top right block
    {0.25, 0.75, RGB(0xD8, 0x3B, 0x01)},  // bottom left block
    {0.75, 0.80, RGB(0x1F, 0x4E, 0x79)},
};

// The bundle engine as the host's configuration pass needs it: the bundle's own folder is always known.
raii::ComPtr<BundleEngineDouble> MakeEngine() {
    auto engine = MakeComObject<BundleEngineDouble>();
    engine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\Bundle\\");
    return engine;
}

// The references an object has now (its Release answers the count left).
ULONG References(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// A call on a thread of its own, so that a call that never returns fails its case instead of hanging the program.
class CallOnThread {
public:
    template <typename Call>
    explicit CallOnThread(Call call)
        : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), thread_([this, call] {
              call();
              SetEvent(done_.get());
          }) {}
    ~CallOnThread() {
        if (Returned(0))
            thread_.join();
        else
            thread_.detach();  // a failed case: the call stays blocked until the program ends
    }
    bool Returned(DWORD timeoutMs) const { return WaitForSingleObject(done_.get(), timeoutMs) == WAIT_OBJECT_0; }

private:
    raii::UniqueHandle done_;
    std::thread thread_;
};

// Waits until the managed host's record holds the text; false after timeoutMs.
bool WaitForManagedHostRecord(const std::wstring& text, DWORD timeoutMs) {
    for (const DWORD start = GetTickCount(); ManagedHostLog().find(text) == std::wstring::npos; Sleep(20)) {
        if (GetTickCount() - start > timeoutMs) return false;
    }
    return true;
}

// A lookup hook waits for it: set, every text lookup returns.
raii::UniqueHandle g_lookupGate;

// Xvfb runs no window manager, and Wine then waits 2 s in DestroyWindow for one to let go of every window that it
// would have handed to it (an activated top-level window, as the splash is). That wait eats into the splash
// screen's own close time-out under load, so this program's windows stay Wine's alone. Set before the first
// window: Wine reads it when its display driver starts in the process.
class UnmanagedWindows : public ::testing::Environment {
public:
    void SetUp() override {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        const std::wstring program = std::wstring(path).substr(std::wstring(path).find_last_of(L'\\') + 1);
        raii::RegKey key;
        const std::wstring subkey = L"Software\\Wine\\AppDefaults\\" + program + L"\\X11 Driver";
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                                 nullptr, key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key.get(), L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"N"), sizeof(L"N")));
    }
};
const auto* const kUnmanagedWindows = ::testing::AddGlobalTestEnvironment(new UnmanagedWindows);

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadVerbiskDouble();
        SetVerbiskText(kTitleKey, nullptr);  // no translated title: the default one
        SetVerbiskLookupHook(nullptr);
        ResetManagedHostDouble();
    }
    void TearDown() override {
        if (g_lookupGate) SetEvent(g_lookupGate.get());  // a lookup still held by a failed case goes on
        SetVerbiskLookupHook(nullptr);
        ResetManagedHostDouble();
        EXPECT_TRUE(WaitForNoSplashWindow()) << "a splash window outlived its case";
    }

    // The picture shows at the window's place, at the window's size, with the image's colours. The screen is
    // another process's (the X server's) and is shared with other tests' windows: it is read until it shows the
    // picture, for at most kPictureWaitMs.
    void ExpectPicture(HWND window, LONG width, LONG height, const std::wstring& screenshot) {
        RECT rect{};
        ASSERT_TRUE(GetWindowRect(window, &rect));
        EXPECT_EQ(width, rect.right - rect.left);
        EXPECT_EQ(height, rect.bottom - rect.top);
        std::wstring mismatches;
        for (const DWORD start = GetTickCount();; Sleep(50)) {
            mismatches.clear();
            for (const auto& s : kSamples) {
                const int x = rect.left + static_cast<int>(s.x * width), y = rect.top + static_cast<int>(s.y * height);
                const COLORREF actual = ScreenPixel(x, y);
                if (!ColourNear(actual, s.colour))
                    mismatches += fmt::Format(L"at %d,%d: %06lX; ", x, y, static_cast<unsigned long>(actual));
            }
            if (mismatches.empty() || GetTickCount() - start > kPictureWaitMs) break;
        }
        EXPECT_EQ(L"", mismatches);
        EXPECT_FALSE(test_support::SaveScreenshot(rect, screenshot).empty());
    }
    static constexpr DWORD kPictureWaitMs = 5000;

    const raii::CoInit com;  // this thread plays the bundle engine's, which has COM initialized
    raii::ComPtr<BundleEngineDouble> engine = MakeEngine();
    BundleCommandRecord record;
    BOOTSTRAPPER_COMMAND command = record.Get();
    IBootstrapperApplication* application = nullptr;
};

TEST_F(SplashTest, ShownCentredWithTheImageUntilDestroy) {
    // A follower that hands over before the splash thread made its events leaves nothing behind that closes it.
    HandOverSplashScreen();
    HostFolder host;
    ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    const HWND window = FindSplashWindow();
    ASSERT_TRUE(window) << engine->LogText();

    ExpectPicture(window, 400, 300, L"splash-96dpi");
    // The configuration pass published the settings file's path, as the setup engine's does.
    EXPECT_EQ(L"C:\\Bundle\\AdditionalSettings.ini", engine->String(L"AdditionalSettingsFile").value_or(L""));
    RECT rect{}, work{};
    GetWindowRect(window, &rect);
    MONITORINFO monitor{sizeof(monitor)};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    work = monitor.rcWork;
    EXPECT_NEAR((work.left + work.right) / 2, (rect.left + rect.right) / 2, 1);
    EXPECT_NEAR((work.top + work.bottom) / 2, (rect.top + rect.bottom) / 2, 1);

    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(exStyle & WS_EX_LAYERED);
    EXPECT_FALSE(exStyle & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING));
    EXPECT_EQ(WS_POPUP, GetWindowLongPtrW(window, GWL_STYLE) & (WS_POPUP | WS_CAPTION));
    wchar_t title[128] = {};
    GetWindowTextW(window, title, 128);
    EXPECT_STREQ(L"Initializing NARV Setup", title);

    // A second Create while the splash is up only forwards: the running splash thread stays the one.
    ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    EXPECT_NE(std::wstring::npos,
              engine->LogText().find(L"[standard] SetupApp: Thread already created in SplashScreen\n"))
        << engine->LogText();
    EXPECT_EQ(window, FindSplashWindow());

    host.Destroy();
    EXPECT_FALSE(FindWindowW(L"SetupSplashWindow", nullptr));  // gone when Destroy returns
    EXPECT_TRUE(host.Unload());
}

TEST_F(SplashTest, ClosedByTheFollowersHandOver) {
    // The managed host plays the follower inside Create, as the user interface that follows does.
    SetManagedHostHandOver(true);
    HostFolder host;
    ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    EXPECT_TRUE(WaitForNoSplashWindow());

    // Destroy after the follower's close, then a second Create in the same load: the splash shows again and stays
    // (neither the close request left by Destroy nor the follower's signalled event ends it at once).
    host.Destroy();
    SetManagedHostHandOver(false);
    ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    const HWND window = FindSplashWindow();
    ASSERT_TRUE(window);
    Sleep(300);
    EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window));
    ExpectPicture(window, 400, 300, L"splash-second-create");

    HandOverSplashScreen();  // a follower after Create
    EXPECT_TRUE(WaitForNoSplashWindow());

    // The thread the follower ended is reaped by the next Create, which shows the splash again.
    ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    EXPECT_TRUE(FindSplashWindow());
    host.Destroy();
}

TEST_F(SplashTest, AFailedHandOverClosesTheSplash) {
    SetManagedHostResult(E_FAIL);
    HostFolder host;
    EXPECT_EQ(E_FAIL, host.Create(engine.get(), &command, &application));
    EXPECT_FALSE(FindWindowW(L"SetupSplashWindow", nullptr));
    host.Destroy();
}

TEST_F(SplashTest, NeverShownWithoutItsImage) {
    HostFolder host(Layout{ManagedHost::Double, false});
    ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    EXPECT_FALSE(FindWindowW(L"SetupSplashWindow", nullptr));
    EXPECT_TRUE(engine->LogContains(L"SetupApp: Failed to load splash image. Image Path: " + host.path() +
                                    L"\\splash.jpg, 0x80070002"))
        << engine->LogText();
    // No splash thread holds the events: a follower does not wait.
    EXPECT_FALSE(raii::UniqueHandle(OpenEventW(SYNCHRONIZE, FALSE, kSplashMinDisplayTimeEventName)));

    // The failed thread stays the splash screen's until Destroy: a second Create does not try again.
    ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    EXPECT_EQ(1u, engine->LogCount(L"SetupApp: Failed to load splash image."));
    EXPECT_TRUE(engine->LogContains(L"SetupApp: Thread already created in SplashScreen"));
    host.Destroy();
}

// The library cannot go while its splash thread runs: unloaded without Destroy, it stays until the splash closes,
// by a follower's hand-over or, when none comes, by itself after its longest display time. Then the library leaves
// and lets the engine go.
TEST_F(SplashTest, UnloadWithoutDestroyWaitsForTheSplashToClose) {
    struct Case {
        const wchar_t* name;
        bool handOver;
    };
    const Case cases[] = {{L"a follower closes it", true}, {L"nobody closes it", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto engine = MakeEngine();
        const ULONG engineReferences = References(engine.get());
        HostFolder host;
        ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
        ASSERT_TRUE(FindSplashWindow());
        EXPECT_FALSE(host.Unload(200));
        EXPECT_TRUE(FindSplashWindow());

        if (c.handOver) HandOverSplashScreen();
        EXPECT_TRUE(host.Unload(c.handOver ? 10000 : kMaxDisplayTimeMs + 10000));
        EXPECT_FALSE(FindWindowW(L"SetupSplashWindow", nullptr));
        EXPECT_EQ(engineReferences, References(engine.get()));
    }
}

// A splash thread still busy when Destroy closes it (here its title lookup keeps the text library locked) is given
// up, never ended by force: Destroy returns, the managed host's Destroy gets its own text once the splash thread's
// lookup has returned, the splash never shows, and the library leaves with its last user, letting the engine go.
TEST_F(SplashTest, ASplashThreadStillBusyAtDestroyIsGivenUpNotEnded) {
    g_lookupGate.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    SetVerbiskLookupHook([](const wchar_t*) { WaitForSingleObject(g_lookupGate.get(), 60000); });
    SetManagedHostDestroyLookup(L"GoodbyeText");
    const ULONG engineReferences = References(engine.get());
    {
        HostFolder host;
        ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));  // after Show's wait for the thread
        EXPECT_FALSE(FindSplashWindow());

        const CallOnThread destroy([&] { host.Destroy(); });
        // Close gives the thread up after its wait; the managed host's Destroy then waits for the text library.
        ASSERT_TRUE(WaitForManagedHostRecord(L"destroy\n", kCloseWaitMs + 10000));
        EXPECT_FALSE(destroy.Returned(200));
        SetEvent(g_lookupGate.get());
        EXPECT_TRUE(destroy.Returned(10000)) << "the managed host's Destroy never got its text";
        EXPECT_TRUE(WaitForManagedHostRecord(L"looked up GoodbyeText\n", 0));

        EXPECT_TRUE(host.Unload());  // once the given-up thread has ended
        EXPECT_FALSE(FindWindowW(L"SetupSplashWindow", nullptr));
    }
    EXPECT_EQ(engineReferences, References(engine.get()));
    EXPECT_FALSE(engine->LogContains(L"Failed")) << engine->LogText();
}

// The host's own configuration pass decides; whatever it says, Create goes on to the managed host.
TEST_F(SplashTest, NotShownWhenSilentStartedByAnotherSetupOrAnotherSetupRuns) {
    struct Case {
        const wchar_t* name;
        BOOTSTRAPPER_DISPLAY display;
        BOOTSTRAPPER_RELATION_TYPE relation;
        bool passthrough;
        Configuration configuration;
        const wchar_t* holder;  // what holds the single-instance name meanwhile: L"mutex", L"event" or null
    };
    const Case cases[] = {
        {L"silent", BOOTSTRAPPER_DISPLAY_NONE, BOOTSTRAPPER_RELATION_NONE, false, Configuration::Valid, nullptr},
        {L"started by an upgrade", BOOTSTRAPPER_DISPLAY_FULL, BOOTSTRAPPER_RELATION_UPGRADE, false,
         Configuration::Valid, nullptr},
        {L"pass-through", BOOTSTRAPPER_DISPLAY_FULL, BOOTSTRAPPER_RELATION_NONE, true, Configuration::Valid, nullptr},
        {L"another setup holds the mutex", BOOTSTRAPPER_DISPLAY_FULL, BOOTSTRAPPER_RELATION_NONE, false,
         Configuration::Valid, L"mutex"},
        {L"the mutex cannot be made", BOOTSTRAPPER_DISPLAY_FULL, BOOTSTRAPPER_RELATION_NONE, false,
         Configuration::Valid, L"event"},
        {L"no configuration", BOOTSTRAPPER_DISPLAY_FULL, BOOTSTRAPPER_RELATION_NONE, false, Configuration::Missing,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        raii::UniqueHandle holder;
        if (c.holder && std::wstring(c.holder) == L"mutex")
            holder.reset(CreateMutexW(nullptr, FALSE, L"InstallationBootstrapperSingleInstance"));
        if (c.holder && std::wstring(c.holder) == L"event")
            holder.reset(CreateEventW(nullptr, TRUE, FALSE, L"InstallationBootstrapperSingleInstance"));
        record.display = c.display;
        record.relationType = c.relation;
        record.passthrough = c.passthrough;
        command = record.Get();

        const auto engine = MakeEngine();
        HostFolder host(Layout{ManagedHost::Double, true, c.configuration});
        EXPECT_EQ(S_OK, host.Create(engine.get(), &command, &application));
        EXPECT_FALSE(FindWindowW(L"SetupSplashWindow", nullptr));
        EXPECT_FALSE(ManagedHostLog().empty());
        host.Destroy();
        ResetManagedHostDouble();
    }
}

// The host only tests the single-instance mutex, but holds it until its splash thread has started: the window's
// title is looked up on that thread while Show waits for it.
std::atomic<int> g_mutexAtTitleLookup{-1};  // -1: no lookup yet, else whether the mutex existed

bool SingleInstanceMutexExists() {
    return static_cast<bool>(
        raii::UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, L"InstallationBootstrapperSingleInstance")));
}

TEST_F(SplashTest, TheSingleInstanceMutexIsHeldWhileTheSplashStartsThenReleased) {
    g_mutexAtTitleLookup = -1;
    SetVerbiskLookupHook([](const wchar_t*) { g_mutexAtTitleLookup = SingleInstanceMutexExists() ? 1 : 0; });
    HostFolder host;
    const HRESULT hr = host.Create(engine.get(), &command, &application);
    SetVerbiskLookupHook(nullptr);
    ASSERT_EQ(S_OK, hr);
    ASSERT_TRUE(FindSplashWindow());
    EXPECT_EQ(1, g_mutexAtTitleLookup.load());
    EXPECT_FALSE(SingleInstanceMutexExists());
    host.Destroy();
}

TEST_F(SplashTest, RightToLeftLanguagesMirrorTheWindow) {
    struct Case {
        const wchar_t* language;
        bool rightToLeft;
    };
    const Case cases[] = {{L"ara", true}, {L"heb", true}, {L"deu", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const auto engine = MakeEngine();
        engine->SetString(L"DefinedSetupUILanguage", c.language);
        HostFolder host;
        ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
        const HWND window = FindSplashWindow();
        ASSERT_TRUE(window);
        const LONG_PTR rtl = GetWindowLongPtrW(window, GWL_EXSTYLE) & (WS_EX_LAYOUTRTL | WS_EX_RTLREADING);
        EXPECT_EQ(c.rightToLeft ? (WS_EX_LAYOUTRTL | WS_EX_RTLREADING) : 0, rtl);
        if (c.rightToLeft) ExpectPicture(window, 400, 300, std::wstring(L"splash-rtl-") + c.language);
        host.Destroy();
    }
}

TEST_F(SplashTest, TitleFromTheTextLookupLibrary) {
    struct Case {
        const wchar_t* text;  // null: the library has none
        const wchar_t* title;
    };
    const Case cases[] = {
        {nullptr, L"Initializing NARV Setup"},
        {L".EMPTY.", L""},
        {L"%s wird eingerichtet (100%%)", L"NARV wird eingerichtet (100%)"},
        // A translated text is never a printf format: other conversions stay as typed.
        {L"%d%n%x %ls %s%", L"%d%n%x %ls NARV%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        SetVerbiskText(kTitleKey, c.text);
        HostFolder host;
        ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
        const HWND window = FindSplashWindow();
        ASSERT_TRUE(window);
        wchar_t title[128] = {L'?'};
        GetWindowTextW(window, title, 128);
        EXPECT_STREQ(c.title, title);
        host.Destroy();
    }
}

// Run by ctest once more in a prefix whose screen has another resolution (SPLASH_EXPECTED_DPI).
TEST_F(SplashTest, ScaledAtTheScreensResolution) {
    const char* dpiText = std::getenv("SPLASH_EXPECTED_DPI");
    const int dpi = dpiText ? std::atoi(dpiText) : 96;
    HostFolder host;
    ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    const HWND window = FindSplashWindow();
    ASSERT_TRUE(window);
    const raii::ScreenDc screen;
    EXPECT_EQ(dpi, GetDeviceCaps(screen.get(), LOGPIXELSX));
    const LONG width = static_cast<LONG>(400 * dpi / 96.0 + 0.5), height = static_cast<LONG>(300 * dpi / 96.0 + 0.5);
    ExpectPicture(window, width, height, L"splash-" + std::to_wstring(dpi) + L"dpi-scaled");
    host.Destroy();
}

// An image that would be larger than the screen once scaled is shown at its own size: no copy larger than the
// screen is made (at 288 dots per inch this one's would take 2.3 GB). Run by ctest in the prefixes of other
// resolutions; at 96 dots per inch nothing is scaled.
TEST_F(SplashTest, ALargeImageIsShownUnscaledAtTheScreensResolution) {
    constexpr COLORREF kColour = RGB(0x2E, 0x8B, 0x57);
    constexpr int kSide = 8000;
    const raii::ScreenDc screen;
    const int dpi = GetDeviceCaps(screen.get(), LOGPIXELSX);
    if (dpi == 96) GTEST_SKIP() << "nothing is scaled at 96 dots per inch";
    HostFolder host(Layout{ManagedHost::Double, false});
    ASSERT_TRUE(WriteFlatJpeg(host.path() + L"\\splash.jpg", kSide, kSide, kColour));
    ASSERT_EQ(S_OK, host.Create(engine.get(), &command, &application));
    // Decoding and showing so large a picture may take longer than Create waits for it.
    const HWND window = WaitForSplashWindow(60000);
    ASSERT_TRUE(window) << engine->LogText();
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(window, &rect));
    EXPECT_EQ(kSide, rect.right - rect.left);
    EXPECT_EQ(kSide, rect.bottom - rect.top);
    // The screen's middle shows the picture (read until it does: the X server is another process).
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2, y = GetSystemMetrics(SM_CYSCREEN) / 2;
    COLORREF shown = ScreenPixel(x, y);
    for (const DWORD start = GetTickCount(); !ColourNear(shown, kColour) && GetTickCount() - start < 5000; Sleep(50))
        shown = ScreenPixel(x, y);
    EXPECT_TRUE(ColourNear(shown, kColour)) << std::hex << shown;
    EXPECT_FALSE(test_support::SaveScreenshot(L"splash-large-" + std::to_wstring(dpi) + L"dpi").empty());
    host.Destroy();
}

}  // namespace
