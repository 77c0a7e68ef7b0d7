/*
 * Plays the setup manager for tests by writing down calls and giving prepared answers. Every slot
 * goes through Record, directly or by way of Answer or Store, and Record keeps the call list and
 * looks up the scripted HRESULT under one mutex. Outputs come from script, from the flag fields or
 * from fixed values. Tests prepare script and SetResult first, run the code that uses the manager,
 * then read the list through Calls, Count or Called, or block in WaitForCall until another thread
 * has made the call.
 */
#include "SetupManagerDouble.h"

#include <chrono>

#include "common/Format.h"

namespace {
// A null string argument becomes visible text in the record, so it can be told from an empty one
// and never reaches the %ls formatting as a null pointer.
const wchar_t* S(LPCWSTR s) { return s ? s : L"(null)"; }
const wchar_t* Flag(bool value) { return value ? L"1" : L"0"; }
// Cuts at the first parenthesis: "SetProgress(50)" gives "SetProgress". Parentheses inside the
// arguments do no harm, because the name comes first.
std::wstring NameOf(const std::wstring& call) { return call.substr(0, call.find(L'(')); }
}  // namespace

SetupManagerDouble::~SetupManagerDouble() = default;

// Setting the same name again replaces the earlier result, which then holds until Reset. It has no
// effect on slots that return bool, void, a handle or an action, since those drop what Record
// returns.
void SetupManagerDouble::SetResult(const std::wstring& method, HRESULT hr) {
    std::lock_guard<std::mutex> guard(mutex_);
    results_[method] = hr;
}

// Returns a copy made under the lock, so the caller can walk it while other threads go on
// recording.
std::vector<std::wstring> SetupManagerDouble::Calls() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
}

// Takes the lock only through Calls(). The mutex is not recursive, so holding it here around that
// call would deadlock; the same goes for Count and Called.
std::vector<std::wstring> SetupManagerDouble::CallNames() const {
    std::vector<std::wstring> names;
    for (const auto& call : Calls()) names.push_back(NameOf(call));
    return names;
}

size_t SetupManagerDouble::Count(const std::wstring& method) const {
    size_t n = 0;
    for (const auto& call : Calls()) n += NameOf(call) == method ? 1 : 0;
    return n;
}

// Compares the whole record, arguments and parentheses included: a slot recorded without arguments
// has to be asked for as "Shutdown()", not "Shutdown".
bool SetupManagerDouble::Called(const std::wstring& call) const {
    for (const auto& c : Calls())
        if (c == call) return true;
    return false;
}

// The mutex covers only results_ here; script and the flags are written outside it, so call this
// while no other thread is inside a slot.
void SetupManagerDouble::Reset() {
    script = Script{};
    executeStarted = failed = errorShown = rollback = applyCompleted = false;
    std::lock_guard<std::mutex> guard(mutex_);
    results_.clear();
}

// WaitForCall counts from the start of the list, so clearing it before a step makes the wait see
// only calls made from then on.
void SetupManagerDouble::ClearCalls() {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.clear();
}

// The condition is tested before the first wait, so calls already recorded count and a count of 0
// returns true at once. On a timeout the result is the condition's last value, false when too few
// calls came.
bool SetupManagerDouble::WaitForCall(const std::wstring& method, size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        // Reads calls_ directly because the lock is already held whenever the condition runs;
        // Calls() would try to take it a second time.
        for (const auto& call : calls_) n += NameOf(call) == method ? 1 : 0;
        return n >= count;
    });
}

// Without arguments the record still gets its parentheses, as in "Shutdown()". A slot with no
// scripted result answers S_OK.
HRESULT SetupManagerDouble::Record(const wchar_t* name, const std::wstring& args) {
    HRESULT hr = S_OK;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(std::wstring(name) + L"(" + args + L")");
        const auto found = results_.find(name);
        if (found != results_.end()) hr = found->second;
    }
    // The inner block has released the mutex by now, so a woken waiter can take it at once. The
    // call is already in the list, so the waiter finds it.
    changed_.notify_all();
    return hr;
}

