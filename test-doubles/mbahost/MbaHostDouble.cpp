// Double of "mbahost.dll", the bundle's managed host that Gantrel loads from its own folder and hands the bundle
// engine's call on to. The library is unloaded at every Destroy, so it keeps nothing of its own between loads:
// its behaviour comes from the process environment, read at each call, and its record goes there too.
//
//   MBAHOST_DOUBLE_RESULT     the HRESULT BootstrapperApplicationCreate returns, in hex (default 0, S_OK)
//   MBAHOST_DOUBLE_HAND_OVER  "1": play the follower first, as the user interface that follows does
//                             (HandOverSplashScreen)
//   MBAHOST_DOUBLE_LOG        every call appends one line: "create engine=<p> command=<p> application=<p>"
//                             (the three arguments as received) or "destroy"
#include <windows.h>

#include <cwchar>
#include <string>

#include "SplashHandOver.h"
#include "bundle/BootstrapperApplication.h"
#include "common/Format.h"

namespace {

constexpr wchar_t kResultVariable[] = L"MBAHOST_DOUBLE_RESULT";
constexpr wchar_t kHandOverVariable[] = L"MBAHOST_DOUBLE_HAND_OVER";
constexpr wchar_t kLogVariable[] = L"MBAHOST_DOUBLE_LOG";

std::wstring Environment(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

void Record(const std::wstring& line) {
    const std::wstring log = Environment(kLogVariable) + line + L"\n";
    ::SetEnvironmentVariableW(kLogVariable, log.c_str());
}

// What this managed host does with a Create call. Each role is one function, chosen from the environment.
struct Role {
    HRESULT result = S_OK;
    bool handOver = false;

    static Role FromEnvironment() {
        Role role;
        const std::wstring result = Environment(kResultVariable);
        if (!result.empty()) role.result = static_cast<HRESULT>(std::wcstoul(result.c_str(), nullptr, 16));
        role.handOver = Environment(kHandOverVariable) == L"1";
        return role;
    }
};

}  // namespace

extern "C" HRESULT WINAPI BootstrapperApplicationCreate(IBootstrapperEngine* engine,
                                                        const BOOTSTRAPPER_COMMAND* command,
                                                        IBootstrapperApplication** application) {
    Record(fmt::Format(L"create engine=%p command=%p application=%p", static_cast<void*>(engine),
                       static_cast<const void*>(command), static_cast<void*>(application)));
    const Role role = Role::FromEnvironment();
    if (role.handOver) HandOverSplashScreen();
    return role.result;
}

extern "C" void WINAPI BootstrapperApplicationDestroy() { Record(L"destroy"); }
