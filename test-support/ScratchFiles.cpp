#include "ScratchFiles.h"

#include <windows.h>

#include "common/Raii.h"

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

// The full path in its extended form ("\\?\C:\..."), which no MAX_PATH limit applies to: folders deeper than that
// are removed as well.
std::wstring Extended(const std::wstring& path) {
    if (path.starts_with(L"\\\\?\\")) return path;
    std::wstring full(kLongestPath, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), kLongestPath, full.data(), nullptr);
    if (length == 0 || length >= kLongestPath) return path;
    full.resize(length);
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

void RemoveExtended(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // Read-only files would stop the removal half-way.
    if (attributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(path.c_str());
        return;
    }
    // A link is removed itself, never followed into what it points at.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW data = {};
        raii::UniqueFind find{::FindFirstFileW((path + L"\\*").c_str(), &data)};
        for (bool more = static_cast<bool>(find); more; more = ::FindNextFileW(find.get(), &data)) {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") RemoveExtended(path + L"\\" + name);
        }
    }
    ::RemoveDirectoryW(path.c_str());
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
    RemoveExtended(Extended(path));
}

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    std::error_code ignored;
    std::wstring base = (fs::temp_directory_path(ignored) /
                         (L"test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter)))
                            .wstring();
    if (!base.empty() && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
    // Process ids come back: a folder of that name may be left by an earlier program whose run ended half-way.
    // The folder is made, never found, so a test never starts with another run's files.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring folder = attempt == 0 ? base : base + L"-" + std::to_wstring(attempt);
        RemoveTree(folder);
        if (::CreateDirectoryW(folder.c_str(), nullptr)) {
            path_ = folder;
            return;
        }
    }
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
