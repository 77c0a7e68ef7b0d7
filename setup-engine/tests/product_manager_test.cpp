// The product's setup manager operation by operation: the product package id and the stored languages of
// NARVSetupManagerBase, and the stop program and the product's executable of NARVSetupManager. Whole runs of the
// same (product_runs_test) show how a run uses them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "BundleEngineDouble.h"
#include "FolderAppInfo.h"
#include "LogRecorder.h"
#include "ScratchFiles.h"
#include "components/StandardComponentManager.h"
#include "product/NARVSetupManager.h"
#include "ResultCodes.h"

using test_support::LogRecorder;

namespace {

using test_support::H;
constexpr HRESULT kNotFound = H(0x80070490);

// Has its own prefix besides the process id, so these tests do not share a registry key with the
// other product tests.
std::wstring ProductVersion() { return L"ProductManagerTest-" + std::to_wstring(::GetCurrentProcessId()); }
std::wstring ProductKey() { return L"SOFTWARE\\Orinthal\\NARV\\" + ProductVersion(); }

// The product's manager with the parts these operations use and nothing else: no configuration, no user interface.
class ProductManager final : public NARVSetupManager {
public:
    // Hands the parts to the manager and can be called again to swap them: tests pass a null
    // engine or a null app info this way to reach those failures.
    void Wire(IBootstrapperEngine* engine, IAppInfo* appInfo, IStandardLogging* logging,
              StandardComponentManager* components) {
        AttachProductParts(engine, appInfo, logging, components);
    }
};

class ProductManagerTest : public testing::Test {
protected:
    // Sets up 64-bit Windows with both package ids defined, so the product package is NARV64
    // unless a test changes the condition.
    void SetUp() override {
        engine->SetString(L"NARVVersion", ProductVersion());
        engine->SetString(L"NARV64PackageId", L"NARV64");
        engine->SetString(L"NARV32PackageId", L"NARV32");
        engine->SetCondition(L"VersionNT64", true);
        ASSERT_EQ(S_OK, components->Initialize(nullptr));
        manager->Wire(engine.get(), appInfo.get(), &logger, components.get());
    }
    void TearDown() override {
        // The manager was given a plain pointer to logger, which is a member of this fixture.
        // Detaching takes back all four parts before the fixture's members are destroyed.
        manager->Wire(nullptr, nullptr, nullptr, nullptr);
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ProductKey().c_str());
    }
    // Creates the key on first use; until then a test sees a product without stored values. The
    // byte count includes the terminating null.
    static void Store(const wchar_t* name, const std::wstring& text) {
        raii::RegKey key;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductKey().c_str(), 0, nullptr, 0,
                                                   KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  ::RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
    }

    LogRecorder logger;
    test_support::ScratchFolder folder;
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    raii::ComPtr<StandardComponentManager> components = MakeComObject<StandardComponentManager>();
    // Reports the scratch folder as the library's folder. Members are initialized in the order of
    // declaration, so folder has to stay above this one.
    raii::ComPtr<setup_test::FolderAppInfo> appInfo = MakeComObject<setup_test::FolderAppInfo>(nullptr, folder.path());
    raii::ComPtr<ProductManager> manager = MakeComObject<ProductManager>();
};

TEST_F(ProductManagerTest, ThePackageIdFollowsTheBitnessOfWindows) {
    std::wstring id;
    ASSERT_EQ(S_OK, manager->GetProductPackageId(&id));
    EXPECT_EQ(L"NARV64", id);
    // The id is worked out anew on each call, so the changed condition shows at once.
    engine->SetCondition(L"VersionNT64", false);
    ASSERT_EQ(S_OK, manager->GetProductPackageId(&id));
    EXPECT_EQ(L"NARV32", id);

    // The condition is still false here, so the 32-bit variable is the one read. NARV64PackageId
    // is still set but does not stand in for it.
    engine->RemoveVariable(L"NARV32PackageId");
    EXPECT_EQ(kNotFound, manager->GetProductPackageId(&id));
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to read the NARV32PackageId burn variable containing the NARV Package Id "
                           L"during saving setup languages.",
                           kNotFound));
    // A failed condition is reported with its own code and not taken for 32-bit Windows.
    engine->SetConditionFailure(L"VersionNT64", E_FAIL);
    EXPECT_EQ(E_FAIL, manager->GetProductPackageId(&id));
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to determine if running on x86 or x64 during saving setup languages.", E_FAIL));
}

