#include "process/VerbiskLoader.h"

#include <string>

#include <windows.h>

#include "process/ModulePath.h"

namespace {

constexpr wchar_t kLibraryName[] = L"Verbisk.dll";

// One set per library; first used during start-up on one thread.
IVerbisk* g_interface = nullptr;
HMODULE g_module = nullptr;  // never freed: the interface lives in it
bool g_failed = false;       // the library was found nowhere: never look again
std::wstring g_folder;
bool g_restrictedSearch = false;

HMODULE LoadModule(bool subfolder) {
    // Already in the process (the host loaded it first): reuse it, with a reference of our own.
    HMODULE module = nullptr;
    if (::GetModuleHandleExW(0, kLibraryName, &module) && module) return module;

    // Never by a bare name: that would let the search order (current folder, PATH) pick the file.
    std::wstring path = g_folder.empty() ? GetOwnModuleFolder() : g_folder;
    if (path.empty()) return nullptr;
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    if (subfolder) path += L"x86\\";
    path += kLibraryName;
    const DWORD flags = g_restrictedSearch ? (LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR)
                                           : LOAD_WITH_ALTERED_SEARCH_PATH;
    return ::LoadLibraryExW(path.c_str(), nullptr, flags);
}

}  // namespace

void SetVerbiskSearchFolder(const wchar_t* folder, bool restrictedSearch) {
    g_folder = folder ? folder : L"";
    g_restrictedSearch = restrictedSearch;
}

bool LoadVerbiskInterface() noexcept {
    if (g_interface) return true;
    if (g_failed) return false;
    try {
        HMODULE module = LoadModule(false);
        if (!module) module = LoadModule(true);
        if (!module) {
            g_failed = true;
            return false;
        }
        g_module = module;
    } catch (const std::bad_alloc&) {
        // Kept below the barrier: the texts are optional, and every caller goes on with its default text.
        return false;
    }
    const auto get = reinterpret_cast<GetVerbiskInterfaceFunction>(
        reinterpret_cast<void*>(::GetProcAddress(g_module, kGetVerbiskInterfaceExport)));
    if (!get) return false;  // not marked failed: a later call tries again
    g_interface = get();
    return g_interface != nullptr;
}

IVerbisk* GetVerbisk() noexcept { return g_interface; }
