// The component manager: components with their per-component state, component groups, lookups and misses.
#include <gtest/gtest.h>

#include <algorithm>

#include "SetupErrors.h"
#include "components/StandardComponentManager.h"
#include "LogRecorder.h"
#include "ResultCodes.h"

using test_support::LogRecorder;

namespace {

using test_support::H;
using Ids = std::vector<std::wstring>;

// GoogleTest builds a new fixture for each test, so each one starts with a manager that has no
// components or groups and with its own log. The tests reach the manager through its public calls
// and judge it by return codes, output values and recorded lines.
class ComponentManagerTest : public testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a manager
    // that failed to initialize.
    void SetUp() override { ASSERT_EQ(S_OK, manager->Initialize(&logger)); }

    // Gathers the Ids through the manager's own iteration. The callback answers S_OK because a
    // failure code would end the loop early and S_FALSE would add a log line. With no components
    // the result is an empty list.
    Ids AllIds() const {
        Ids ids;
        manager->IterateComponents([&](const std::wstring& id, const StandardComponentInfo&) {
            ids.push_back(id);
            return S_OK;
        });
        // Sorting lets the tests compare whole lists without relying on the order in which the
        // manager visits its components.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Declared before the manager because members are destroyed in reverse order: the manager is
    // released first, while the recorder whose address it was given still exists.
    LogRecorder logger;
    raii::ComPtr<StandardComponentManager> manager = MakeComObject<StandardComponentManager>();
};

// Group G is never added, yet a null or empty component Id for it gets its own code instead of the
// unknown-group one. The argument checks therefore come before the group lookup, and only the last
// case, with two usable Ids, reaches that lookup.
TEST_F(ComponentManagerTest, NullAndEmptyIdsAreRejectedWithTheirOwnCodes) {
    // The calls run while this table is being initialized, in the order written, so the loop below
    // only compares results that are already stored.
    const struct {
        const char* call;
        HRESULT hr;
        HRESULT expected;
        const wchar_t* line;
    } cases[] = {
        {"AddComponent null", manager->AddComponent(nullptr), H(0x8A280008), L"Null component Id in AddComponent"},
        {"AddComponent empty", manager->AddComponent(L""), H(0x8A280009), L"Empty component Id in AddComponent"},
        {"AddComponentGroup null", manager->AddComponentGroup(nullptr), H(0x8A280152),
         L"Null component group Id in AddComponentGroup"},
        {"AddComponentGroup empty", manager->AddComponentGroup(L""), H(0x8A280153),
         L"Empty component group Id in AddComponentGroup"},
        {"AddComponentToGroup null group", manager->AddComponentToGroup(nullptr, L"A"), H(0x8A280156),
         L"Null component group Id in AddComponentToGroup"},
        {"AddComponentToGroup empty group", manager->AddComponentToGroup(L"", L"A"), H(0x8A280157),
         L"Empty component group Id in AddComponentToGroup"},
        {"AddComponentToGroup null id", manager->AddComponentToGroup(L"G", nullptr), H(0x8A280154),
         L"Null component Id in AddComponentToGroup"},
        {"AddComponentToGroup empty id", manager->AddComponentToGroup(L"G", L""), H(0x8A280155),
         L"Empty component Id in AddComponentToGroup"},
        {"AddComponentToGroup unknown group", manager->AddComponentToGroup(L"G", L"A"), H(0x8A280A23),
         L"Component Group not found in container. Id: G"},
    };
    // By now the log holds the lines of all the cases together, so each expected line is looked
    // for anywhere in it and not at a given position.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.expected, c.hr);
        EXPECT_TRUE(logger.Has(c.line));
    }
    // None of the rejected calls may leave a component behind, not even one with an empty Id.
    EXPECT_TRUE(AllIds().empty());
}