TEST_F(ProductManagerTest, TheProductIsInstalledWhenDetectionFoundItsPackage) {
    bool installed = true;
    // The component is looked up under the product package id, NARV64 here. The output starts as
    // true to show that a failure resets it to false.
    EXPECT_EQ(H(0x8A280A09), manager->IsProductInstalled(&installed));  // no such component
    EXPECT_FALSE(installed);
    EXPECT_TRUE(logger.HasWithCode(L"Failed to determine if NARV is already installed.", H(0x8A280A09)));
    ASSERT_EQ(S_OK, components->AddComponent(L"NARV64"));
    ASSERT_EQ(S_OK, components->SetComponentAlreadyInstalled(L"NARV64", true));
    EXPECT_EQ(S_OK, manager->IsProductInstalled(&installed));
    EXPECT_TRUE(installed);
}

// A failed read of the switch means "enabled, one language" and is not remembered; a successful one is.
TEST_F(ProductManagerTest, TheSelectionSwitchIsReadUntilOneReadSucceeds) {
    // Starts as true, so the false below proves that the failed read wrote the answer. The return
    // value says whether selection is enabled, the output whether several languages may be chosen.
    bool several = true;
    EXPECT_TRUE(manager->IsSetupLanguageSelectionEnabled(&several));
    EXPECT_FALSE(several);
    EXPECT_TRUE(manager->IsSetupLanguageSelectionEnabled(nullptr));
    // One line for each failed read: had the first failure been remembered, there would be just
    // one.
    EXPECT_EQ(2u, logger.record.Lines().size());  // read and failed twice
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to read the EnableSetupLanguageSelection burn variable containing if NARV "
                           L"should enable language selection.",
                           kNotFound));

    // The value 2 turns on several languages. The first successful read is the one kept, so the 0
    // set afterwards has no effect.
    engine->SetNumeric(L"EnableSetupLanguageSelection", 2);
    EXPECT_TRUE(manager->IsSetupLanguageSelectionEnabled(&several));
    EXPECT_TRUE(several);
    engine->SetNumeric(L"EnableSetupLanguageSelection", 0);  // read once only
    EXPECT_TRUE(manager->IsSetupLanguageSelectionEnabled(&several));
    EXPECT_EQ(2u, logger.record.Lines().size());
}

TEST_F(ProductManagerTest, TheBundlesLanguageListsAreTrimmedAndLowerCased) {
    // Empty pieces are dropped before trimming: " DEU " becomes "deu", the nothing between the two
    // commas disappears, and the two blanks at the end survive as an empty code.
    engine->SetString(L"DefinedSetupLanguages", L" DEU , enu,, fra ,  ");
    LanguageList defined;
    ASSERT_EQ(S_OK, manager->GetDefinedSetupLanguages(&defined));
    EXPECT_EQ((LanguageList{L"deu", L"enu", L"fra", L""}), defined);  // a piece of blanks is an empty code

    LanguageList languages = {L"deu"};
    // English goes to the end, so the order of the others is kept. The check ignores case, which
    // is why "ENU" below gets no second entry and keeps its spelling.
    EXPECT_EQ(S_OK, manager->EnsureEnglishSetupLanguage(&languages));
    EXPECT_EQ((LanguageList{L"deu", L"enu"}), languages);
    languages = {L"ENU", L"deu"};
    EXPECT_EQ(S_OK, manager->EnsureEnglishSetupLanguage(&languages));
    EXPECT_EQ((LanguageList{L"ENU", L"deu"}), languages);

    ASSERT_EQ(S_OK, manager->SaveSetupLanguages({L"deu", L"enu"}));
    // The variable's name starts with the product package id, so on 32-bit Windows it would start
    // with NARV32. The codes are joined by a bare comma.
    EXPECT_EQ(L"deu,enu", engine->String(L"NARV64_SETUP_LANGUAGES"));
    ASSERT_EQ(S_OK, manager->SaveInstallerUILanguage(L"deu"));
    EXPECT_EQ(L"deu", engine->String(L"NARV64_INSTALLERUI_LANGUAGE"));
}

