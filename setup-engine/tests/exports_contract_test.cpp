// The export contract of the real Corvane.dll, loaded as the managed user interface loads it.
#include <gtest/gtest.h>

#include <algorithm>

#include "BundleEngineDouble.h"
#include "BundleScenario.h"
#include "CorvaneHost.h"
#include "ScratchFiles.h"
#include "IStandardLogging.h"
#include "ManagedUIDouble.h"
#include "bundle/BootstrapperApplication.h"

namespace {

using CreateLogging = HRESULT(WINAPI*)(IBootstrapperEngine*, IStandardLogging**);
using CreateSetupApp = HRESULT(WINAPI*)(IBootstrapperEngine*, const BOOTSTRAPPER_COMMAND*, IStandardLogging*,
                                        IStandardUI*, IBootstrapperApplication**);

// GetProcAddress hands out a generic pointer; go through void* to the export's real type.
template <typename F>
F Export(HMODULE module, const char* name) {
    // A missing export stays null through both casts and is caught by the assertions in SetUp.
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// AddRef returns the new count, so one less is the count before the call: an object with one owner
// goes to 2, gives 1 and is back at 1 after Release. The result means something only while no
// other thread is taking or dropping references.
template <typename T>
ULONG RefsOf(T* object) {
    const ULONG refs = object->AddRef() - 1;
    object->Release();
    return refs;
}

class CorvaneExports : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so with the library first it is unloaded only after
    // the engine and user interface doubles have been let go.
    raii::Library dll{::LoadLibraryW(L"Corvane.dll")};
    CreateLogging createLogging = nullptr;
    CreateSetupApp createSetupApp = nullptr;
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    raii::ComPtr<ManagedUIDouble> ui = MakeComObject<ManagedUIDouble>();
    BOOTSTRAPPER_COMMAND command{};

    // A fatal failure here keeps the test body from running, so the tests may call both function
    // pointers without checking them again.
    void SetUp() override {
        ASSERT_TRUE(dll);
        createLogging = Export<CreateLogging>(dll.get(), "CreateLoggingImpl");
        createSetupApp = Export<CreateSetupApp>(dll.get(), "CreateSetupAppImpl");
        ASSERT_NE(createLogging, nullptr);
        ASSERT_NE(createSetupApp, nullptr);
        command.action = BOOTSTRAPPER_ACTION_INSTALL;
        command.display = BOOTSTRAPPER_DISPLAY_FULL;
        // Creating the application depends on this variable: the test that removes it gets a
        // failure. The trailing backslash matters too, because the whole-bundle test expects the
        // library to store the folder without it.
        engine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\Bundle\\");
        engine->SetNumeric(L"WixBundleElevated", 1);
    }

    // Not a fatal check, since a function that returns a value cannot use ASSERT; on failure the
    // caller gets whatever the export left in the pointer, which started as null.
    raii::ComPtr<IStandardLogging> NewLogging() {
        raii::ComPtr<IStandardLogging> logging;
        EXPECT_EQ(createLogging(engine.get(), logging.put()), S_OK);
        return logging;
    }
};

}  // namespace

TEST_F(CorvaneExports, ExportsAreFoundByUndecoratedNameAndOrdinal) {
    // MAKEINTRESOURCEA puts the ordinal in place of the name pointer, a form GetProcAddress
    // accepts. Equal addresses show that both routes reach the same function, so the numbers 1 and
    // 2 are part of the contract along with the names.
    EXPECT_EQ(createLogging, Export<CreateLogging>(dll.get(), MAKEINTRESOURCEA(1)));
    EXPECT_EQ(createSetupApp, Export<CreateSetupApp>(dll.get(), MAKEINTRESOURCEA(2)));
}

