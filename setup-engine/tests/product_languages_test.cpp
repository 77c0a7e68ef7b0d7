// What the product stored in its registry key and what a run hands on to its language packages: the key path,
// the one reader of the key's values, and the primary language with the properties and start components it sets.
#include <gtest/gtest.h>

#include "BundleEngineDouble.h"
#include "LogRecorder.h"
#include "components/StandardComponentManager.h"
#include "languages/DefaultSetupLanguage.h"
#include "product/PrimaryLanguage.h"
#include "product/ProductRegistry.h"
#include "ResultCodes.h"

using test_support::LogRecorder;

namespace {

using test_support::H;
// What the engine double answers for a variable it does not have, as after RemoveVariable further
// down.
constexpr HRESULT kNotFound = H(0x80070490);

// The product version of this test program: the key path is kept for the whole process once read.
std::wstring ProductVersion() { return L"ProductLanguagesTest-" + std::to_wstring(::GetCurrentProcessId()); }
// The process id keeps concurrent runs apart: process 4242 works under the subkey
// ProductLanguagesTest-4242.
std::wstring ProductKey() { return std::wstring(L"SOFTWARE\\Orinthal\\NARV\\") + ProductVersion(); }

// Works on the real HKEY_LOCAL_MACHINE, so the tests need the right to write there. The key does
// not exist when a test starts; Store creates it on first use and TearDown removes it with its
// values.
class ProductKeyTest : public testing::Test {
protected:
    void SetUp() override {
        // The same version in each test of the fixture matters: the path kept after the first read
        // serves the later tests as well.
        engine->SetString(L"NARVVersion", ProductVersion());
        ASSERT_EQ(S_OK, components->Initialize(nullptr));
    }
    void TearDown() override { DeleteKey(); }

    // The result is ignored because a key that is not there is a normal case, as in tests that
    // store nothing.
    static void DeleteKey() { ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ProductKey().c_str()); }
    // Creates the key when needed. The size counts bytes including the terminating null, so "deu"
    // is stored as (3 + 1) * 2 = 8 bytes.
    static void Store(const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ) {
        raii::RegKey key;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductKey().c_str(), 0, nullptr, 0,
                                                   KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS, ::RegSetValueExW(key.get(), name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                                  static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))));
    }
    // A language package of group: added, in the group, with its code.
    void AddMember(const wchar_t* group, const wchar_t* id, const wchar_t* code) {
        // The first member creates the group and later ones join it. The component itself is added
        // before it is put in the group and given its code, since both calls refer to it by id.
        if (!components->HasComponentGroup(group)) {
            ASSERT_EQ(S_OK, components->AddComponentGroup(group));
        }
        ASSERT_EQ(S_OK, components->AddComponent(id));
        ASSERT_EQ(S_OK, components->AddComponentToGroup(group, id));
        ASSERT_EQ(S_OK, components->SetComponentLanguageCode(id, code));
    }
    bool Requested(const wchar_t* id) {
        bool requested = false;
        // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A failed query is recorded and answers false.
        EXPECT_EQ(S_OK, components->GetComponentRequested(id, &requested));
        return requested;
    }

    LogRecorder logger;
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    raii::ComPtr<StandardComponentManager> components = MakeComObject<StandardComponentManager>();
};

TEST_F(ProductKeyTest, TheKeyPathIsReadOnceAndKeptForTheProcess) {
    std::wstring path;
    EXPECT_EQ(E_INVALIDARG, GetProductRegistryKeyPath(nullptr, &path));
    ASSERT_EQ(S_OK, GetProductRegistryKeyPath(engine.get(), &path));
    EXPECT_EQ(ProductKey(), path);

    // Later failures and changes of the variable do not reach the kept path; a fresh build sees them.
    engine->SetVariableFailure(L"NARVVersion", kNotFound);
    // Cleared so that the next comparison proves the path was written again and is not left over
    // from the first call.
    path.clear();
    EXPECT_EQ(S_OK, GetProductRegistryKeyPath(engine.get(), &path));
    EXPECT_EQ(ProductKey(), path);
    EXPECT_EQ(kNotFound, BuildProductRegistryKeyPath(engine.get(), &path));
    engine->SetVariableFailure(L"NARVVersion", S_OK);
    engine->SetString(L"NARVVersion", L"9.9");
    EXPECT_EQ(S_OK, BuildProductRegistryKeyPath(engine.get(), &path));
    EXPECT_EQ(L"SOFTWARE\\Orinthal\\NARV\\9.9", path);
}

