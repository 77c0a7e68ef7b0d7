/*
 * Gives tests their file system surroundings: paths beside the running program, fresh scratch
 * folders, tree removal, and whole-file reading and writing. A scratch folder is made by clearing
 * a candidate name and then creating it, so it relies on the removal code, which works on
 * extended-length paths. The UTF-8 functions convert text and leave the file access to the byte
 * functions.
 */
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
    // A truncated result reports the full buffer size and a failure reports 0; both end as an
    // empty path.
    path.resize(length < kLongestPath ? length : 0);
    return path;
}

// The path in the form that reaches past MAX_PATH: tests make folders deeper than that, and the C runtime's
// removal stops at them, which left whole scratch trees behind.
std::wstring LongForm(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    std::wstring full(kLongestPath, L'\0');
    // The extended prefix turns off the handling of relative parts and forward slashes, so the
    // path must be made absolute first.
    const DWORD length = ::GetFullPathNameW(path.c_str(), kLongestPath, full.data(), nullptr);
    if (length == 0 || length >= kLongestPath) return path;
    full.resize(length);
    // A network path needs its own prefix: "\\server\share\a" becomes "\\?\UNC\server\share\a".
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Removes children before their folder and reports no failure; a caller that must know checks
// afterwards, as ScratchFolder does by creating the folder.
void RemoveLongTree(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // Read-only entries would stop the removal half-way.
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::DeleteFileW(path.c_str());
        return;
    }
    // A junction or directory link is removed itself, without descending, so the contents of its
    // target stay.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry{};
        // Scoped to this block so that the search handle is closed before the folder is removed;
        // an open one would keep the folder in place.
        raii::UniqueFind find(::FindFirstFileW((path + L"\\*").c_str(), &entry));
        if (find) {
            do {
                const std::wstring name = entry.cFileName;
                if (name != L"." && name != L"..") RemoveLongTree(path + L"\\" + name);
            } while (::FindNextFileW(find.get(), &entry));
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

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveTree(const std::wstring& path) {
    // An empty path must not reach the removal, which works on whatever the path resolves to.
    if (path.empty()) return;
    RemoveLongTree(LongForm(path));
}

ScratchFolder::ScratchFolder() {
    // Shared by all instances and atomic, so folders made at once on several threads get different
    // names.
    static std::atomic<int> counter{0};
    std::error_code ignored;
    const fs::path temp = fs::temp_directory_path(ignored);
    // Process ids come back, so a run that ended half-way may have left a folder of the same name: one that
    // cannot be removed whole is left alone and the next name taken, so the folder is always fresh and empty.
    for (int attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
        std::wstring folder =
            (temp / (L"test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter)))
                .wstring();
        if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
        RemoveTree(folder);
        // CreateDirectoryW fails when the folder still exists, so success proves that it is new.
        // After 1000 failures path_ stays empty.
        if (::CreateDirectoryW(folder.c_str(), nullptr)) path_ = folder;
    }
}

// Each round adds 37 characters until the path is longer than MAX_PATH (260): a folder of 40
// characters gets six levels and reaches 262. Each single name stays well below the limit for one
// component.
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

void WriteUtf8(const std::wstring& path, const std::wstring& text) {
    // The first call only measures. The length is passed explicitly, so no terminator is written;
    // an empty text gives an empty file.
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
    WriteBytes(path, utf8);
}

bool ReadBytes(const std::wstring& path, std::string* bytes) {
    bytes->clear();
    // Sharing for writing lets a test read a file, such as a log, that another handle still has
    // open for writing.
    raii::UniqueFileHandle file{::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) return false;
    char buffer[65536];
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) bytes->append(buffer, read);
    return true;
}

// A file that cannot be opened gives an empty string, just like an empty file; use the other
// overload to tell them apart.
std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    ReadBytes(path, &bytes);
    return bytes;
}

bool ReadUtf8(const std::wstring& path, std::wstring* text) {
    text->clear();
    std::string bytes;
    if (!ReadBytes(path, &bytes)) return false;
    // Drops a UTF-8 byte order mark, three bytes, so it does not show up as a first character.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    // MultiByteToWideChar treats a length of 0 as an error, while an empty file is a successful
    // read.
    if (bytes.empty()) return true;
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    text->assign(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text->data(), n);
    return true;
}

std::wstring ReadUtf8(const std::wstring& path) {
    std::wstring text;
    ReadUtf8(path, &text);
    return text;
}

}  // namespace test_support
