#include "process/AppInfo.h"

#include <shlwapi.h>

#include "ModuleHandle.h"

HRESULT AppInfo::Initialize() {
    module_ = GetModuleHandleValue();

    // Paths longer than MAX_PATH are cut there; the truncated result is not terminated on every system.
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(module_, path, MAX_PATH);
    path[MAX_PATH - 1] = L'\0';
    ::PathRemoveFileSpecW(path);

    wchar_t longPath[MAX_PATH] = {};
    const DWORD length = ::GetLongPathNameW(path, longPath, MAX_PATH);
    moduleFolder_ = (length > 0 && length < MAX_PATH) ? std::wstring(longPath, length) : std::wstring();
    return moduleFolder_.empty() ? E_UNEXPECTED : S_OK;
}

HRESULT STDMETHODCALLTYPE AppInfo::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAppInfo)) {
        *object = static_cast<IAppInfo*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE AppInfo::AddRef() { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }

ULONG STDMETHODCALLTYPE AppInfo::Release() {
    const LONG refs = ::InterlockedDecrement(&refs_);
    if (refs == 0) delete this;
    return static_cast<ULONG>(refs);
}

HMODULE AppInfo::GetModule() { return module_; }

void AppInfo::GetModuleFolder(std::wstring* folder) {
    if (folder) *folder = moduleFolder_;
}