// Each step of a value read fails with its own code and line; a missing key or value may have a code of its own.
TEST_F(ProductKeyTest, AValueReadFailsWithTheCodeAndLineOfItsStep) {
    // One row for each step: opening the key, asking for the size, reading the text. The second
    // entry of a row is for something missing. The entries marked true are looked up below with
    // HasError, the unmarked size failure with HasWithCode. No case here reaches the general open
    // failure or the read row.
    const ProductValueFailures failures = {
        {{H(0x8A2809A1), L"open %ls %d"}, {H(0x8A2809A2), L"no key %ls %d", true}},
        {{H(0x8A2809B1), L"size %ls %ls %d"}, {H(0x8A2809B2), L"no value %ls %ls %d", true}},
        {{H(0x8A2809C1), L"read %ls %ls %d"}, {S_FALSE, nullptr}},
    };
    const DWORD number = 5;
    const struct {
        const char* name;
        std::function<void()> store;
        HRESULT expected;
        const wchar_t* value;
        const wchar_t* line;
    } cases[] = {
        {"no key", [] {}, H(0x8A2809A2), L"old", L"no key SOFTWARE\\Orinthal\\NARV 2"},
        {"no value", [] { Store(L"Other", L"x"); }, H(0x8A2809B2), L"old",
         L"no value SOFTWARE\\Orinthal\\NARV Value 2"},
        {"a number",
         [&] {
             // A REG_DWORD where text is expected is refused at the size step already, with Win32
             // code 1630 at the end of the line. It counts as a general size failure and not as a
             // missing value.
             raii::RegKey key;
             ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductKey().c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                               nullptr, key.put(), nullptr);
             ::RegSetValueExW(key.get(), L"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
         },
         H(0x8A2809B1), L"old", L"size SOFTWARE\\Orinthal\\NARV Value 1630"},  // ERROR_UNSUPPORTED_TYPE
        {"empty", [] { Store(L"Value", L""); }, S_OK, L"", nullptr},
        {"text", [] { Store(L"Value", L" deu, ENU "); }, S_OK, L" deu, ENU ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases must not see each other's values: "no value" needs a key that holds Other and no
        // Value, and "no key" needs no key at all.
        DeleteKey();
        c.store();
        logger.record.Clear();
        // A marker for the failing cases: ReadProductValue leaves the output as it was on failure,
        // while an empty stored text does replace it.
        std::wstring value = L"old";
        // The first path is the one opened, the second is just the name put in the log. So a
        // missing key logs "no key SOFTWARE\Orinthal\NARV 2" without the version, 2 being
        // ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(c.expected,
                  ReadProductValue(&logger, ProductKey(), L"SOFTWARE\\Orinthal\\NARV", L"Value", failures, &value));
        EXPECT_EQ(c.value, value);
        if (c.line) {
            EXPECT_TRUE(c.expected == H(0x8A2809B1) ? logger.HasWithCode(c.line, c.expected) : logger.HasError(c.line));
        } else {
            EXPECT_TRUE(logger.record.Lines().empty());
        }
    }
}

TEST_F(ProductKeyTest, TheSavedPrimaryLanguageIsNeededUnlessTheRunRemovesTheProduct) {
    std::wstring language = L"old";
    // Unlike ReadProductValue, this reader empties the output on failure, so "old" does not
    // survive.
    EXPECT_EQ(H(0x8A280D02), ReadSavedPrimaryLanguage(engine.get(), &logger, &language));
    EXPECT_EQ(L"", language);
    EXPECT_TRUE(logger.HasError(
        L"Failed to find NARV Registry key to get saved Primary language. Key: SOFTWARE\\Orinthal\\NARV, "
        L"RegOpenKeyExW result: 2"));
    // The caller gets the check's own code 0x8A280A33, while the code of the failed read,
    // 0x8A280D02, is found only in the log line.
    EXPECT_EQ(H(0x8A280A33), CheckSavedPrimaryLanguage(engine.get(), &logger));
    EXPECT_TRUE(logger.HasWithCode(L"Failed to retrieve saved NARV primary language.", H(0x8A280D02)));

    std::wstring primary;
    EXPECT_EQ(H(0x8A280A33),
              DeterminePrimaryLanguage(engine.get(), SETUP_ACTION_REPAIR, &logger, true, {L"deu"}, L"", &primary));
    // An uninstall does not report the missing saved language as the repair above does; it ends
    // with a code of its own. The layout below has its own code too, even with a language stored.
    EXPECT_EQ(H(0x8A280D03),
              DeterminePrimaryLanguage(engine.get(), SETUP_ACTION_UNINSTALL, &logger, true, {L"deu"}, L"", &primary));
    // An empty value is refused like a missing one, but the logged code is S_OK because the read
    // itself succeeded.
    Store(L"PrimaryLanguage", L"");
    EXPECT_EQ(H(0x8A280A33), CheckSavedPrimaryLanguage(engine.get(), &logger));
    EXPECT_TRUE(logger.HasWithCode(L"Retrieves saved NARV primary language was empty.", S_OK));

    Store(L"PrimaryLanguage", L"DEU");
    EXPECT_EQ(S_OK,
              DeterminePrimaryLanguage(engine.get(), SETUP_ACTION_REPAIR, &logger, true, {L"enu"}, L"enu", &primary));
    EXPECT_EQ(L"DEU", primary);  // as stored, whatever this run's languages
    EXPECT_EQ(H(0x8A280D04),
              DeterminePrimaryLanguage(engine.get(), SETUP_ACTION_LAYOUT, &logger, true, {L"enu"}, L"", &primary));
}