TEST_F(ComponentManagerTest, EveryFieldKeepsWhatWasSetAndStartsAtItsInitialValue) {
    ASSERT_EQ(S_OK, manager->AddComponent(L"A"));
    ASSERT_EQ(S_OK, manager->AddComponent(L"B"));

    // B keeps every initial value: acquisition is extract until it begins.
    StandardComponentInfo initial;
    // The record is copied out because the callback only gets a reference to it. Answering S_OK
    // for the other Ids keeps the loop going until B has been seen.
    manager->IterateComponents([&](const std::wstring& id, const StandardComponentInfo& info) {
        if (id == L"B") initial = info;
        return S_OK;
    });
    EXPECT_EQ(BOOTSTRAPPER_CACHE_OPERATION_EXTRACT, initial.acquireOperation);
    EXPECT_FALSE(initial.requested || initial.prerequisite || initial.alreadyInstalled || initial.shared ||
                 initial.upgradeControl || initial.blockUpdate || initial.localNotFound);
    EXPECT_EQ(REBOOT_TYPE_INVALID, initial.rebootType);

    // From here only A is changed. B stays as it was added, so that a setter writing to the wrong
    // record shows up at the end.
    const LPCWSTR a = L"A";
    const Ids languages = {L"enu", L"deu"};
    EXPECT_EQ(S_OK, manager->SetComponentRequested(a, true));
    EXPECT_EQ(S_OK, manager->SetComponentPrereq(a));
    EXPECT_EQ(S_OK, manager->SetComponentAlreadyInstalled(a, true));
    EXPECT_EQ(S_OK, manager->SetComponentRepairOnInstallCondition(a, L"RepairIt"));
    EXPECT_EQ(S_OK, manager->SetComponentRunCondition(a, L"RunIt"));
    EXPECT_EQ(S_OK, manager->SetComponentRebootType(a, REBOOT_TYPE_IMMEDIATE));
    EXPECT_EQ(S_OK, manager->SetComponentIgnoreLocalNotFound(a, true));
    EXPECT_EQ(S_OK, manager->SetComponentLocalNotFound(a));
    EXPECT_EQ(S_OK, manager->SetComponentIsShared(a, true));
    EXPECT_EQ(S_OK, manager->SetComponentAcquireOperation(a, BOOTSTRAPPER_CACHE_OPERATION_DOWNLOAD));
    EXPECT_EQ(S_OK, manager->SetComponentAcquireSource(a, L"http://host/a.msi"));
    EXPECT_EQ(S_OK, manager->SetComponentSetupLanguage(a, languages));
    EXPECT_EQ(S_OK, manager->SetComponentIsSetupLanguageExclusive(a, true));
    EXPECT_EQ(S_OK, manager->SetComponentBlockUpdate(a, true));
    EXPECT_EQ(S_OK, manager->SetComponentLanguageCode(a, L"1031"));
    EXPECT_EQ(S_OK, manager->SetComponentIsUpgradeControlMSI(a));

    bool flag = false;
    std::wstring text;
    // The getter runs as the argument, before the body reads flag, so the value tested is the one
    // left after that call. Both S_OK and a true flag are required.
    const auto isTrue = [&](HRESULT hr) { return hr == S_OK && flag; };
    EXPECT_TRUE(isTrue(manager->GetComponentRequested(a, &flag)));
    EXPECT_TRUE(isTrue(manager->GetComponentPrereq(a, &flag)));
    EXPECT_TRUE(isTrue(manager->GetComponentAlreadyInstalled(a, &flag)));
    EXPECT_TRUE(isTrue(manager->GetComponentIgnoreLocalNotFound(a, &flag)));
    EXPECT_TRUE(isTrue(manager->GetComponentLocalNotFound(a, &flag)));
    EXPECT_TRUE(isTrue(manager->GetComponentIsShared(a, &flag)));
    EXPECT_TRUE(isTrue(manager->GetComponentIsSetupLanguageExclusive(a, &flag)));
    EXPECT_TRUE(isTrue(manager->GetComponentBlockUpdate(a, &flag)));
    EXPECT_TRUE(isTrue(manager->GetComponentIsUpgradeControlMSI(a, &flag)));
    EXPECT_EQ(S_OK, manager->GetComponentRepairOnInstallCondition(a, &text));
    EXPECT_EQ(L"RepairIt", text);
    EXPECT_EQ(S_OK, manager->GetComponentRunCondition(a, &text));
    EXPECT_EQ(L"RunIt", text);
    EXPECT_EQ(S_OK, manager->GetComponentAcquireSource(a, &text));
    EXPECT_EQ(L"http://host/a.msi", text);
    EXPECT_EQ(S_OK, manager->GetComponentLanguageCode(a, &text));
    EXPECT_EQ(L"1031", text);
    // Starts at a value other than the expected one, so a getter that returned S_OK without
    // writing would be caught. The same holds for the acquire operation below, which starts at
    // extract and must become download.
    RebootType reboot = REBOOT_TYPE_INVALID;
    EXPECT_EQ(S_OK, manager->GetComponentRebootType(a, &reboot));
    EXPECT_EQ(REBOOT_TYPE_IMMEDIATE, reboot);
    BOOTSTRAPPER_CACHE_OPERATION operation = BOOTSTRAPPER_CACHE_OPERATION_EXTRACT;
    EXPECT_EQ(S_OK, manager->GetComponentAcquireOperation(a, &operation));
    EXPECT_EQ(BOOTSTRAPPER_CACHE_OPERATION_DOWNLOAD, operation);
    Ids copy;
    EXPECT_EQ(S_OK, manager->GetComponentSetupLanguage(a, &copy));
    EXPECT_EQ(languages, copy);

    // Nothing leaked into B; a null text stores an empty string.
    EXPECT_EQ(S_OK, manager->GetComponentRequested(L"B", &flag));
    // The flag was still true from A's getters, so false here has to come from B's own record.
    EXPECT_FALSE(flag);
    EXPECT_EQ(S_OK, manager->SetComponentRunCondition(a, nullptr));
    EXPECT_EQ(S_OK, manager->GetComponentRunCondition(a, &text));
    // The text last held 1031, and A's run condition was RunIt, so an empty result shows that the
    // null replaced the stored condition and that the getter wrote it out.
    EXPECT_EQ(L"", text);
}

