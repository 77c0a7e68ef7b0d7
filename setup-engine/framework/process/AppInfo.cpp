#include "process/AppInfo.h"

#include "process/ModuleHandle.h"
#include "process/ModulePath.h"
#include "process/PathBuffer.h"

namespace {

// The long form of a path, however long it is; empty when the system cannot give it.
std::wstring LongPathOf(const std::wstring& path) {
    return ReadWholePath(
        [&path](wchar_t* buffer, DWORD size) { return ::GetLongPathNameW(path.c_str(), buffer, size); });
}

}  // namespace

HRESULT AppInfo::Initialize() {
    module_ = GetModuleHandleValue();

    // The module's path is read whole (a cut path would name another folder), then its file name dropped.
    std::wstring path = GetModuleFilePath(module_);
    const size_t slash = path.find_last_of(L'\\');
    path.resize(slash == std::wstring::npos ? 0 : (slash == 2 && path[1] == L':') ? 3 : slash);

    moduleFolder_ = path.empty() ? std::wstring() : LongPathOf(path);
    return moduleFolder_.empty() ? E_UNEXPECTED : S_OK;
}

HMODULE AppInfo::GetModule() { return module_; }

void AppInfo::GetModuleFolder(std::wstring* folder) {
    if (folder) *folder = moduleFolder_;
}