TEST_F(ProductKeyTest, AFreshInstallTakesTheDefinedTheConfiguredOrTheDefaultLanguage) {
    // The default for this machine's user; the fallback "enu" is no setup language of {deu, fra}.
    const std::wstring user = GetDefaultSetupLanguage({L"deu", L"enu"});
    const std::wstring userAmongDeuFra = GetDefaultSetupLanguage({L"deu", L"fra"});
    // GetDefaultSetupLanguage may answer "enu" although the set lacks it. The primary language
    // must then come from the set: for {deu, fra} an answer of "enu" turns into "deu", while "fra"
    // stays "fra".
    const std::wstring withoutEnglish = userAmongDeuFra == L"enu" ? L"deu" : userAmongDeuFra;
    // The order of choice is the bundle's defined language, then the first configured one if it is
    // a setup language, then the default. "DEU" matches the set without regard to case and comes
    // out as "deu"; "ITA" comes out unchanged although {deu, enu} lacks it.
    const struct {
        const wchar_t* defined;
        LanguageSet setup;
        const wchar_t* firstConfigured;
        std::wstring expected;
    } cases[] = {
        {L"", {L"deu", L"enu"}, L"fra", user},  // the configured language is no setup language
        {L"", {L"deu", L"enu"}, L"DEU", L"deu"},      {L"", {L"deu", L"enu"}, L"", user},
        {L"ITA", {L"deu", L"enu"}, L"deu", L"ITA"},  // the bundle's choice, as it is
        {L"", {L"deu", L"fra"}, L"", withoutEnglish},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.defined) + L"/" + c.firstConfigured);
        // Set in each case, even to an empty text: empty means the bundle makes no choice, whereas
        // a missing variable is an error, as shown after the loop.
        engine->SetString(L"DefinedSetupPrimaryLanguage", c.defined);
        std::wstring primary;
        EXPECT_EQ(S_OK, DeterminePrimaryLanguage(engine.get(), SETUP_ACTION_INSTALL, &logger, false, c.setup,
                                                 c.firstConfigured, &primary));
        EXPECT_EQ(c.expected, primary);
    }

    engine->RemoveVariable(L"DefinedSetupPrimaryLanguage");
    std::wstring primary;
    EXPECT_EQ(kNotFound,
              DeterminePrimaryLanguage(engine.get(), SETUP_ACTION_INSTALL, &logger, false, {L"deu"}, L"", &primary));
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to retrieve defined setup primary language when setting NARVLanguage "
                           L"Primary Language. Burn Variable: DefinedSetupPrimaryLanguage",
                           kNotFound));
}