// The second add answers S_FALSE, which is still a success code, so a caller testing with
// SUCCEEDED carries on. The requested mark is set between the two adds: had the second one made a
// new record, it would read false again.
TEST_F(ComponentManagerTest, AddingAnIdTwiceKeepsTheFirstRecord) {
    ASSERT_EQ(S_OK, manager->AddComponent(L"A"));
    ASSERT_EQ(S_OK, manager->SetComponentRequested(L"A", true));
    EXPECT_EQ(S_FALSE, manager->AddComponent(L"A"));
    EXPECT_TRUE(logger.Has(L"Previously existing component given to AddComponent. Id: A. Continuing Setup."));
    bool requested = false;
    EXPECT_EQ(S_OK, manager->GetComponentRequested(L"A", &requested));
    EXPECT_TRUE(requested);
    EXPECT_EQ(Ids{L"A"}, AllIds());
}

TEST_F(ComponentManagerTest, AnUnknownIdFailsWithTwoLinesAndAddsNothing) {
    ASSERT_EQ(S_OK, manager->AddComponent(L"Known"));
    // Empties the record so that the count of two below covers the failing call alone.
    logger.record.Clear();
    EXPECT_EQ(setup_errors::E_NOT_A_COMPONENT, manager->SetComponentRequested(L"Unknown", true));
    ASSERT_EQ(2u, logger.record.Lines().size());
    EXPECT_TRUE(logger.HasWithCode(L"Component not found in container. Id: Unknown", setup_errors::E_NOT_A_COMPONENT));
    EXPECT_TRUE(logger.HasWithCode(L"Component not found. Id: Unknown", setup_errors::E_NOT_A_COMPONENT));
    // A setter on an unknown Id must not create the component as a side effect.
    EXPECT_EQ(Ids{L"Known"}, AllIds());

    std::wstring code = L"unchanged";
    // A null Id is an invalid argument and not a missing component, and the caller's string stays
    // untouched.
    EXPECT_EQ(E_INVALIDARG, manager->GetComponentLanguageCode(nullptr, &code));
    EXPECT_EQ(L"unchanged", code);
}

// Ids compare exactly everywhere: a lookup of one Id never answers for another that differs only in case.
TEST_F(ComponentManagerTest, IdsThatDifferOnlyInCaseAreTwoComponents) {
    ASSERT_EQ(S_OK, manager->AddComponent(L"Voices"));
    ASSERT_EQ(S_OK, manager->AddComponent(L"VOICES"));
    ASSERT_EQ(S_OK, manager->SetComponentRequested(L"Voices", true));
    // Starts true, so the false expected for VOICES must have been written by the getter.
    bool requested = true;
    EXPECT_EQ(S_OK, manager->GetComponentRequested(L"VOICES", &requested));
    EXPECT_FALSE(requested);
    // A third casing matches neither of the two stored Ids.
    EXPECT_EQ(setup_errors::E_NOT_A_COMPONENT, manager->GetComponentRequested(L"voices", &requested));
}

