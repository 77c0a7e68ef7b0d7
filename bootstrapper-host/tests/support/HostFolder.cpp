/*
 * Copies the files a test asks for into a scratch folder, loads Gantrel.dll from there and
 * forwards calls to its create and destroy exports, until Unload drops the reference and waits for
 * the module to go. The free functions steer two doubles: Verbisk.dll through exports looked up by
 * name on each call, the managed host through environment variables. Those variables belong to the
 * process, so they outlast a HostFolder until they are reset or overwritten.
 */
#include "HostFolder.h"

#include "ModuleWait.h"
#include "ProcessEnvironment.h"
#include "common/Format.h"

namespace host_test {

namespace {

// An export that is not found comes back null, so callers test the pointer before calling it.
template <typename Function>
Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

void CopyInto(const std::wstring& source, const std::wstring& target) {
    ::CopyFileW(source.c_str(), target.c_str(), FALSE);
}

}  // namespace

std::wstring DoubleFile(const std::wstring& folder, const std::wstring& file) {
    const std::wstring here = test_support::ProgramFolder();
    // The doubles sit beside the program's folder: from C:\out\tests the last part is cut, which
    // gives C:\out\test-doubles\mbahost\mbahost.dll.
    return here.substr(0, here.find_last_of(L'\\')) + L"\\test-doubles\\" + folder + L"\\" + file;
}

bool IsLoaded(const wchar_t* fileName) { return ::GetModuleHandleW(fileName) != nullptr; }

HostFolder::HostFolder(const Layout& layout) {
    CopyInto(test_support::ProgramFolder() + L"\\Gantrel.dll", scratch_ / L"Gantrel.dll");
    if (layout.managedHost == ManagedHost::Double)
        CopyInto(DoubleFile(L"mbahost", L"mbahost.dll"), scratch_ / L"mbahost.dll");
    // Copied under the usual name, so that a load of mbahost.dll gets this variant; Missing copies
    // neither.
    if (layout.managedHost == ManagedHost::WithoutCreate)
        CopyInto(DoubleFile(L"mbahost", L"MbaHostNoCreate.dll"), scratch_ / L"mbahost.dll");
    if (layout.splashImage) CopyInto(test_support::ProgramFolder() + L"\\splash.jpg", scratch_ / L"splash.jpg");
    if (layout.configuration == Configuration::Valid) {
        for (const wchar_t* file : {L"Settings.ini", L"BootstrapperApplicationData.xml"})
            CopyInto(test_support::ProgramFolder() + L"\\host\\" + file, scratch_ / file);
    }

    // The full path picks the scratch copy, not the one it was copied from.
    module_ = ::LoadLibraryW((scratch_ / L"Gantrel.dll").c_str());
    // Both pointers stay null here, so Create answers E_NOINTERFACE and Destroy does nothing.
    if (!module_) return;
    create_ = Export<PFN_BOOTSTRAPPER_APPLICATION_CREATE>(module_, "BootstrapperApplicationCreate");
    destroy_ = Export<PFN_BOOTSTRAPPER_APPLICATION_DESTROY>(module_, "BootstrapperApplicationDestroy");
}

// Runs before scratch_ is destroyed, since Windows will not delete a DLL file that is still
// mapped.
HostFolder::~HostFolder() { Unload(); }

HRESULT HostFolder::Create(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                           IBootstrapperApplication** application) {
    return create_ ? create_(engine, command, application) : E_NOINTERFACE;
}

void HostFolder::Destroy() {
    if (destroy_) destroy_();
}

bool HostFolder::Unload(DWORD timeoutMs) {
    // A repeated call, such as the destructor's after an explicit Unload, skips the free and only
    // waits; the cleared pointers keep Create and Destroy out of unmapped code.
    if (module_) {
        ::FreeLibrary(module_);
        module_ = nullptr;
        create_ = nullptr;
        destroy_ = nullptr;
    }
    // A splash thread still running keeps the library until it ends.
    return test_support::WaitUntilUnloaded(L"Gantrel.dll", timeoutMs);
}

void LoadVerbiskDouble() {
    static const HMODULE verbisk = ::LoadLibraryW(DoubleFile(L"verbisk", L"Verbisk.dll").c_str());
    (void)verbisk;  // never freed: Gantrel finds it by name, as the followers do
}

std::wstring VerbiskLog() {
    LoadVerbiskDouble();
    using LogFunction = const wchar_t* (*)();
    const auto log = Export<LogFunction>(::GetModuleHandleW(L"Verbisk.dll"), "VerbiskDoubleLog");
    return log ? log() : L"(no log)";
}

void SetVerbiskText(const wchar_t* key, const wchar_t* text) {
    LoadVerbiskDouble();
    using SetTextFunction = void (*)(const wchar_t*, const wchar_t*);
    if (const auto set = Export<SetTextFunction>(::GetModuleHandleW(L"Verbisk.dll"), "VerbiskDoubleSetText"))
        set(key, text);
}

void SetVerbiskLookupHook(void (*onLookup)(const wchar_t* key)) {
    LoadVerbiskDouble();
    using HookFunction = void (*)(void (*)(const wchar_t*));
    if (const auto set = Export<HookFunction>(::GetModuleHandleW(L"Verbisk.dll"), "VerbiskDoubleOnLookup"))
        set(onLookup);
}

void ResetManagedHostDouble() {
    ::SetEnvironmentVariableW(L"MBAHOST_DOUBLE_RESULT", nullptr);
    ::SetEnvironmentVariableW(L"MBAHOST_DOUBLE_HAND_OVER", nullptr);
    ::SetEnvironmentVariableW(L"MBAHOST_DOUBLE_DESTROY_LOOKUP", nullptr);
    ::SetEnvironmentVariableW(L"MBAHOST_DOUBLE_LOG", nullptr);
}

// Written as bare hex digits: E_FAIL becomes 80004005 and S_OK becomes 0.
void SetManagedHostResult(HRESULT hr) {
    ::SetEnvironmentVariableW(L"MBAHOST_DOUBLE_RESULT", fmt::Format(L"%lX", static_cast<unsigned long>(hr)).c_str());
}

void SetManagedHostHandOver(bool handOver) {
    ::SetEnvironmentVariableW(L"MBAHOST_DOUBLE_HAND_OVER", handOver ? L"1" : nullptr);
}

void SetManagedHostDestroyLookup(const wchar_t* key) {
    ::SetEnvironmentVariableW(L"MBAHOST_DOUBLE_DESTROY_LOOKUP", key);
}

std::wstring ManagedHostLog() { return EnvironmentValue(L"MBAHOST_DOUBLE_LOG"); }

}  // namespace host_test
