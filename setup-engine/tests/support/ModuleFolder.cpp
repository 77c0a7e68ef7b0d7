/*
 * Maps a private copy of the engine's DLL for each object.
 */
#include "ModuleFolder.h"

#include "ScratchFiles.h"

namespace setup_test {

ModuleFolder::ModuleFolder(const std::wstring& folder) : folder_(folder) {
    static int counter = 0;
    // The counter gives each copy a new name, Engine1.dll then Engine2.dll, so none overwrites a
    // DLL still mapped from the same folder.
    const std::wstring dll = folder_ + L"\\Engine" + std::to_wstring(++counter) + L".dll";
    if (::CopyFileW((test_support::ProgramFolder() + L"\\Corvane.dll").c_str(), dll.c_str(), FALSE))
        module_.reset(::LoadLibraryExW(dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
}

void ModuleFolder::WriteData(const std::string& xml) const { test_support::WriteAnsi(DataPath(), xml); }

}  // namespace setup_test