// The field is written before the call is recorded: a test that waits for the setter's call then
// reads the new value, not the old one.
void SetupManagerDouble::Store(const wchar_t* name, bool& field, bool value) {
    field = value;
    Record(name, Flag(value));
}

// The output is written whatever HRESULT is scripted, so a test can combine a failure with a set
// flag. A null pointer is skipped, and the call is recorded all the same. The other slots with
// scripted outputs work alike.
HRESULT SetupManagerDouble::HandleConfiguration(bool* exit, bool bundleInstalled) {
    if (exit) *exit = script.exit;
    return Record(L"HandleConfiguration", fmt::Format(L"%d", bundleInstalled ? 1 : 0));
}
HRESULT SetupManagerDouble::StartSetup(bool* complete, bool bundleInstalled) {
    if (complete) *complete = script.complete;
    return Record(L"StartSetup", fmt::Format(L"%d", bundleInstalled ? 1 : 0));
}
HRESULT SetupManagerDouble::Shutdown(bool* restart, bool* reloadBootstrapper) {
    if (restart) *restart = script.restart;
    if (reloadBootstrapper) *reloadBootstrapper = script.reload;
    return Record(L"Shutdown");
}
HRESULT SetupManagerDouble::AddRelatedBundle(LPCWSTR bundleId, BOOTSTRAPPER_RELATED_OPERATION operation,
                                             BOOTSTRAPPER_RELATION_TYPE relationType, DWORD64 version) {
    // The version is recorded as one plain decimal number; the cast makes its type match %llu.
    return Record(L"AddRelatedBundle", fmt::Format(L"%ls,%d,%d,%llu", S(bundleId), operation, relationType,
                                                   static_cast<unsigned long long>(version)));
}
HRESULT SetupManagerDouble::HandleRelatedMsiPackage(LPCWSTR packageId, LPCWSTR productCode, BOOL perMachine,
                                                    DWORD64 version, BOOTSTRAPPER_RELATED_OPERATION operation) {
    return Record(L"HandleRelatedMsiPackage",
                  fmt::Format(L"%ls,%ls,%d,%llu,%d", S(packageId), S(productCode), perMachine,
                              static_cast<unsigned long long>(version), operation));
}
HRESULT SetupManagerDouble::GetRelatedBundleRequestedState(LPCWSTR bundleId, BOOTSTRAPPER_REQUEST_STATE* state) {
    // Unless setRequestState is on, the caller's value stays as it was, which lets a test check
    // that a state the engine proposed survives the call.
    if (state && script.setRequestState) *state = script.requestState;
    return Record(L"GetRelatedBundleRequestedState", S(bundleId));
}
HRESULT SetupManagerDouble::GetComponentRequestedState(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state) {
    if (state && script.setRequestState) *state = script.requestState;
    return Record(L"GetComponentRequestedState", S(packageId));
}
// Only the number of files is recorded; the names are ignored, so the array is never read and may
// be null.
HRESULT SetupManagerDouble::HandleFilesInUse(LPCWSTR packageId, DWORD fileCount, LPCWSTR*, bool* retry) {
    if (retry) *retry = script.retry;
    return Record(L"HandleFilesInUse", fmt::Format(L"%ls,%lu", S(packageId), fileCount));
}
HRESULT SetupManagerDouble::SetProgress(int percent) { return Record(L"SetProgress", fmt::Format(L"%d", percent)); }
HRESULT SetupManagerDouble::ResolveSource(LPCWSTR id, LPCWSTR localSource, LPCWSTR downloadSource, bool* download) {
    if (download) *download = script.download;
    return Record(L"ResolveSource", fmt::Format(L"%ls,%ls,%ls", S(id), S(localSource), S(downloadSource)));
}
HRESULT SetupManagerDouble::UpdateBurnVariables() { return Record(L"UpdateBurnVariables"); }
HRESULT SetupManagerDouble::SetComponentInstalled(LPCWSTR packageId, BOOTSTRAPPER_PACKAGE_STATE state) {
    return Record(L"SetComponentInstalled", fmt::Format(L"%ls,%d", S(packageId), state));
}
HRESULT SetupManagerDouble::HandleComponentReboot(LPCWSTR packageId, BOOTSTRAPPER_APPLY_RESTART restart) {
    return Record(L"HandleComponentReboot", fmt::Format(L"%ls,%d", S(packageId), restart));
}
HRESULT SetupManagerDouble::HandleRelatedBundleReboot(LPCWSTR bundleId, BOOTSTRAPPER_APPLY_RESTART restart) {
    return Record(L"HandleRelatedBundleReboot", fmt::Format(L"%ls,%d", S(bundleId), restart));
}
HRESULT SetupManagerDouble::SetComponentAcquire(LPCWSTR id, BOOTSTRAPPER_CACHE_OPERATION operation, LPCWSTR source) {
    return Record(L"SetComponentAcquire", fmt::Format(L"%ls,%d,%ls", S(id), operation, S(source)));
}
HRESULT SetupManagerDouble::HandleSetupLanguages() { return Record(L"HandleSetupLanguages"); }
HRESULT SetupManagerDouble::HandleInstallerUILanguage() { return Record(L"HandleInstallerUILanguage"); }
HRESULT SetupManagerDouble::HandleVerifySetupMessage() { return Record(L"HandleVerifySetupMessage"); }
HRESULT SetupManagerDouble::IsRelatedBundle(LPCWSTR id, bool* result) {
    if (result) *result = script.relatedBundle;
    return Record(L"IsRelatedBundle", S(id));
}
HRESULT SetupManagerDouble::CreateAcquireError(LPCWSTR id, HRESULT hr) {
    // Errors are recorded as upper-case hex without padding: E_FAIL gives "0x80004005", S_OK gives
    // "0x0". Texts passed to Called must be written the same way.
    return Record(L"CreateAcquireError", fmt::Format(L"%ls,0x%lX", S(id), hr));
}
HRESULT SetupManagerDouble::CreateVerifyError(LPCWSTR id, HRESULT hr) {
    return Record(L"CreateVerifyError", fmt::Format(L"%ls,0x%lX", S(id), hr));
}
HRESULT SetupManagerDouble::CreateExecuteError(LPCWSTR id, HRESULT hr) {
    return Record(L"CreateExecuteError", fmt::Format(L"%ls,0x%lX", S(id), hr));
}
HRESULT SetupManagerDouble::CreateUnexpectedError(HRESULT hr) {
    return Record(L"CreateUnexpectedError", fmt::Format(L"0x%lX", hr));
}
HRESULT SetupManagerDouble::SetUIState(int state, bool clearCurrentComponent) {
    return Record(L"SetUIState", fmt::Format(L"%d,%d", state, clearCurrentComponent ? 1 : 0));
}
HRESULT SetupManagerDouble::SetCurrentComponent(LPCWSTR packageId) {
    return Record(L"SetCurrentComponent", S(packageId));
}
// The flags are set before the call is recorded, so whoever waits for HandleError finds them set.
// They are set for any hr, even S_OK.
HRESULT SetupManagerDouble::HandleError(HRESULT hr, LPCWSTR text) {
    if (script.handleErrorMarksShown) {
        failed = true;
        errorShown = true;
    }
    // A null text leaves out the second argument altogether, giving "HandleError(0x80004005)"
    // rather than a "(null)" after the comma.
    return Record(L"HandleError", text ? fmt::Format(L"0x%lX,%ls", hr, text) : fmt::Format(L"0x%lX", hr));
}
// Answer takes the value by copy before it records the call, so a change made by a thread that was
// waiting for this call affects only later answers.
BOOTSTRAPPER_ACTION SetupManagerDouble::GetBurnAction() { return Answer(L"GetBurnAction", script.burnAction); }
bool SetupManagerDouble::IsImmediateRebootPending() {
    return Answer(L"IsImmediateRebootPending", script.immediateReboot);
}
bool SetupManagerDouble::IsCancelled() { return Answer(L"IsCancelled", script.cancelled); }
void SetupManagerDouble::SetExecuteStarted(bool value) { Store(L"SetExecuteStarted", executeStarted, value); }
bool SetupManagerDouble::IsExecuteStarted() { return Answer(L"IsExecuteStarted", executeStarted); }
void SetupManagerDouble::SetFailed(bool value) { Store(L"SetFailed", failed, value); }
bool SetupManagerDouble::IsFailed() { return Answer(L"IsFailed", failed); }
// No setter slot exists for this flag: it becomes true through HandleError or when a test writes
// the field itself.
bool SetupManagerDouble::IsErrorShown() { return Answer(L"IsErrorShown", errorShown); }
void SetupManagerDouble::SetRollback(bool value) { Store(L"SetRollback", rollback, value); }
bool SetupManagerDouble::IsRollback() { return Answer(L"IsRollback", rollback); }
bool SetupManagerDouble::IsPrereq() { return Answer(L"IsPrereq", script.prereq); }
bool SetupManagerDouble::ShouldIgnoreLocalNotFound(LPCWSTR id, HRESULT hr) {
    // Calls Record itself because Answer has no way to pass arguments on.
    Record(L"ShouldIgnoreLocalNotFound", fmt::Format(L"%ls,0x%lX", S(id), hr));
    return script.ignoreLocalNotFound;
}
// Answers from the script alone; the bundleInstalled values passed to HandleConfiguration and
// StartSetup are recorded but not remembered.
bool SetupManagerDouble::WasBundleInstalled() { return Answer(L"WasBundleInstalled", script.bundleInstalled); }
void SetupManagerDouble::SetApplyCompleted(bool value) { Store(L"SetApplyCompleted", applyCompleted, value); }
bool SetupManagerDouble::IsApplyCompleted() { return Answer(L"IsApplyCompleted", applyCompleted); }
void SetupManagerDouble::Reserved44() { Record(L"Reserved44"); }
HWND SetupManagerDouble::GetWindowHandle() { return Answer(L"GetWindowHandle", script.window); }
// The pointers are neither used nor kept, so they may be null and need not outlive the call. Only
// the mode is recorded, as 1 or 0.
HRESULT SetupManagerDouble::Initialize(IBootstrapperEngine*, const BOOTSTRAPPER_COMMAND*, IStandardUI*, IAppInfo*,
                                       IStandardLogging*, bool prerequisiteMode) {
    return Record(L"Initialize", Flag(prerequisiteMode));
}
void SetupManagerDouble::Uninitialize() { Record(L"Uninitialize"); }
bool SetupManagerDouble::ShouldLaunchExeOnInstall() { return Answer(L"ShouldLaunchExeOnInstall", false); }
HRESULT SetupManagerDouble::GetLaunchExeOnInstallInfo(std::wstring* exePath, std::wstring* runOnceName) {
    // Both strings are emptied so that a caller reusing them sees no launch information left from
    // before.
    if (exePath) exePath->clear();
    if (runOnceName) runOnceName->clear();
    return Record(L"GetLaunchExeOnInstallInfo");
}
HRESULT SetupManagerDouble::LaunchExeOnInstall(bool runOnce) { return Record(L"LaunchExeOnInstall", Flag(runOnce)); }
HRESULT SetupManagerDouble::InitializeComponents() { return Record(L"InitializeComponents"); }
HRESULT SetupManagerDouble::UpdateRequestedComponents(const ComponentIdSet& ids) {
    // Records how many ids came, not which: a set of three gives "UpdateRequestedComponents(3)".
    // The language list and set slots below that record a count do the same.
    return Record(L"UpdateRequestedComponents", fmt::Format(L"%zu", ids.size()));
}
bool SetupManagerDouble::AreSetupLanguagesSupported() { return Answer(L"AreSetupLanguagesSupported", false); }
// The output is left untouched, so even with S_OK the caller keeps what it passed in. The other
// language getters below behave the same way.
HRESULT SetupManagerDouble::GetSupportedSetupLanguages(std::wstring*) { return Record(L"GetSupportedSetupLanguages"); }
HRESULT SetupManagerDouble::SaveSetupLanguages(const LanguageList& languages) {
    return Record(L"SaveSetupLanguages", fmt::Format(L"%zu", languages.size()));
}
HRESULT SetupManagerDouble::GetSavedSetupLanguages(LanguageList*) { return Record(L"GetSavedSetupLanguages"); }
HRESULT SetupManagerDouble::IsProductInstalled(bool* installed) {
    if (installed) *installed = false;
    return Record(L"IsProductInstalled");
}
HRESULT SetupManagerDouble::OnUpdatedSetupLanguages(const LanguageSet& languages) {
    return Record(L"OnUpdatedSetupLanguages", fmt::Format(L"%zu", languages.size()));
}
HRESULT SetupManagerDouble::IsExclusiveSetupLanguageMatch(LPCWSTR componentId, const LanguageSet&, bool* match) {
    // Fixed to a match whatever languages are given, so no component is ruled out by language.
    if (match) *match = true;
    return Record(L"IsExclusiveSetupLanguageMatch", S(componentId));
}
HRESULT SetupManagerDouble::GetDefinedSetupLanguages(LanguageList*) { return Record(L"GetDefinedSetupLanguages"); }
// The output is not written either; a caller has to give its variable a value before the call.
bool SetupManagerDouble::IsSetupLanguageSelectionEnabled(bool*) {
    return Answer(L"IsSetupLanguageSelectionEnabled", false);
}
HRESULT SetupManagerDouble::EnsureEnglishSetupLanguage(LanguageList*) { return Record(L"EnsureEnglishSetupLanguage"); }
// Neither the list nor the set is recorded, so a test can tell that the check was asked for but
// not with which languages.
HRESULT SetupManagerDouble::VerifySelectedSetupLanguages(const LanguageList&, const LanguageSet&) {
    return Record(L"VerifySelectedSetupLanguages");
}
HRESULT SetupManagerDouble::VerifySavedSetupLanguages(const LanguageList&, const LanguageSet&) {
    return Record(L"VerifySavedSetupLanguages");
}
HRESULT SetupManagerDouble::VerifyInstallerUILanguage(const std::wstring& language, const LanguageSet&) {
    return Record(L"VerifyInstallerUILanguage", language);
}
HRESULT SetupManagerDouble::SaveInstallerUILanguage(const std::wstring& language) {
    return Record(L"SaveInstallerUILanguage", language);
}
HRESULT SetupManagerDouble::GetSavedInstallerUILanguage(std::wstring*) {
    return Record(L"GetSavedInstallerUILanguage");
}
bool SetupManagerDouble::ShouldDisplayPrimaryLanguageInfo() {
    return Answer(L"ShouldDisplayPrimaryLanguageInfo", false);
}
bool SetupManagerDouble::IsNARV2018SelectionOffered() { return Answer(L"IsNARV2018SelectionOffered", false); }
bool SetupManagerDouble::IsNARV2018SelectedByDefault() { return Answer(L"IsNARV2018SelectedByDefault", false); }
// The selection goes only into the record; IsNARV2018SelectedByDefault goes on answering false
// afterwards. The 2019 slots below work the same way.
void SetupManagerDouble::StoreNARV2018Selection(bool selected) { Record(L"StoreNARV2018Selection", Flag(selected)); }
bool SetupManagerDouble::IsNARV2019SelectionOffered() { return Answer(L"IsNARV2019SelectionOffered", false); }
bool SetupManagerDouble::IsNARV2019SelectedByDefault() { return Answer(L"IsNARV2019SelectedByDefault", false); }
void SetupManagerDouble::StoreNARV2019Selection(bool selected) { Record(L"StoreNARV2019Selection", Flag(selected)); }
HRESULT SetupManagerDouble::GetVerifySetupMessage(std::wstring* message) {
    // Success therefore comes with an empty message, not with the caller's earlier text.
    if (message) message->clear();
    return Record(L"GetVerifySetupMessage");
}