// Until some component is marked as upgrade control, the lookup answers S_OK and false even for an
// Id that was never added. After the first mark the same lookup of Unknown fails with
// E_NOT_A_COMPONENT.
TEST_F(ComponentManagerTest, UpgradeControlLookupsWaitForTheFirstMark) {
    bool flag = true;
    EXPECT_EQ(S_OK, manager->GetComponentIsUpgradeControlMSI(L"Unknown", &flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(S_OK, manager->IsUpgradeControlMSIInstalled(&flag));
    EXPECT_FALSE(flag);

    ASSERT_EQ(S_OK, manager->AddComponent(L"Control"));
    ASSERT_EQ(S_OK, manager->AddComponent(L"Other"));
    ASSERT_EQ(S_OK, manager->SetComponentAlreadyInstalled(L"Other", true));
    ASSERT_EQ(S_OK, manager->SetComponentIsUpgradeControlMSI(L"Control"));
    EXPECT_EQ(setup_errors::E_NOT_A_COMPONENT, manager->GetComponentIsUpgradeControlMSI(L"Unknown", &flag));
    EXPECT_EQ(S_OK, manager->IsUpgradeControlMSIInstalled(&flag));
    EXPECT_FALSE(flag);  // the installed component is not the upgrade control
    ASSERT_EQ(S_OK, manager->SetComponentAlreadyInstalled(L"Control", true));
    // Only now are both conditions met by one component: Control is marked and also already
    // installed.
    EXPECT_EQ(S_OK, manager->IsUpgradeControlMSIInstalled(&flag));
    EXPECT_TRUE(flag);
}

TEST_F(ComponentManagerTest, GroupsListTheirMembersInOrderAndSurviveClear) {
    EXPECT_FALSE(manager->HasComponentGroup(L"Speech"));
    ASSERT_EQ(S_OK, manager->AddComponentGroup(L"Speech"));
    EXPECT_EQ(S_FALSE, manager->AddComponentGroup(L"Speech"));
    ASSERT_EQ(S_OK, manager->AddComponentToGroup(L"Speech", L"Voices"));
    // Members are not checked against the components. None has been added at this point, and the
    // group accepts the Id all the same.
    ASSERT_EQ(S_OK, manager->AddComponentToGroup(L"Speech", L"NotAComponent"));
    // A repeated member is kept as a second entry, which the expected list below shows.
    ASSERT_EQ(S_OK, manager->AddComponentToGroup(L"Speech", L"Voices"));
    EXPECT_TRUE(manager->HasComponentGroup(L"Speech"));
    EXPECT_FALSE(manager->HasComponentGroup(L"speech"));

    // The stale entry must be gone afterwards: the output is replaced, not appended to.
    Ids members = {L"stale"};
    EXPECT_EQ(S_OK, manager->IterateComponentGroup(L"Speech", &members));
    EXPECT_EQ((Ids{L"Voices", L"NotAComponent", L"Voices"}), members);
    EXPECT_EQ(0x8A280A23, manager->IterateComponentGroup(L"Braille", &members));
    // The failed lookup of Braille also empties the output, which held three Ids from the call
    // before.
    EXPECT_TRUE(members.empty());
    EXPECT_EQ(0x8A280158, manager->IterateComponentGroup(nullptr, &members));
    EXPECT_EQ(0x8A280159, manager->IterateComponentGroup(L"", &members));

    // Gives Clear a component to remove, so that the empty list below means something. The group
    // made earlier must still be there.
    ASSERT_EQ(S_OK, manager->AddComponent(L"Voices"));
    manager->Clear();
    EXPECT_TRUE(AllIds().empty());
    EXPECT_TRUE(manager->HasComponentGroup(L"Speech"));
}

// The loop itself is tested on its own (config_iteration_test): here, that every component goes through it with
// the manager's lines.
TEST_F(ComponentManagerTest, IterationLogsItsOwnLines) {
    for (const wchar_t* id : {L"A", L"B", L"C"}) ASSERT_EQ(S_OK, manager->AddComponent(id));
    size_t calls = 0;
    // The callback answers S_FALSE for the first two components and E_FAIL for the third. S_FALSE
    // is logged and the loop goes on; E_FAIL is logged, ends it and becomes the result. Counting
    // calls instead of testing Ids keeps this independent of the visiting order.
    EXPECT_EQ(E_FAIL, manager->IterateComponents([&](const std::wstring&, const StandardComponentInfo&) {
        return ++calls == 3 ? E_FAIL : S_FALSE;
    }));
    EXPECT_EQ(3u, calls);
    EXPECT_TRUE(logger.HasWithCode(L"Continuing StandardComponentManager IterateComponents on Success Code.", S_FALSE));
    EXPECT_TRUE(logger.HasWithCode(L"Stopping StandardComponentManager IterateComponents on Error Code.", E_FAIL));
}

}  // namespace
