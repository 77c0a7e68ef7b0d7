#include "process/ModulePath.h"

namespace {
constexpr DWORD kLongestPath = 32768;  // the longest path Windows has, terminator included
}

std::wstring GetModuleFilePath(HMODULE module) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD n = ::GetModuleFileNameW(module, path.data(), size);
        if (n == 0) return std::wstring();
        if (n < size) {
            path.resize(n);
            return path;
        }
        // Cut: the count equals the buffer size, whether or not the loader terminated it. Grow and ask again.
        if (size >= kLongestPath) return std::wstring();
        path.assign(size * 2 > kLongestPath ? kLongestPath : size * 2, L'\0');
    }
}

HMODULE GetOwnModule() noexcept {
    HMODULE module = nullptr;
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
