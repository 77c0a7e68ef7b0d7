/*
 * Finds the test program's folders from its own path, makes scratch folders with names of their
 * own and removes them recursively, and writes files as raw bytes, with the UTF-16 writer building
 * on the byte writer.
 */
#include "ScratchFiles.h"

#include <cwchar>
#include "common/Raii.h"
#include "process/ModulePath.h"

namespace test_support {

std::wstring ExeFolder() {
    const std::wstring path = GetModuleFilePath(nullptr);
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring DataFolder() {
    const std::wstring path = GetModuleFilePath(nullptr);
    return path.substr(0, path.find_last_of(L'.')) + L"-data";
}

std::wstring Fixture(const std::wstring& name) { return DataFolder() + L"\\" + name; }

ScratchFolder::ScratchFolder() {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    wchar_t name[64];
    static int counter = 0;
    // The process id keeps programs running at the same time apart, and the counter keeps folders
    // of one process apart.
    swprintf(name, 64, L"setuptest-%lu-%d", ::GetCurrentProcessId(), ++counter);
    // GetTempPathW ends its result with a backslash, so none is added here.
    path_ = std::wstring(temp) + name;
    ::CreateDirectoryW(path_.c_str(), nullptr);
}

std::wstring ScratchFolder::LongFolder() const {
    std::wstring folder = path_;
    // Each turn adds 37 characters: a path of 50 passes 260 after six turns, at 272.
    while (folder.size() <= MAX_PATH) {
        folder += L"\\a-rather-long-folder-name-0123456789";
        ::CreateDirectoryW(folder.c_str(), nullptr);
    }
    return folder;
}

void ScratchFolder::RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    raii::UniqueFind find{::FindFirstFileW((folder + L"\\*").c_str(), &data)};
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = folder + L"\\" + name;
            // Read-only files lose that attribute before deletion, because DeleteFileW refuses
            // them.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(child.c_str());
            }
        } while (::FindNextFileW(find.get(), &data));
    }
    // The search handle must be closed first, as an open one keeps the folder from going away.
    find.reset();
    ::RemoveDirectoryW(folder.c_str());
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    raii::UniqueFileHandle file{
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD written = 0;
    if (file) ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

void WriteUtf16(const std::wstring& path, const std::wstring& text) {
    // The byte-order mark comes first, then the text's memory as it is: "A" becomes FF FE 41 00.
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    WriteBytes(path, bytes);
}

}  // namespace test_support
