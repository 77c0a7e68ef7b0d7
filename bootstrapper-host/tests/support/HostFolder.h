#pragma once
// A host laid out for one test: a scratch folder holding a copy of Gantrel.dll and whichever of the managed-host
// double, the sample splash.jpg and the bundle's configuration (tests/data/host) the case wants, with Gantrel loaded from there. Each
// HostFolder is a fresh load of the library, so its one host object starts empty.
//
// The Verbisk.dll double is loaded once per test program from the build tree (LoadVerbiskDouble) and found by
// name by every load of Gantrel, as the real followers find the one the host loaded.
#include <windows.h>

#include <string>

#include "ScratchFiles.h"
#include "bundle/BootstrapperApplication.h"

namespace host_test {

enum class ManagedHost { Double, Missing, WithoutCreate };

enum class Configuration { Valid, Missing };

struct Layout {
    ManagedHost managedHost = ManagedHost::Double;
    bool splashImage = true;
    Configuration configuration = Configuration::Valid;  // Settings.ini and the bundle's data file
};

class HostFolder {
public:
    explicit HostFolder(const Layout& layout = Layout{});
    ~HostFolder();  // Destroy is not called here; the library is freed and its unload awaited
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;

    bool loaded() const { return module_ != nullptr; }
    const std::wstring& path() const { return scratch_.path(); }

    HRESULT Create(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                   IBootstrapperApplication** application);
    void Destroy();
    // Drops the test's reference on Gantrel; true when the library then left the process within timeoutMs.
    bool Unload(DWORD timeoutMs = 10000);

private:
    test_support::ScratchFolder scratch_;
    HMODULE module_ = nullptr;
    PFN_BOOTSTRAPPER_APPLICATION_CREATE create_ = nullptr;
    PFN_BOOTSTRAPPER_APPLICATION_DESTROY destroy_ = nullptr;
};

// A file of the doubles' build folder, e.g. DoubleFile(L"mbahost", L"mbahost.dll").
std::wstring DoubleFile(const std::wstring& folder, const std::wstring& file);

// Whether a module of this file name is loaded in the process.
bool IsLoaded(const wchar_t* fileName);

// The Verbisk.dll double: loaded once, its call record and its texts.
void LoadVerbiskDouble();
std::wstring VerbiskLog();
void SetVerbiskText(const wchar_t* key, const wchar_t* text);
// A function every text lookup calls first, on the looking-up thread (null: none).
void SetVerbiskLookupHook(void (*onLookup)(const wchar_t* key));

// The managed-host double's behaviour and record (process environment, see MbaHostDouble.cpp).
void ResetManagedHostDouble();
void SetManagedHostResult(HRESULT hr);
void SetManagedHostHandOver(bool handOver);
// A text the managed host's Destroy looks up through Verbisk.dll (null: none).
void SetManagedHostDestroyLookup(const wchar_t* key);
std::wstring ManagedHostLog();

}  // namespace host_test