TEST_F(ProductManagerTest, StoredLanguagesAreReadFromTheProductsKey) {
    LanguageList saved = {L"stale"};
    // One failure leaves two lines: the open step logs the full key with the Win32 code, then the
    // caller adds its own line with the same HRESULT.
    EXPECT_EQ(H(0x8A280A24), manager->GetSavedSetupLanguages(&saved));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(logger.HasWithCode(L"Failed to open NARV Registry key to get saved setup languages. Key: " +
                                       ProductKey() + L", RegOpenKeyExW result: 2",
                                   H(0x8A280A24)));
    EXPECT_TRUE(logger.HasWithCode(L"Failed to retrieve the NARV saved setup languages.", H(0x8A280A24)));
    std::wstring uiLanguage = L"stale";
    EXPECT_EQ(H(0x8A280A37), manager->GetSavedInstallerUILanguage(&uiLanguage));
    EXPECT_EQ(L"", uiLanguage);
    // This line names the key without the version, unlike the one for the setup languages,
    // although both values are stored under the same versioned key.
    EXPECT_TRUE(
        logger.HasError(L"Failed to find NARV Registry key to get saved installer ui language. Key: "
                        L"SOFTWARE\\Orinthal\\NARV, RegOpenKeyExW result: 2"));

    // The trailing comma adds no entry. The blanks are trimmed, but "ENU" keeps its case, in
    // contrast to the bundle's own lists.
    Store(L"SetupLanguages", L" deu , ENU ,");
    Store(L"InstallerUILanguage", L"Fra");
    ASSERT_EQ(S_OK, manager->GetSavedSetupLanguages(&saved));
    EXPECT_EQ((LanguageList{L"deu", L"ENU"}), saved);  // trimmed, not lower-cased
    ASSERT_EQ(S_OK, manager->GetSavedInstallerUILanguage(&uiLanguage));
    EXPECT_EQ(L"Fra", uiLanguage);
}

