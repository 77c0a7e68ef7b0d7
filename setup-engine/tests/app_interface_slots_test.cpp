// Our interface declarations against the vtable layout the callers need. A pointer to a virtual member under
// g++ (Itanium ABI) holds 1 + the byte offset of its vtable entry, which gives the entry index at run time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "IActionCallback.h"
#include "IAppInfo.h"
#include "IStandardComponentManagerAccess.h"
#include "IStandardConfigManager.h"
#include "IStandardLogging.h"
#include "IStandardSetupManager.h"
#include "bundle/BootstrapperApplication.h"

namespace {

// Copies the bytes of a member pointer into two machine words and decodes the first, so it needs
// no object and calls nothing. With 8-byte pointers, a method at entry 3 sits at byte offset 24,
// is stored as 25 and comes back as (25 - 1) / 8 = 3. F is deduced from the argument, so a method
// name with overloads would need a cast to pick one. For an inherited method, the pointer has the
// type of the class that declares it, and the index counts in that class's table.
template <typename F>
size_t EntryOf(F member) {
    // Mirrors the two words of a member function pointer under this ABI. The field order matters,
    // since the copy below works on plain bytes.
    struct Representation {
        uintptr_t ptr;
        // The adjustment of the this pointer plays no part in the entry index, but it has to be
        // declared so that both sizes match.
        ptrdiff_t adjust;
    } rep;
    // Stops the build where member pointers have another size, because the copy would then read
    // past the pointer or leave part of it out.
    static_assert(sizeof(member) == sizeof(rep));
    // A byte copy is needed because no cast turns a member function pointer into integers, and
    // reading it through a pointer to another type would break the aliasing rules.
    std::memcpy(&rep, &member, sizeof(rep));
    // Vtable offsets are multiples of the pointer size, so the stored value leaves remainder 1. A
    // null member pointer holds 0 and fails here. ASSERT cannot be used in a function that returns
    // a value, so a wrong kind of member is reported and the function still returns a number.
    EXPECT_EQ(rep.ptr % sizeof(void*), 1u) << "not a virtual member";
    return (rep.ptr - 1) / sizeof(void*);
}

}  // namespace

// The bundle engine's two interfaces (sampled along their tables) and our own small ones.
TEST(InterfaceSlots, FixedInterfacesMatchTheirTables) {
    // A sample guards the methods before it as well: one method added or removed ahead of
    // OnDetectComplete moves it from 18 to 19 or 17, and the later samples of that interface move
    // with it. The array is filled at run time, so a failure inside EntryOf is reported before the
    // loop starts and carries no case name.
    const struct {
        const char* name;
        size_t entry;
        // Counted from 0 within the interface's own table. No expected slot lies below 3, as the
        // first three entries of a COM interface belong to IUnknown.
        size_t slot;
    } cases[] = {
        {"OnStartup", EntryOf(&IBootstrapperApplication::OnStartup), 3},
        {"OnDetectComplete", EntryOf(&IBootstrapperApplication::OnDetectComplete), 18},
        {"OnPlanComplete", EntryOf(&IBootstrapperApplication::OnPlanComplete), 26},
        {"OnError", EntryOf(&IBootstrapperApplication::OnError), 31},
        {"OnExecuteFilesInUse", EntryOf(&IBootstrapperApplication::OnExecuteFilesInUse), 49},
        {"OnApplyComplete", EntryOf(&IBootstrapperApplication::OnApplyComplete), 54},
        {"OnLaunchApprovedExeComplete", EntryOf(&IBootstrapperApplication::OnLaunchApprovedExeComplete), 56},
        {"GetVariableString", EntryOf(&IBootstrapperEngine::GetVariableString), 5},
        {"Log", EntryOf(&IBootstrapperEngine::Log), 10},
        {"SetVariableString", EntryOf(&IBootstrapperEngine::SetVariableString), 17},
        {"Detect", EntryOf(&IBootstrapperEngine::Detect), 20},
        {"Quit", EntryOf(&IBootstrapperEngine::Quit), 24},
        {"LaunchApprovedExe", EntryOf(&IBootstrapperEngine::LaunchApprovedExe), 25},
        {"LogInfo", EntryOf(&IStandardLogging::LogInfo), 3},
        {"LogHRMessage", EntryOf(&IStandardLogging::LogHRMessage), 6},
        {"ActionComplete", EntryOf(&IActionCallback::ActionComplete), 3},
        {"GetModule", EntryOf(&IAppInfo::GetModule), 3},
        {"GetModuleFolder", EntryOf(&IAppInfo::GetModuleFolder), 4},
        {"GetComponentAlreadyInstalled", EntryOf(&IStandardComponentManagerAccess::GetComponentAlreadyInstalled), 3},
        {"SetComponentRequested", EntryOf(&IStandardComponentManagerAccess::SetComponentRequested), 6},
        {"GetComponentLanguageCode", EntryOf(&IStandardComponentManagerAccess::GetComponentLanguageCode), 7},
        {"IsSilent", EntryOf(&IStandardConfigManager::IsSilent), 3},
        {"GetSetupAction", EntryOf(&IStandardConfigManager::GetSetupAction), 6},
        {"IsStartedFromSetupApp", EntryOf(&IStandardConfigManager::IsStartedFromSetupApp), 10},
        {"IsRemoveUserSettings", EntryOf(&IStandardConfigManager::IsRemoveUserSettings), 12},
        {"IsDeleteOnComplete", EntryOf(&IStandardConfigManager::IsDeleteOnComplete), 16},
    };
    for (const auto& c : cases) {
        // Both sides of the comparison are bare numbers, so the trace is what tells which method
        // moved.
        SCOPED_TRACE(c.name);
        // A mismatch does not end the loop. When a method was inserted, the report lists the
        // shifted samples after it, and the first one listed narrows down the place.
        EXPECT_EQ(c.entry, c.slot);
    }
}

