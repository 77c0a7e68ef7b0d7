/*
 * Plays one scripted setup scenario from start to end and reports what went wrong. PlayScenario
 * builds the scenario's files in a scratch folder, puts the stored requests in the registry into
 * the wanted state, and prepares a Corvane copy. It then runs the sample bundle against that copy,
 * or through StartPrerequisiteRun, which creates the application in this process. The registry key
 * is found by bundle name alone, so the store, damage, run and forget steps must all use the same
 * name, in that order.
 */
#include "BundleScenario.h"

#include <gtest/gtest.h>

#include "AsciiText.h"
#include "ScratchFiles.h"
#include "app/StandardSetupApp.h"
#include "logging/StandardLogging.h"
#include "process/AppInfo.h"
#include "process/ModuleHandle.h"
#include "process/ModulePath.h"
#include "process/SingleInstanceGuard.h"
#include "product/NARVSetupManagerBase.h"

namespace setup_test {

namespace {

// The bundle name is appended directly, so the trailing backslash is needed. Writers and
// ForgetRequests all use the 64-bit view; mixing views could leave a key behind.
constexpr wchar_t kStoredKeyPrefix[] = L"Software\\Orinthal\\Installer\\";

using test_support::Widen;

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty, or the loop would not end.
void ReplaceAll(std::wstring* text, const std::wstring& what, const std::wstring& with) {
    for (size_t at = text->find(what); at != std::wstring::npos; at = text->find(what, at + with.size()))
        text->replace(at, what.size(), with);
}

// The folder of this program's Corvane copies: "<program>-runs" next to it.
std::wstring RunsFolder() {
    // For example, C:\t\suite.exe gives C:\t\suite-runs\, with the backslash that callers rely on
    // when they append a name.
    const std::wstring program = GetModuleFilePath(nullptr);
    const size_t dot = program.rfind(L'.');
    return program.substr(0, dot) + L"-runs\\";
}

// The prerequisite road as the prerequisite user interface wires it, in this process: the framework reads the
// configuration next to the module it is told is its own, here the scenario's copy of Corvane.
HRESULT StartPrerequisiteRun(const std::wstring& corvane, BundleEngineDouble& engine,
                             const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui, std::wstring* error) {
    SetModuleHandleValue(::LoadLibraryW(corvane.c_str()));  // never freed, as the host's copies
    auto appInfo = MakeComObject<AppInfo>();
    auto logging = MakeComObject<StandardLogging>();
    auto manager = MakeComObject<NARVSetupManagerBase>();
    auto app = MakeComObject<StandardSetupApp>();
    // This return leaves the error text untouched, so the result code is the only sign of the
    // failure.
    if (!appInfo || !logging || !manager || !app) return E_OUTOFMEMORY;
    HRESULT hr = appInfo->Initialize();
    // The comma operator stores the text first and then returns hr.
    if (FAILED(hr)) return *error = L"AppInfo::Initialize failed", hr;
    logging->Initialize(&engine);
    hr = manager->Initialize(&engine, &command, ui.AsStandardUI(), appInfo.get(), logging.get(), true);
    if (SUCCEEDED(hr)) hr = app->Initialize(&engine, manager.get(), logging.get());
    if (FAILED(hr)) return *error = L"the application could not be created", hr;
    return engine.Start(app.get());
}

}  // namespace

void StoreRequests(const std::wstring& bundleName, const std::wstring& ids) {
    raii::RegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kStoredKeyPrefix + bundleName).c_str(), 0, nullptr, 0,
                                KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    // The byte count includes the terminator: a text of 2 characters is stored as 6 bytes.
    ASSERT_EQ(::RegSetValueExW(key.get(), L"InstallRequestedComponents", 0, REG_SZ,
                               reinterpret_cast<const BYTE*>(ids.c_str()),
                               static_cast<DWORD>((ids.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// Replaces the value with a malformed one. None returns before the key is opened, so whatever
// StoreRequests wrote stays intact.
void StoreDamagedRequests(const std::wstring& bundleName, DamagedStore damage) {
    // The registry adds a forgotten terminator when one follows the counted text: here none does.
    const std::wstring ids = L"VCRuntime|NARV64|";
    DWORD type = REG_SZ;
    // The text has 17 characters; 16 are counted, which makes 32 bytes. The character after them
    // is the last bar, not a terminator.
    DWORD bytes = static_cast<DWORD>((ids.size() - 1) * sizeof(wchar_t));
    const BYTE* data = reinterpret_cast<const BYTE*>(ids.c_str());
    const DWORD number = 7;
    switch (damage) {
        case DamagedStore::None:
            return;
        case DamagedStore::WrongType:
            type = REG_DWORD;
            data = reinterpret_cast<const BYTE*>(&number);
            bytes = sizeof(number);
            break;
        case DamagedStore::OddByteCount:
            // 17 characters make 34 bytes, and one more gives 35, which ends in the middle of the
            // terminator.
            bytes = static_cast<DWORD>(ids.size() * sizeof(wchar_t)) + 1;
            break;
        case DamagedStore::Unterminated:
            break;
    }
    raii::RegKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (kStoredKeyPrefix + bundleName).c_str(), 0, nullptr, 0,
                                KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.get(), L"InstallRequestedComponents", 0, type, data, bytes), ERROR_SUCCESS);
}

// The result is ignored, because a key that does not exist is already the wanted state.
void ForgetRequests(const std::wstring& bundleName) {
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (kStoredKeyPrefix + bundleName).c_str(), KEY_WOW64_64KEY, 0);
}

bool PrepareRunFolder(const std::wstring& name, const std::wstring& configFolder, std::wstring* corvanePath,
                      std::wstring* error) {
    return PrepareCorvaneFolder(RunsFolder() + name, configFolder, corvanePath, error);
}

std::wstring Report(const SampleRun& run) {
    std::wstring out = L"\n" + run.error + L"\n";
    for (const auto& p : run.problems) out += L"  " + p + L"\n";
    // The engine and the user interface are checked separately, since a run may end without
    // either.
    if (run.engine)
        out += L"--- callbacks ---\n" + run.engine->CallbackText() + L"--- log ---\n" + run.engine->LogText();
    if (run.ui) out += L"--- user interface ---\n" + run.ui->CallText();
    return out;
}

// Plays the scenario on the chain and configuration of the data folder (a subfolder of this test's data, or the
// data folder itself).
void PlayScenario(const Scenario& c, const std::wstring& dataFolder) {
    test_support::ScratchFolder bundleFolder;
    const std::wstring folder = bundleFolder.path() + L"\\";
    test_support::WriteAnsi(folder + L"SampleBundle.exe", "the bundle");
    if (*c.additionalSettings) test_support::WriteAnsi(folder + L"AdditionalSettings.ini", c.additionalSettings);

    // Each scenario stores its requests under a bundle name of its own.
    const std::wstring bundleName = L"Run " + Widen(c.name);
    // Placeholders are replaced only after the parts are joined, so {bundle} works in the shared
    // Bundle.ini as well as in the scenario's own script.
    std::wstring script =
        test_support::ReadUtf8(dataFolder + L"\\Bundle.ini") + c.script + L"\n[strings]\nWixBundleName = " + bundleName;
    ReplaceAll(&script, L"{bundle}", folder);
    ScriptFile file;
    SampleBundle bundle;
    std::wstring error;
    ASSERT_TRUE(ScriptFile::Parse(script, &file, &error)) << error;
    ASSERT_TRUE(SampleBundle::Load(file, &bundle, &error)) << error;

    // An earlier run that stopped at a fatal assertion never reached the cleanup at the end, so
    // its key may still be there.
    ForgetRequests(bundleName);
    if (c.storedBefore) {
        ASSERT_NO_FATAL_FAILURE(StoreRequests(bundleName, c.storedBefore));
    }
    ASSERT_NO_FATAL_FAILURE(StoreDamagedRequests(bundleName, c.damagedStore));
    raii::UniqueHandle otherSetup;
    // The mutex is created without being owned; its name exists for as long as this handle is
    // open, which is until the function returns.
    if (c.otherSetupRunning) otherSetup.reset(::CreateMutexW(nullptr, FALSE, SingleInstanceGuard::kMutexName));

    std::wstring corvane;
    ASSERT_TRUE(PrepareRunFolder(Widen(c.name), dataFolder, &corvane, &error)) << error;
    SampleRun run;
    bool asExpected = false;
    if (c.prerequisite) {
        const auto start = [&](BundleEngineDouble& engine, const BOOTSTRAPPER_COMMAND& command, ManagedUIDouble& ui,
                               std::wstring* startError) {
            return StartPrerequisiteRun(corvane, engine, command, ui, startError);
        };
        asExpected = RunSampleBundle(bundle, folder, start, &run);
    } else {
        asExpected = RunSampleBundle(bundle, folder, corvane, &run);
    }
    // A non-fatal check, so that the cleanup below still runs when the scenario fails.
    EXPECT_TRUE(asExpected) << Report(run);

    UnmarkForDeletion(folder + L"SampleBundle.exe");
    ForgetRequests(bundleName);
}

}  // namespace setup_test
