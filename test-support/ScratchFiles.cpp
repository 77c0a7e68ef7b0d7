#include "ScratchFiles.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace test_support {

namespace {

constexpr DWORD kLongestPath = 32768;  // the longest path Windows has, terminator included

// The running program's path, however long.
fs::path ProgramPath() {
    std::wstring path(kLongestPath, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), kLongestPath);
    path.resize(length < kLongestPath ? length : 0);
    return path;
}

}  // namespace

std::wstring ProgramFolder() { return ProgramPath().parent_path().wstring(); }

std::wstring DataFolder() {
    fs::path data = ProgramPath();
    data.replace_extension();
    return data.wstring() + L"-data";
}

std::wstring DataFilePath(const std::wstring& name) { return DataFolder() + L"\\" + name; }

void RemoveTree(const std::wstring& path) {
    if (path.empty()) return;
    std::error_code ignored;
    // Read-only files would stop the removal half-way.
    for (auto it = fs::recursive_directory_iterator(path, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(path, ignored);
}

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    std::error_code ignored;
    const fs::path folder = fs::temp_directory_path(ignored) /
                            (L"test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
    RemoveTree(folder.wstring());  // a run that ended half-way may have left one of the same name
    fs::create_directories(folder, ignored);
    path_ = folder.wstring();
    if (!path_.empty() && (path_.back() == L'\\' || path_.back() == L'/')) path_.pop_back();
}

std::wstring ScratchFolder::LongFolder() const {
    std::wstring folder = path_;
    while (folder.size() <= MAX_PATH) folder += L"\\a-rather-long-folder-name-0123456789";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream file(fs::path(path), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace test_support