TEST_F(CorvaneExports, CreateLoggingRejectsNullArgumentsAndCreatesNothing) {
    // Taken before the calls, so the comparison at the end shows that a rejected call keeps no
    // reference to the engine.
    const ULONG engineRefs = RefsOf(engine.get());
    IStandardLogging* logging = nullptr;
    EXPECT_EQ(createLogging(nullptr, &logging), E_INVALIDARG);
    EXPECT_EQ(logging, nullptr);
    EXPECT_EQ(createLogging(engine.get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(RefsOf(engine.get()), engineRefs);
}

TEST_F(CorvaneExports, CreateLoggingHandsOutOneReferenceOverTheEngine) {
    const ULONG engineRefs = RefsOf(engine.get());
    // A raw pointer on purpose: the test reads the exact count and checks what the last Release
    // returns, which a smart pointer would hide.
    IStandardLogging* logging = nullptr;
    ASSERT_EQ(createLogging(engine.get(), &logging), S_OK);
    ASSERT_NE(logging, nullptr);
    EXPECT_EQ(RefsOf(logging), 1u);
    EXPECT_EQ(logging->LogInfo(L"hello"), S_OK);
    // The caller passes only the word itself; the prefix is added on the way to the engine's log.
    EXPECT_TRUE(engine->LogContains(L"SetupApp: hello"));
    // Zero means the object is gone, and with it any reference it held on the engine, as the next
    // check confirms.
    EXPECT_EQ(logging->Release(), 0u);
    EXPECT_EQ(RefsOf(engine.get()), engineRefs);
}

TEST_F(CorvaneExports, CreateSetupAppRejectsNullArguments) {
    auto logging = NewLogging();
    IBootstrapperApplication* app = nullptr;
    // Each call leaves out one argument and keeps the others valid, so every check is tested
    // alone. A null logging object has a test of its own below, which also looks at the log and
    // the reference counts.
    EXPECT_EQ(createSetupApp(nullptr, &command, logging.get(), ui.get(), &app), E_INVALIDARG);
    EXPECT_EQ(createSetupApp(engine.get(), nullptr, logging.get(), ui.get(), &app), E_INVALIDARG);
    EXPECT_EQ(createSetupApp(engine.get(), &command, logging.get(), nullptr, &app), E_INVALIDARG);
    EXPECT_EQ(createSetupApp(engine.get(), &command, logging.get(), ui.get(), nullptr), E_INVALIDARG);
    EXPECT_EQ(app, nullptr);
}

TEST_F(CorvaneExports, NullLoggingFailsWithoutALineAndLeavesNothingBehind) {
    const ULONG engineRefs = RefsOf(engine.get());
    const ULONG uiRefs = RefsOf(ui.get());
    IBootstrapperApplication* app = nullptr;
    EXPECT_EQ(createSetupApp(engine.get(), &command, nullptr, ui.get(), &app), E_INVALIDARG);
    EXPECT_EQ(app, nullptr);
    // The failure is told by the return code alone: without a logging object, the library must not
    // write to the engine's log directly either.
    EXPECT_TRUE(engine->LogLines().empty());
    EXPECT_EQ(RefsOf(engine.get()), engineRefs);
    EXPECT_EQ(RefsOf(ui.get()), uiRefs);
}

TEST_F(CorvaneExports, FailedApplicationInitializeIsLoggedAndLeavesNothingBehind) {
    // Takes away a variable SetUp had provided, so the arguments are all valid and the failure
    // comes from within the creation itself.
    engine->RemoveVariable(L"WixBundleOriginalSourceFolder");
    auto logging = NewLogging();
    // Measured after the logging object exists, so whatever that object holds on the engine is
    // part of the starting value and only references left by the failed creation would show.
    const ULONG engineRefs = RefsOf(engine.get());
    const ULONG loggingRefs = RefsOf(logging.get());
    const ULONG uiRefs = RefsOf(ui.get());
    IBootstrapperApplication* app = nullptr;
    EXPECT_EQ(createSetupApp(engine.get(), &command, logging.get(), ui.get(), &app), static_cast<HRESULT>(0x80070490));
    EXPECT_EQ(app, nullptr);
    EXPECT_TRUE(engine->LogContains(L"SetupApp: HRESULT, 0x80070490"));
    // Neither the application (held by its elevation manager) nor the setup manager survived.
    EXPECT_EQ(RefsOf(engine.get()), engineRefs);
    EXPECT_EQ(RefsOf(logging.get()), loggingRefs);
    EXPECT_EQ(RefsOf(ui.get()), uiRefs);
}

// A managed user interface that creates the application twice over the same engine: each is its own, and letting
// both go leaves nothing of either behind.
TEST_F(CorvaneExports, CreatingTheApplicationTwiceLeavesNothingBehindOnceBothAreLetGo) {
    auto logging = NewLogging();
    const ULONG engineRefs = RefsOf(engine.get());
    const ULONG loggingRefs = RefsOf(logging.get());
    const ULONG uiRefs = RefsOf(ui.get());
    IBootstrapperApplication* first = nullptr;
    IBootstrapperApplication* second = nullptr;
    ASSERT_EQ(createSetupApp(engine.get(), &command, logging.get(), ui.get(), &first), S_OK);
    ASSERT_EQ(createSetupApp(engine.get(), &command, logging.get(), ui.get(), &second), S_OK);
    // Both objects are alive at this point, so different addresses prove there are two of them.
    // Had the first been released already, its memory could have been used again for the second.
    EXPECT_NE(first, second);
    // Zero while the second application still exists shows that the second holds no reference to
    // the first.
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(RefsOf(engine.get()), engineRefs);
    EXPECT_EQ(RefsOf(logging.get()), loggingRefs);
    EXPECT_EQ(RefsOf(ui.get()), uiRefs);
}

// The whole bundle through the real library: the engine plays detect, plan, apply and shut-down.
TEST_F(CorvaneExports, RunsAWholeBundleAndReleasesEverything) {
    // One row per kind of run. The executed list must match exactly, while ui names only the calls
    // that must appear in that order, with others allowed between them.
    struct Case {
        const char* name;
        BOOTSTRAPPER_ACTION action;
        BOOTSTRAPPER_PACKAGE_STATE detected;
        BOOTSTRAPPER_REQUEST_STATE requested;
        std::vector<std::wstring> executed;
        std::vector<std::wstring> ui;  // calls the user interface must have seen, in this order
    };
    const wchar_t* const planning = L"OnStateChange(2, clear=true)";
    const wchar_t* const acquiring = L"OnStateChange(3, clear=true)";
    const wchar_t* const applying = L"OnStateChange(4, clear=true)";
    const wchar_t* const complete = L"OnStateChange(6, clear=true)";
    // Removal goes in the opposite order to installation, so the package handled last, the one
    // whose component change is looked for, is Second for install and repair but First for
    // uninstall. Only the install row asks for the acquiring state.
    const Case cases[] = {
        {"install",
         BOOTSTRAPPER_ACTION_INSTALL,
         BOOTSTRAPPER_PACKAGE_STATE_ABSENT,
         BOOTSTRAPPER_REQUEST_STATE_PRESENT,
         {L"First", L"Second"},
         {planning, acquiring, applying, L"OnCurrentComponentChange(Second)", complete}},
        {"repair",
         BOOTSTRAPPER_ACTION_REPAIR,
         BOOTSTRAPPER_PACKAGE_STATE_PRESENT,
         BOOTSTRAPPER_REQUEST_STATE_REPAIR,
         {L"First", L"Second"},
         {planning, applying, L"OnCurrentComponentChange(Second)", complete}},
        {"uninstall",
         BOOTSTRAPPER_ACTION_UNINSTALL,
         BOOTSTRAPPER_PACKAGE_STATE_PRESENT,
         BOOTSTRAPPER_REQUEST_STATE_ABSENT,
         {L"Second", L"First"},
         {planning, applying, L"OnCurrentComponentChange(First)", complete}},
    };
    // A copy of the library next to the configuration it reads there.
    std::wstring corvane;
    std::wstring error;
    ASSERT_TRUE(setup_test::PrepareRunFolder(L"Contract", test_support::DataFolder(), &corvane, &error)) << error;
    // Declared outside the loop, so the copy stays loaded until the objects made from it in each
    // case have been released; their code lives in this module.
    const raii::Library copy{::LoadLibraryW(corvane.c_str())};
    ASSERT_TRUE(copy);
    // Rebinds the fixture's pointers, which SetUp had taken from the other module. Without this,
    // the cases would run a library that does not have the prepared configuration beside it.
    createLogging = Export<CreateLogging>(copy.get(), "CreateLoggingImpl");
    createSetupApp = Export<CreateSetupApp>(copy.get(), "CreateSetupAppImpl");
    // The product: First is its main package, installed in English, and Second starts it; it is not started here.
    ProductScript installedProduct;
    installedProduct.registered = true;
    installedProduct.setupLanguages = installedProduct.primaryLanguage = L"enu";
    ProductDouble product;
    ASSERT_TRUE(product.LayOut(installedProduct, L"ExportsContract", &error)) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Engine and user interface are new for each case, so log lines, recorded calls and
        // results of one run cannot satisfy the checks of the next.
        auto runEngine = MakeComObject<BundleEngineDouble>();
        runEngine->SetString(L"WixBundleName", L"Exports contract");
        runEngine->SetString(L"WixBundleOriginalSourceFolder", L"C:\\Bundle\\");
        runEngine->SetNumeric(L"WixBundleElevated", 1);
        // The first entry spells out std::pair so that the list has an element type; the plain
        // braces after it are converted to that type.
        for (const auto& [name, value] : {std::pair{L"NARV64PackageId", L"First"},
                                          {L"NARVVersion", L"ExportsContract"},
                                          {L"DefinedSetupLanguages", L"enu"},
                                          {L"SupportedSetupLanguages", L"enu"},
                                          {L"DefinedSetupPrimaryLanguage", L""},
                                          {L"First_INSTALL_SAFE", L"1"},
                                          {L"First_REMOTE_ONLY", L"0"}})
            runEngine->SetString(name, value);
        runEngine->SetNumeric(L"EnableSetupLanguageSelection", 0);
        runEngine->SetNumeric(L"First_OSTRELLO", 0);
        runEngine->SetCondition(L"VersionNT64", true);
        BundleScript script;
        // The bundle counts as installed exactly when its packages are detected as present, so
        // repair and uninstall start from a consistent machine state.
        script.installed = c.detected == BOOTSTRAPPER_PACKAGE_STATE_PRESENT;
        // The packages are scripted with First ahead of Second, the order the install and repair
        // rows expect them to be executed in.
        for (const wchar_t* id : {L"First", L"Second"}) {
            script.packages.push_back(ScriptedPackage{});
            script.packages.back().id = id;
            script.packages.back().state = c.detected;
        }
        runEngine->SetScript(script);
        auto runUi = MakeComObject<ManagedUIDouble>();
        // Measured before the logging object and the application are created, so the comparison at
        // the end of the case covers both of them.
        const ULONG uiRefs = RefsOf(runUi.get());
        const ULONG engineRefs = RefsOf(runEngine.get());
        command.action = c.action;

        raii::ComPtr<IStandardLogging> logging;
        ASSERT_EQ(createLogging(runEngine.get(), logging.put()), S_OK);
        IBootstrapperApplication* app = nullptr;
        ASSERT_EQ(createSetupApp(runEngine.get(), &command, logging.get(), runUi.get(), &app), S_OK);
        ASSERT_NE(app, nullptr);
        // Checked before Start: the trimmed folder is already stored when creation returns, with
        // "C:\Bundle\" having become "C:\Bundle". A variable that was never set reads as empty and
        // fails.
        EXPECT_EQ(runEngine->String(L"OriginalSourceFolderNoTrailingBackslash").value_or(L""), L"C:\\Bundle");
        ASSERT_EQ(runEngine->Start(app), S_OK);
        // The results below may be read only after the shutdown. If it does not come, the engine
        // double's list of violations is printed to show what went wrong.
        ASSERT_TRUE(runEngine->WaitForShutdown()) << runEngine->ViolationText();
        EXPECT_EQ(runEngine->ViolationText(), L"");

        const auto result = runEngine->Result();
        // A run that never reported an exit code is read as 1, so it fails instead of passing as a
        // success.
        EXPECT_EQ(result.exitCode.value_or(1), 0u) << runEngine->LogText();
        ASSERT_EQ(result.planned.size(), 2u);
        for (const auto& p : result.planned) EXPECT_EQ(p.requested, c.requested);
        EXPECT_EQ(result.executed, c.executed);
        // Each call is joined into the form the rows use, for example OnStateChange with its
        // arguments in brackets, so that one string comparison covers both name and arguments.
        std::vector<std::wstring> calls;
        for (const auto& call : runUi->Calls()) calls.push_back(call.name + L"(" + call.args + L")");
        auto at = calls.begin();
        for (const auto& expected : c.ui) {
            // The search goes on from the previous match, not from the start, and that is what
            // checks the order. In the install row, an acquiring call seen only before planning
            // would not be found. After one miss the position stays at the end, so the remaining
            // expected calls fail too.
            at = std::find(at, calls.end(), expected);
            EXPECT_NE(at, calls.end()) << "user interface call missing or out of order";
        }
        EXPECT_TRUE(runEngine->LogContains(L"SetupApp: The setup app is initialized!"));

        // The caller's creation reference is the last one once the run is over.
        EXPECT_EQ(app->Release(), 0u);
        // Has to come before the counts are compared, because the logging object works over the
        // engine and may still hold it. It goes after the application, which was given the same
        // object at creation.
        logging.reset();
        EXPECT_EQ(RefsOf(runEngine.get()), engineRefs);
        EXPECT_EQ(RefsOf(runUi.get()), uiRefs);
    }
    // The uninstall has cleared the requested components the install stored; a failed case may have left them.
    ::RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Orinthal\\Installer\\Exports contract", KEY_WOW64_64KEY, 0);
}
