/*
 * Finds a module's path through the growing buffer of ReadWholePath, and the module of this code
 * through the address of one of its own functions.
 */
#include "process/ModulePath.h"

#include "process/PathBuffer.h"

std::wstring GetModuleFilePath(HMODULE module) {
    return ReadWholePath([module](wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(module, buffer, size); });
}

HMODULE GetOwnModule() noexcept {
    HMODULE module = nullptr;
    // The reference count is left unchanged, so a caller must not free the handle it gets.
    if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              reinterpret_cast<LPCWSTR>(&GetOwnModule), &module))
        return nullptr;
    return module;
}

std::wstring GetOwnModuleFolder() {
    const HMODULE module = GetOwnModule();
    if (!module) return std::wstring();
    std::wstring path = GetModuleFilePath(module);
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return std::wstring();
    path.resize(slash);
    return path;
}
