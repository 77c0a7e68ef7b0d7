// Related bundles reported by detection, and the requested components kept in the registry between runs.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "BundleEngineDouble.h"
#include "components/StandardComponentManager.h"
#include "errors/FrameworkErrors.h"
#include "related/InstallRequestedComponents.h"
#include "related/RelatedBundleManager.h"
#include "LogRecorder.h"

using test_support::LogRecorder;

namespace {

using IdSet = std::set<std::wstring>;

// Add has three outcomes that callers can tell apart: S_OK for a new Id, S_FALSE for one already
// recorded and E_INVALIDARG for an empty or null Id. S_FALSE still passes SUCCEEDED, so a repeated
// report is no failure.
TEST(RelatedBundleManagerTest, ABundleReportedTwiceKeepsItsFirstRecord) {
    LogRecorder logger;
    RelatedBundleManager bundles(&logger);
    // The version packs four 16-bit parts into 64 bits, here 1.2.3.4.
    EXPECT_EQ(S_OK, bundles.Add(L"{B1}", BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE, BOOTSTRAPPER_RELATION_UPGRADE,
                                0x0001000200030004ull));
    // All fields except the Id differ from the first call, so an overwrite of a single one would
    // show in the getters below. The largest 64-bit value also checks that the log prints the
    // version unsigned; a signed format would give -1.
    EXPECT_EQ(S_FALSE, bundles.Add(L"{B1}", BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE, BOOTSTRAPPER_RELATION_PATCH,
                                   18446744073709551615ull));
    EXPECT_TRUE(logger.Has(L"Skip adding Related Bundle that already exists. Id: {B1}, Version: 18446744073709551615"));
    EXPECT_EQ(E_INVALIDARG, bundles.Add(L"", BOOTSTRAPPER_RELATED_OPERATION_NONE, BOOTSTRAPPER_RELATION_NONE, 0));
    EXPECT_EQ(E_INVALIDARG, bundles.Add(nullptr, BOOTSTRAPPER_RELATED_OPERATION_NONE, BOOTSTRAPPER_RELATION_NONE, 0));

    BOOTSTRAPPER_RELATED_OPERATION operation{};
    BOOTSTRAPPER_RELATION_TYPE relation{};
    DWORD64 version = 0;
    EXPECT_EQ(S_OK, bundles.GetOperation(L"{B1}", &operation));
    EXPECT_EQ(S_OK, bundles.GetRelationType(L"{B1}", &relation));
    EXPECT_EQ(S_OK, bundles.GetVersion(L"{B1}", &version));
    EXPECT_EQ(BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE, operation);
    EXPECT_EQ(BOOTSTRAPPER_RELATION_UPGRADE, relation);
    EXPECT_EQ(0x0001000200030004ull, version);
}

// IsKnown treats a missing Id as an ordinary answer, S_OK with false, whereas the getters treat it
// as an error and log it.
TEST(RelatedBundleManagerTest, UnknownBundlesAreNotKnownAndTheirFieldsFailLogged) {
    LogRecorder logger;
    RelatedBundleManager bundles(&logger);
    ASSERT_EQ(S_OK, bundles.Add(L"{B1}", BOOTSTRAPPER_RELATED_OPERATION_NONE, BOOTSTRAPPER_RELATION_DETECT, 1));

    // Starting from true proves that the call writes false itself and does not merely leave the
    // variable alone.
    bool known = true;
    EXPECT_EQ(S_OK, bundles.IsKnown(L"{B2}", &known));
    EXPECT_FALSE(known);
    EXPECT_EQ(S_OK, bundles.IsKnown(L"{b1}", &known));  // exact comparison
    EXPECT_FALSE(known);
    // This must come before the getter below, which adds a line to the same recorder.
    EXPECT_TRUE(logger.record.Lines().empty());
    EXPECT_EQ(S_OK, bundles.IsKnown(L"{B1}", &known));
    EXPECT_TRUE(known);

    BOOTSTRAPPER_RELATED_OPERATION operation{};
    EXPECT_EQ(framework_errors::E_RELATED_BUNDLE_NOT_FOUND, bundles.GetOperation(L"{B2}", &operation));
    EXPECT_TRUE(logger.HasWithCode(L"Failed to find the related bundle. Id: {B2}",
                                   framework_errors::E_RELATED_BUNDLE_NOT_FOUND));
    // A null Id is an error even for IsKnown, and the log shows a placeholder text in its place.
    EXPECT_EQ(E_INVALIDARG, bundles.IsKnown(nullptr, &known));
    EXPECT_TRUE(logger.HasWithCode(L"Failed to find the related bundle. Id: Null Bundle Id", E_INVALIDARG));
}

// The null logger is deliberate: the manager has to work without one, including on the failing
// call at the end.
TEST(RelatedBundleManagerTest, AnyWithRelationTypeInLooksAtEveryBundle) {
    RelatedBundleManager bundles(nullptr);
    bool any = true;
    EXPECT_EQ(S_OK, bundles.AnyWithRelationTypeIn({BOOTSTRAPPER_RELATION_UPGRADE}, &any));
    EXPECT_FALSE(any);
    ASSERT_EQ(S_OK, bundles.Add(L"{B1}", BOOTSTRAPPER_RELATED_OPERATION_NONE, BOOTSTRAPPER_RELATION_DETECT, 1));
    ASSERT_EQ(S_OK, bundles.Add(L"{B2}", BOOTSTRAPPER_RELATED_OPERATION_NONE, BOOTSTRAPPER_RELATION_PATCH, 1));
    // The match is the second bundle, so a search that stopped after {B1} would report false.
    EXPECT_EQ(S_OK, bundles.AnyWithRelationTypeIn({BOOTSTRAPPER_RELATION_UPGRADE, BOOTSTRAPPER_RELATION_PATCH}, &any));
    EXPECT_TRUE(any);
    EXPECT_EQ(S_OK, bundles.AnyWithRelationTypeIn({BOOTSTRAPPER_RELATION_UPGRADE}, &any));
    EXPECT_FALSE(any);
    // An empty set of types is refused as a caller's mistake, not answered with false and S_OK.
    EXPECT_EQ(E_INVALIDARG, bundles.AnyWithRelationTypeIn({}, &any));
    EXPECT_FALSE(any);
}

// The stored requests of one bundle name of this test run, removed with everything under it at the end.
class RequestedComponentsStoreTest : public testing::Test {
protected:
    // The process id and the counter keep parallel processes and successive tests on separate
    // keys; the first test of process 1234 uses RequestedStoreTest-1234-1. The code under test
    // finds the same key through the WixBundleName variable, so that variable and keyPath must be
    // built from one name.
    void SetUp() override {
        static int counter = 0;
        bundleName =
            L"RequestedStoreTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        keyPath = L"Software\\Orinthal\\Installer\\" + bundleName;
        engine->SetString(L"WixBundleName", bundleName);
        ASSERT_EQ(S_OK, components->Initialize(nullptr));
    }
    // RegDeleteTreeW takes the parent key and the name of the subkey, hence the open one level
    // higher. A missing key is ignored, which lets tests call this in mid-run to start from an
    // empty store.
    void TearDown() override {
        raii::RegKey installer;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Orinthal\\Installer", 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY,
                          installer.put()) == ERROR_SUCCESS)
            RegDeleteTreeW(installer.get(), bundleName.c_str());
    }

    // Any failure to open counts as absent, a denied access included.
    bool KeyExists() const {
        raii::RegKey key;
        return RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.put()) ==
               ERROR_SUCCESS;
    }
    // Takes the byte count as given, so malformed data can be stored. An existing key is opened
    // and keeps its other values. The flag selects the 64-bit view of the registry also in a
    // 32-bit build.
    void StoreRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) const {
        raii::RegKey key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0,
                                                 KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(), nullptr));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), bytes));
    }
    // The count includes the terminator: "A||B|" has 5 characters and is stored as (5 + 1) * 2 =
    // 12 bytes.
    void StoreText(const std::wstring& text, DWORD type = REG_SZ) const {
        StoreRaw(L"InstallRequestedComponents", type, text.c_str(),
                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    std::wstring bundleName;
    std::wstring keyPath;
    raii::ComPtr<BundleEngineDouble> engine = MakeComObject<BundleEngineDouble>();
    raii::ComPtr<StandardComponentManager> components = MakeComObject<StandardComponentManager>();
};

TEST_F(RequestedComponentsStoreTest, ReadsWhatIsStoredAndRejectsWhatIsNoList) {
    // About 1.5 million characters, nearly 3 MB, so reading must size its buffer from the stored
    // value. The last Id also ends with a separator, which must not add an empty one.
    const std::wstring big = [] {
        std::wstring text;
        for (int i = 0; i < 100000; ++i) text += L"Component" + std::to_wstring(i) + L"|";
        return text;
    }();
    // The registry counts a terminator the caller left out when one follows the data; here none does.
    const wchar_t noTerminator[] = {L'A', L'|', L'B', L'X'};
    const DWORD number = 7;
    // Three bytes hold one whole wchar_t and half of another.
    const char oddBytes[] = {'A', 0, 'B'};
    const struct {
        const char* name;
        std::function<void()> store;
        HRESULT expected;
        size_t count;
    } cases[] = {
        {"absent", [] {}, framework_errors::E_NO_STORED_REQUESTED_COMPONENTS, 0},
        {"empty", [&] { StoreText(L""); }, S_FALSE, 0},
        {"empty items and a trailing separator", [&] { StoreText(L"A||B|"); }, S_OK, 2},
        {"expandable string", [&] { StoreText(L"A|B", REG_EXPAND_SZ); }, S_OK, 2},
        {"a number", [&] { StoreRaw(L"InstallRequestedComponents", REG_DWORD, &number, sizeof(number)); },
         HRESULT_FROM_WIN32(ERROR_INVALID_DATA), 0},
        {"no terminator", [&] { StoreRaw(L"InstallRequestedComponents", REG_SZ, noTerminator, 3 * sizeof(wchar_t)); },
         HRESULT_FROM_WIN32(ERROR_INVALID_DATA), 0},
        {"odd byte count", [&] { StoreRaw(L"InstallRequestedComponents", REG_SZ, oddBytes, sizeof(oddBytes)); },
         HRESULT_FROM_WIN32(ERROR_INVALID_DATA), 0},
        {"a hundred thousand Ids", [&] { StoreText(big); }, S_OK, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous row's value; otherwise the first error row after a stored list would
        // see that list.
        TearDown();
        c.store();
        // The stale entry shows that the set is emptied even when reading fails, since those rows
        // expect a count of 0.
        IdSet ids = {L"stale"};
        EXPECT_EQ(c.expected, ReadInstallRequestedComponents(engine.get(), &ids));
        EXPECT_EQ(c.count, ids.size());
    }
    // The table compares counts alone, so the actual Ids are checked once here.
    IdSet ids;
    StoreText(L"A||B|");
    ReadInstallRequestedComponents(engine.get(), &ids);
    EXPECT_EQ((IdSet{L"A", L"B"}), ids);
}

// A component is written when it is requested, unless it is both installed and blocks updates.
// InstalledBlocking meets both conditions and is left out; InstalledUpdating and NewBlocking meet
// one each and stay.
TEST_F(RequestedComponentsStoreTest, WritesTheRequestedComponentsAnUpdateWouldNotSkip) {
    const struct {
        const wchar_t* id;
        bool requested, installed, blockUpdate;
    } cases[] = {
        {L"Plain", true, false, false},           {L"NotRequested", false, false, false},
        {L"InstalledBlocking", true, true, true}, {L"InstalledUpdating", true, true, false},
        {L"NewBlocking", true, false, true},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(S_OK, components->AddComponent(c.id));
        components->SetComponentRequested(c.id, c.requested);
        components->SetComponentAlreadyInstalled(c.id, c.installed);
        components->SetComponentBlockUpdate(c.id, c.blockUpdate);
    }
    ASSERT_EQ(S_OK, WriteInstallRequestedComponents(components.get(), engine.get()));
    IdSet ids;
    EXPECT_EQ(S_OK, ReadInstallRequestedComponents(engine.get(), &ids));
    EXPECT_EQ((IdSet{L"Plain", L"InstalledUpdating", L"NewBlocking"}), ids);

    // Nothing requested still writes the (empty) record.
    components->Clear();
    ASSERT_EQ(S_OK, WriteInstallRequestedComponents(components.get(), engine.get()));
    // S_FALSE tells an empty record from a missing one, which would give
    // E_NO_STORED_REQUESTED_COMPONENTS.
    EXPECT_EQ(S_FALSE, ReadInstallRequestedComponents(engine.get(), &ids));
}

TEST_F(RequestedComponentsStoreTest, DeletingRemovesTheKeyWithItsLastValueOnly) {
    EXPECT_EQ(S_FALSE, DeleteInstallRequestedComponents(engine.get()));

    StoreText(L"A|B");
    const DWORD other = 1;
    // A foreign value in the same key must survive, so deletion removes the key only once no value
    // is left.
    StoreRaw(L"Other", REG_DWORD, &other, sizeof(other));
    EXPECT_EQ(S_OK, DeleteInstallRequestedComponents(engine.get()));
    EXPECT_TRUE(KeyExists());
    IdSet ids;
    EXPECT_EQ(framework_errors::E_NO_STORED_REQUESTED_COMPONENTS, ReadInstallRequestedComponents(engine.get(), &ids));

    // Removes the key together with Other, so that the list is the last value in the next step.
    TearDown();
    StoreText(L"A|B");
    EXPECT_EQ(S_OK, DeleteInstallRequestedComponents(engine.get()));
    EXPECT_FALSE(KeyExists());
}

// The name forms the last part of the key's path. With an empty one the operations would address
// the Installer key that bundles share, so they must refuse before touching the registry.
TEST_F(RequestedComponentsStoreTest, EveryOperationNeedsABundleName) {
    IdSet ids;
    std::wstring name;
    EXPECT_EQ(S_OK, ReadBundleName(engine.get(), &name));
    EXPECT_EQ(bundleName, name);
    engine->SetString(L"WixBundleName", L"");
    EXPECT_EQ(framework_errors::E_BUNDLE_NAME_EMPTY, WriteInstallRequestedComponents(components.get(), engine.get()));
    EXPECT_EQ(framework_errors::E_BUNDLE_NAME_EMPTY, ReadInstallRequestedComponents(engine.get(), &ids));
    EXPECT_EQ(framework_errors::E_BUNDLE_NAME_EMPTY, DeleteInstallRequestedComponents(engine.get()));
    // An undefined variable is reported with the engine's own not-found code, distinct from a
    // defined but empty name.
    engine->RemoveVariable(L"WixBundleName");
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_NOT_FOUND), ReadInstallRequestedComponents(engine.get(), &ids));
    EXPECT_EQ(E_INVALIDARG, WriteInstallRequestedComponents(nullptr, engine.get()));
    EXPECT_EQ(E_INVALIDARG, ReadInstallRequestedComponents(nullptr, &ids));
    EXPECT_EQ(E_INVALIDARG, DeleteInstallRequestedComponents(nullptr));
}

}  // namespace