// Slots 3..45 sit at their logical index; the virtual destructor (logical 46) takes two entries under g++, so
// every later slot sits one entry further.
TEST(InterfaceSlots, SetupManagerSlotsInOrder) {
    using M = IStandardSetupManager;
    // Keeps the measured entry apart from the logical index, because the two differ for the
    // methods declared after the destructor.
    struct Case {
        const char* name;
        size_t entry;
        size_t logical;
    };
    // The indexes run from 3 to 76 without a gap except 46, since C++ does not allow taking a
    // destructor's address. Its place is proved indirectly, by the shift of the methods behind it.
    // Reserved44 is listed like the others: without that declaration GetWindowHandle would land on
    // entry 44 instead of 45. A new method needs its row here at its position in the declaration.
    const Case cases[] = {
        {"HandleConfiguration", EntryOf(&M::HandleConfiguration), 3},
        {"StartSetup", EntryOf(&M::StartSetup), 4},
        {"Shutdown", EntryOf(&M::Shutdown), 5},
        {"AddRelatedBundle", EntryOf(&M::AddRelatedBundle), 6},
        {"HandleRelatedMsiPackage", EntryOf(&M::HandleRelatedMsiPackage), 7},
        {"GetRelatedBundleRequestedState", EntryOf(&M::GetRelatedBundleRequestedState), 8},
        {"GetComponentRequestedState", EntryOf(&M::GetComponentRequestedState), 9},
        {"HandleFilesInUse", EntryOf(&M::HandleFilesInUse), 10},
        {"SetProgress", EntryOf(&M::SetProgress), 11},
        {"ResolveSource", EntryOf(&M::ResolveSource), 12},
        {"UpdateBurnVariables", EntryOf(&M::UpdateBurnVariables), 13},
        {"SetComponentInstalled", EntryOf(&M::SetComponentInstalled), 14},
        {"HandleComponentReboot", EntryOf(&M::HandleComponentReboot), 15},
        {"HandleRelatedBundleReboot", EntryOf(&M::HandleRelatedBundleReboot), 16},
        {"SetComponentAcquire", EntryOf(&M::SetComponentAcquire), 17},
        {"HandleSetupLanguages", EntryOf(&M::HandleSetupLanguages), 18},
        {"HandleInstallerUILanguage", EntryOf(&M::HandleInstallerUILanguage), 19},
        {"HandleVerifySetupMessage", EntryOf(&M::HandleVerifySetupMessage), 20},
        {"IsRelatedBundle", EntryOf(&M::IsRelatedBundle), 21},
        {"CreateAcquireError", EntryOf(&M::CreateAcquireError), 22},
        {"CreateVerifyError", EntryOf(&M::CreateVerifyError), 23},
        {"CreateExecuteError", EntryOf(&M::CreateExecuteError), 24},
        {"CreateUnexpectedError", EntryOf(&M::CreateUnexpectedError), 25},
        {"SetUIState", EntryOf(&M::SetUIState), 26},
        {"SetCurrentComponent", EntryOf(&M::SetCurrentComponent), 27},
        {"HandleError", EntryOf(&M::HandleError), 28},
        {"GetBurnAction", EntryOf(&M::GetBurnAction), 29},
        {"IsImmediateRebootPending", EntryOf(&M::IsImmediateRebootPending), 30},
        {"IsCancelled", EntryOf(&M::IsCancelled), 31},
        {"SetExecuteStarted", EntryOf(&M::SetExecuteStarted), 32},
        {"IsExecuteStarted", EntryOf(&M::IsExecuteStarted), 33},
        {"SetFailed", EntryOf(&M::SetFailed), 34},
        {"IsFailed", EntryOf(&M::IsFailed), 35},
        {"IsErrorShown", EntryOf(&M::IsErrorShown), 36},
        {"SetRollback", EntryOf(&M::SetRollback), 37},
        {"IsRollback", EntryOf(&M::IsRollback), 38},
        {"IsPrereq", EntryOf(&M::IsPrereq), 39},
        {"ShouldIgnoreLocalNotFound", EntryOf(&M::ShouldIgnoreLocalNotFound), 40},
        {"WasBundleInstalled", EntryOf(&M::WasBundleInstalled), 41},
        {"SetApplyCompleted", EntryOf(&M::SetApplyCompleted), 42},
        {"IsApplyCompleted", EntryOf(&M::IsApplyCompleted), 43},
        {"Reserved44", EntryOf(&M::Reserved44), 44},
        {"GetWindowHandle", EntryOf(&M::GetWindowHandle), 45},
        {"Initialize", EntryOf(&M::Initialize), 47},
        {"Uninitialize", EntryOf(&M::Uninitialize), 48},
        {"ShouldLaunchExeOnInstall", EntryOf(&M::ShouldLaunchExeOnInstall), 49},
        {"GetLaunchExeOnInstallInfo", EntryOf(&M::GetLaunchExeOnInstallInfo), 50},
        {"LaunchExeOnInstall", EntryOf(&M::LaunchExeOnInstall), 51},
        {"InitializeComponents", EntryOf(&M::InitializeComponents), 52},
        {"UpdateRequestedComponents", EntryOf(&M::UpdateRequestedComponents), 53},
        {"AreSetupLanguagesSupported", EntryOf(&M::AreSetupLanguagesSupported), 54},
        {"GetSupportedSetupLanguages", EntryOf(&M::GetSupportedSetupLanguages), 55},
        {"SaveSetupLanguages", EntryOf(&M::SaveSetupLanguages), 56},
        {"GetSavedSetupLanguages", EntryOf(&M::GetSavedSetupLanguages), 57},
        {"IsProductInstalled", EntryOf(&M::IsProductInstalled), 58},
        {"OnUpdatedSetupLanguages", EntryOf(&M::OnUpdatedSetupLanguages), 59},
        {"IsExclusiveSetupLanguageMatch", EntryOf(&M::IsExclusiveSetupLanguageMatch), 60},
        {"GetDefinedSetupLanguages", EntryOf(&M::GetDefinedSetupLanguages), 61},
        {"IsSetupLanguageSelectionEnabled", EntryOf(&M::IsSetupLanguageSelectionEnabled), 62},
        {"EnsureEnglishSetupLanguage", EntryOf(&M::EnsureEnglishSetupLanguage), 63},
        {"VerifySelectedSetupLanguages", EntryOf(&M::VerifySelectedSetupLanguages), 64},
        {"VerifySavedSetupLanguages", EntryOf(&M::VerifySavedSetupLanguages), 65},
        {"VerifyInstallerUILanguage", EntryOf(&M::VerifyInstallerUILanguage), 66},
        {"SaveInstallerUILanguage", EntryOf(&M::SaveInstallerUILanguage), 67},
        {"GetSavedInstallerUILanguage", EntryOf(&M::GetSavedInstallerUILanguage), 68},
        {"ShouldDisplayPrimaryLanguageInfo", EntryOf(&M::ShouldDisplayPrimaryLanguageInfo), 69},
        {"IsNARV2018SelectionOffered", EntryOf(&M::IsNARV2018SelectionOffered), 70},
        {"IsNARV2018SelectedByDefault", EntryOf(&M::IsNARV2018SelectedByDefault), 71},
        {"StoreNARV2018Selection", EntryOf(&M::StoreNARV2018Selection), 72},
        {"IsNARV2019SelectionOffered", EntryOf(&M::IsNARV2019SelectionOffered), 73},
        {"IsNARV2019SelectedByDefault", EntryOf(&M::IsNARV2019SelectedByDefault), 74},
        {"StoreNARV2019Selection", EntryOf(&M::StoreNARV2019Selection), 75},
        {"GetVerifySetupMessage", EntryOf(&M::GetVerifySetupMessage), 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GetWindowHandle (45) stays at entry 45, Initialize (47) is expected at 48 and
        // GetVerifySetupMessage (76) at 77. If the destructor lost its virtual keyword, Initialize
        // would drop to entry 46 and this test would fail from there on.
        const size_t destructorEntries = c.logical > 46 ? 1 : 0;  // the second destructor entry
        EXPECT_EQ(c.entry, c.logical + destructorEntries);
    }
}