// The stop program starts from this library's folder, hidden, and is not waited for.
TEST_F(ProductManagerTest, TheStopProgramStartsHiddenFromTheLibrarysFolder) {
    // The scratch folder is still empty, so the start fails with Win32 error 2, file not found.
    // The call also shows that the process output may be left out.
    EXPECT_EQ(H(0x8A280904), manager->StopProduct());
    EXPECT_TRUE(logger.HasWithCode(L"Failed to execute Quellit.exe. Error: 2", H(0x8A280904)));

    // A recording program takes the stop program's name and writes down how it was started. It
    // learns the log's path from the environment, which must be set before StopProduct starts it.
    ASSERT_TRUE(::CopyFileW((test_support::ProgramFolder() + L"\\StartRecorder.exe").c_str(),
                            (folder / L"Quellit.exe").c_str(), FALSE));
    const std::wstring record = folder / L"record.txt";
    ::SetEnvironmentVariableW(L"START_RECORDER_LOG", record.c_str());
    raii::UniqueHandle process;
    EXPECT_EQ(S_OK, manager->StopProduct(&process));
    ::SetEnvironmentVariableW(L"START_RECORDER_LOG", nullptr);
    ASSERT_TRUE(process);
    // StopProduct returns while the program may still be running, so the test waits for its end
    // before reading; otherwise the "end" line could be missing.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(process.get(), 30000));
    // Binary mode keeps the line ends as written, so the comparison with "\n" is exact.
    std::ifstream in(std::filesystem::path(record), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // show=0 is SW_HIDE, and the empty args mean that the program gets no arguments.
    const std::wstring expected = L"Quellit.exe start show=0 folder=" + folder.path() + L" args=\n";
    EXPECT_EQ(std::string(expected.begin(), expected.end()) + "Quellit.exe end\n", text.str());

    manager->Wire(engine.get(), nullptr, &logger, components.get());
    EXPECT_EQ(H(0x8A280900), manager->StopProduct());
    EXPECT_TRUE(logger.HasWithCode(L"App Info Interface is null. Failed to stop NARV.", H(0x8A280900)));
}

// The product's folder comes from the registry: only a full path is joined with the executable's name.
TEST_F(ProductManagerTest, TheProductsExecutableLiesInAFullFolderPath) {
    // The separator and "qtx.exe" add 8 characters: 251 + 8 = 259, which with the terminating null
    // just fills MAX_PATH. With one more "a" the joined path has 260 characters and no longer
    // fits; with two more the folder already fails the length test, which has a code of its own.
    const std::wstring longest = L"C:\\" + std::wstring(248, L'a');  // 251 characters: the executable still fits
    // A drive path or a network share is accepted, and ".." is resolved before the join. A bare
    // name, a path from the current drive's root, a drive without a backslash, a quotation mark
    // and an empty text are refused, because they do not name one full folder. Refused cases leave
    // the path empty.
    const struct {
        std::wstring folder;
        HRESULT expected;
        std::wstring path;
    } cases[] = {
        {L"C:\\Program Files\\Orinthal\\NARV", S_OK, L"C:\\Program Files\\Orinthal\\NARV\\qtx.exe"},
        {L"C:\\NARV\\", S_OK, L"C:\\NARV\\qtx.exe"},
        {L"C:\\NARV\\..\\Other", S_OK, L"C:\\Other\\qtx.exe"},
        {L"\\\\server\\share\\NARV", S_OK, L"\\\\server\\share\\NARV\\qtx.exe"},
        {longest, S_OK, longest + L"\\qtx.exe"},
        {longest + L"a", H(0x8A280907), L""},  // fits the length test but not with the separator
        {longest + L"aa", H(0x8A280906), L""},
        {L"NARV", H(0x8A280907), L""},
        {L"\\NARV", H(0x8A280907), L""},
        {L"C:NARV", H(0x8A280907), L""},
        {L"C:\\NARV\" /evil \"", H(0x8A280907), L""},
        {L"", H(0x8A280907), L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        std::wstring path;
        EXPECT_EQ(c.expected, manager->AppendProductExecutable(c.folder.c_str(), &path));
        EXPECT_EQ(c.path, path);
    }
    EXPECT_TRUE(logger.HasError(L"The NARV Directory is not a full folder path. Directory: NARV"));
    EXPECT_EQ(E_INVALIDARG, manager->AppendProductExecutable(nullptr, nullptr));
}

TEST_F(ProductManagerTest, TheLaunchInformationComesFromTheProductsKey) {
    std::wstring path = L"stale", name = L"stale";
    // The stale texts show that both outputs are emptied on failure, so a caller cannot launch
    // something left over from before.
    EXPECT_EQ(H(0x8A280901), manager->GetLaunchExeOnInstallInfo(&path, &name));
    EXPECT_EQ(L"", path);
    EXPECT_EQ(L"", name);
    Store(L"Target", L"C:\\Program Files\\Orinthal\\NARV");
    ASSERT_EQ(S_OK, manager->GetLaunchExeOnInstallInfo(&path, &name));
    EXPECT_EQ(L"C:\\Program Files\\Orinthal\\NARV\\qtx.exe", path);
    // The name does not come from the registry: Target is the one value stored here.
    EXPECT_EQ(L"NARV for Windows", name);

    // The path is built afresh on every call.
    engine->SetVariableFailure(L"NARVVersion", kNotFound);
    EXPECT_EQ(kNotFound, manager->GetLaunchExeOnInstallInfo(&path, &name));
    EXPECT_TRUE(logger.HasWithCode(L"Failed to retrieve NARV Version when storing setup languages", kNotFound));

    // The variable's failure is still in place, so the separate code shows that a missing engine
    // is noticed before the version is asked for.
    manager->Wire(nullptr, appInfo.get(), &logger, components.get());
    EXPECT_EQ(H(0x8A280905), manager->GetLaunchExeOnInstallInfo(&path, &name));
    EXPECT_TRUE(logger.HasWithCode(L"The engine is not valid when getting launch exe on isntall information for NARV",
                                   H(0x8A280905)));
}

}  // namespace