// Codes are compared without regard to case: "DEU" finds the package with "deu", and "enu" the one
// with "ENU".
TEST_F(ProductKeyTest, ThePrimaryLanguagesPackagesAreMarkedAndItsStartPackageRequested) {
    AddMember(L"NARVLanguage", L"LangEnu", L"enu");
    AddMember(L"NARVLanguage", L"LangDeu", L"deu");
    AddMember(L"NARVStart", L"StartEnu", L"ENU");
    AddMember(L"NARVStart", L"StartDeu", L"deu");
    // Both start packages begin as requested, so a later false can only come from the call under
    // test.
    components->SetComponentRequested(L"StartEnu", true);
    components->SetComponentRequested(L"StartDeu", true);

    // Neither an uninstall nor a layout touches them.
    for (const SetupAction action : {SETUP_ACTION_UNINSTALL, SETUP_ACTION_LAYOUT}) {
        EXPECT_EQ(S_OK, SetPrimaryLanguageProperties(engine.get(), action, L"DEU", components.get(), &logger));
        EXPECT_EQ(S_OK, SetStartComponentsRequested(engine.get(), action, L"DEU", components.get(), &logger));
    }
    // The variable does not exist at all, so an uninstall or layout does not even write "0".
    EXPECT_FALSE(engine->HasVariable(L"LangDeu_PRIMARY_LANGUAGE"));
    EXPECT_TRUE(Requested(L"StartEnu"));

    EXPECT_EQ(S_OK,
              SetPrimaryLanguageProperties(engine.get(), SETUP_ACTION_INSTALL, L"DEU", components.get(), &logger));
    // The matching package gets "1" and the other an explicit "0", so both variables exist after
    // an install.
    EXPECT_EQ(L"1", engine->String(L"LangDeu_PRIMARY_LANGUAGE"));
    EXPECT_EQ(L"0", engine->String(L"LangEnu_PRIMARY_LANGUAGE"));
    EXPECT_EQ(S_OK, SetStartComponentsRequested(engine.get(), SETUP_ACTION_REPAIR, L"enu", components.get(), &logger));
    EXPECT_TRUE(Requested(L"StartEnu"));
    EXPECT_FALSE(Requested(L"StartDeu"));
    EXPECT_TRUE(
        logger.Has(L"Modified NARV Start component requested state based on primary language. ComponentId: "
                   L"StartDeu, Requested: false, PrimaryLangauge: enu"));

    // No package of the primary language.
    EXPECT_EQ(H(0x8A280924),
              SetPrimaryLanguageProperties(engine.get(), SETUP_ACTION_INSTALL, L"fra", components.get(), &logger));
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to set NARV Language Primary Language MSI property. Primary Language was "
                           L"not found. PrimaryLanguage: fra",
                           H(0x8A280924)));
    // A language that no package has fails in both functions, each with its own code: 0x8A280924
    // for the properties, 0x8A280925 for the start packages.
    EXPECT_EQ(H(0x8A280925),
              SetStartComponentsRequested(engine.get(), SETUP_ACTION_INSTALL, L"fra", components.get(), &logger));
    // The two functions answer a missing argument differently: a null engine has a code of its own
    // here, null components give E_INVALIDARG below.
    EXPECT_EQ(H(0x8A280930),
              SetPrimaryLanguageProperties(nullptr, SETUP_ACTION_INSTALL, L"enu", components.get(), &logger));
    EXPECT_EQ(E_INVALIDARG, SetStartComponentsRequested(engine.get(), SETUP_ACTION_INSTALL, L"enu", nullptr, &logger));
}

TEST_F(ProductKeyTest, ALanguagePackageWithoutCodeOrAMissingGroupFails) {
    // No group exists yet, and both functions pass on the same code for that, in contrast to their
    // separate codes further down.
    EXPECT_EQ(H(0x8A280A23),
              SetPrimaryLanguageProperties(engine.get(), SETUP_ACTION_INSTALL, L"enu", components.get(), &logger));
    EXPECT_EQ(H(0x8A280A23),
              SetStartComponentsRequested(engine.get(), SETUP_ACTION_INSTALL, L"enu", components.get(), &logger));

    // Members are handled one by one: those before the one without a code are already set.
    AddMember(L"NARVLanguage", L"LangEnu", L"enu");
    // An empty code is accepted when it is stored, so it shows up only when the primary language
    // is applied. The order matters: LangEnu must come before LangX for the partial result checked
    // below.
    AddMember(L"NARVLanguage", L"LangX", L"");
    AddMember(L"NARVStart", L"StartEnu", L"enu");
    AddMember(L"NARVStart", L"StartX", L"");
    EXPECT_EQ(H(0x8A280922),
              SetPrimaryLanguageProperties(engine.get(), SETUP_ACTION_INSTALL, L"enu", components.get(), &logger));
    // The failure undoes nothing: a caller that gets 0x8A280922 finds LangEnu already marked.
    EXPECT_EQ(L"1", engine->String(L"LangEnu_PRIMARY_LANGUAGE"));
    EXPECT_EQ(H(0x8A280923),
              SetStartComponentsRequested(engine.get(), SETUP_ACTION_INSTALL, L"enu", components.get(), &logger));
    EXPECT_TRUE(Requested(L"StartEnu"));
    EXPECT_TRUE(
        logger.Has(L"Modified NARV Start component requested state based on primary language. ComponentId: "
                   L"StartEnu, Requested: true, PrimaryLangauge: enu"));
    EXPECT_TRUE(
        logger.HasWithCode(L"Failed to retrieve component language code when setting NARVLanguage Primary "
                           L"Language. The returned value was empty. It should not be empty. ComponentId: "
                           L"StartX",
                           H(0x8A280923)));
}

}  // namespace
