// Double of "mbahost.dll", the bundle's managed host that Gantrel loads from its own folder and hands the bundle
// engine's call on to. The library is unloaded at every Destroy, so it keeps nothing of its own between loads:
// its behaviour comes from the process environment, read at each call, and its record goes there too.
//
//   MBAHOST_DOUBLE_RESULT          the HRESULT BootstrapperApplicationCreate returns, in hex (default 0, S_OK); a
//                                  failure leaves a pointer behind in the out-parameter, as a careless host might
//   MBAHOST_DOUBLE_HAND_OVER       "1": play the follower first, as the user interface that follows does
//                                  (HandOverSplashScreen)
//   MBAHOST_DOUBLE_USER_INTERFACE  the address (hex) of an IStandardUI in this process: play the managed host for
//                                  that managed user interface over the real Corvane.dll from this library's folder
//                                  (CreateLoggingImpl, then CreateSetupAppImpl, whose application goes back to the
//                                  caller); the result is Corvane's
//   MBAHOST_DOUBLE_RUNTIME         "missing": the managed runtime is missing, so the host hands the call to the
//                                  native prerequisite user interface, Primwick.dll from this library's folder
//                                  (MbaPrereqBootstrapperApplicationCreate; Destroy calls its Destroy and lets
//                                  the library go); the result is Primwick's. Comes before the user interface.
//   MBAHOST_DOUBLE_DESTROY_LOOKUP  a text key: Destroy looks it up through Verbisk.dll, found by name as the
//                                  user interface that follows finds the one the host loaded, and records
//                                  "looked up <key>" once it has its answer
//   MBAHOST_DOUBLE_LOG             every call appends one line: "create engine=<p> command=<p> application=<p>"
//                                  (the three arguments as received) or "destroy"
#include <windows.h>

#include <cwchar>
#include <string>

#include "CorvaneHost.h"
#include "IStandardUI.h"
#include "IVerbisk.h"
#include "ProcessEnvironment.h"
#include "SplashHandOver.h"
#include "bundle/BootstrapperApplication.h"
#include "process/ModulePath.h"
#include "common/Format.h"
#include "common/Raii.h"

namespace {

constexpr wchar_t kResultVariable[] = L"MBAHOST_DOUBLE_RESULT";
constexpr wchar_t kHandOverVariable[] = L"MBAHOST_DOUBLE_HAND_OVER";
constexpr wchar_t kUserInterfaceVariable[] = L"MBAHOST_DOUBLE_USER_INTERFACE";
constexpr wchar_t kRuntimeVariable[] = L"MBAHOST_DOUBLE_RUNTIME";
constexpr wchar_t kDestroyLookupVariable[] = L"MBAHOST_DOUBLE_DESTROY_LOOKUP";
constexpr wchar_t kLogVariable[] = L"MBAHOST_DOUBLE_LOG";
// What a host whose runtime would not start hands on as its own initialization result.
constexpr HRESULT kRuntimeMissing = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

using PrerequisiteCreate = HRESULT(WINAPI*)(HRESULT, IBootstrapperEngine*, const BOOTSTRAPPER_COMMAND*,
                                            IBootstrapperApplication**);
using PrerequisiteDestroy = void(WINAPI*)();

// The prerequisite user interface while this load of the host has it.
raii::Library g_prerequisiteUI;

void Record(const std::wstring& line) {
    const std::wstring log = EnvironmentValue(kLogVariable) + line + L"\n";
    ::SetEnvironmentVariableW(kLogVariable, log.c_str());
}

// What this managed host does with a Create call. Each role is one function, chosen from the environment.
struct Role {
    HRESULT result = S_OK;
    bool handOver = false;
    bool runtimeMissing = false;
    IStandardUI* userInterface = nullptr;

    static Role FromEnvironment() {
        Role role;
        const std::wstring result = EnvironmentValue(kResultVariable);
        if (!result.empty()) role.result = static_cast<HRESULT>(std::wcstoul(result.c_str(), nullptr, 16));
        role.handOver = EnvironmentValue(kHandOverVariable) == L"1";
        role.runtimeMissing = EnvironmentValue(kRuntimeVariable) == L"missing";
        const std::wstring ui = EnvironmentValue(kUserInterfaceVariable);
        if (!ui.empty()) role.userInterface = reinterpret_cast<IStandardUI*>(std::wcstoull(ui.c_str(), nullptr, 16));
        return role;
    }
};

// The managed host's real work: the managed user interface creates the setup engine's logging and application
// over Corvane.dll and hands the application to the bundle engine.
HRESULT RunManagedUserInterface(IStandardUI* ui, IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                                IBootstrapperApplication** application) {
    if (!application) return E_INVALIDARG;
    CorvaneHost corvane;  // Corvane stays loaded: its application outlives this call
    std::wstring error;
    HRESULT hr = corvane.Load(GetOwnModuleFolder() + L"\\Corvane.dll", &error);
    if (FAILED(hr)) return hr;
    hr = corvane.createLogging(engine, corvane.logging.put());
    if (FAILED(hr)) return hr;
    return corvane.createSetupApp(engine, command, corvane.logging.get(), ui, application);
}

template <typename Function>
Function ExportOf(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// The managed runtime is missing: the native prerequisite user interface takes the bundle engine's call.
HRESULT RunPrerequisiteUserInterface(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                                     IBootstrapperApplication** application) {
    if (!g_prerequisiteUI) {
        g_prerequisiteUI.reset(::LoadLibraryW((GetOwnModuleFolder() + L"\\Primwick.dll").c_str()));
        if (!g_prerequisiteUI) return HRESULT_FROM_WIN32(::GetLastError());
    }
    const auto create = ExportOf<PrerequisiteCreate>(g_prerequisiteUI.get(), "MbaPrereqBootstrapperApplicationCreate");
    if (!create) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    return create(kRuntimeMissing, engine, command, application);
}

// The text lookup a user interface makes as it goes, through the text library already in the process.
void LookUpText(const std::wstring& key) {
    const HMODULE verbisk = ::GetModuleHandleW(L"Verbisk.dll");
    const auto get = verbisk ? ExportOf<GetVerbiskInterfaceFunction>(verbisk, kGetVerbiskInterfaceExport) : nullptr;
    if (IVerbisk* texts = get ? get() : nullptr) texts->GetText(nullptr, key.c_str(), L"");
    Record(L"looked up " + key);
}

}  // namespace

extern "C" HRESULT WINAPI BootstrapperApplicationCreate(IBootstrapperEngine* engine,
                                                        const BOOTSTRAPPER_COMMAND* command,
                                                        IBootstrapperApplication** application) {
    Record(fmt::Format(L"create engine=%p command=%p application=%p", static_cast<void*>(engine),
                       static_cast<const void*>(command), static_cast<void*>(application)));
    const Role role = Role::FromEnvironment();
    if (role.runtimeMissing) return RunPrerequisiteUserInterface(engine, command, application);
    if (role.handOver) HandOverSplashScreen();
    if (role.userInterface) return RunManagedUserInterface(role.userInterface, engine, command, application);
    if (FAILED(role.result) && application)
        *application = reinterpret_cast<IBootstrapperApplication*>(static_cast<ULONG_PTR>(0x5A5A5A50));
    return role.result;
}

extern "C" void WINAPI BootstrapperApplicationDestroy() {
    Record(L"destroy");
    if (const std::wstring key = EnvironmentValue(kDestroyLookupVariable); !key.empty()) LookUpText(key);
    if (!g_prerequisiteUI) return;
    if (const auto destroy =
            ExportOf<PrerequisiteDestroy>(g_prerequisiteUI.get(), "MbaPrereqBootstrapperApplicationDestroy"))
        destroy();
    g_prerequisiteUI.reset();
}
