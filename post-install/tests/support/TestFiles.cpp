/*
 * Prepares and inspects what a Tidewell run reads and leaves: folders, INI values, registry
 * entries and its log. The value readers return the text `<absent>` for something missing, so a
 * test can compare it directly, while the registry writers throw, since a test cannot go on
 * without its setup. Deletions ignore errors, which lets a test clear keys that may not exist. For
 * the log, LogMessages first rebuilds whole messages, and the two lookup functions then search
 * that list.
 */
#include "TestFiles.h"

#include "common/Raii.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace tidewell_test {

std::wstring UniqueName(const std::wstring& stem) {
    // The process id keeps test programs that run side by side apart; the atomic counter does the
    // same for calls within one process.
    static std::atomic<int> counter{0};
    return stem + L"-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

std::wstring BuildFolder() {
    const std::wstring tests = ProgramFolder();
    // Each cut drops the last folder: `B\post-install\tests` becomes `B\post-install`, then `B`.
    const std::wstring postInstall = tests.substr(0, tests.find_last_of(L'\\'));
    return postInstall.substr(0, postInstall.find_last_of(L'\\'));
}

void CopyTree(const std::wstring& from, const std::wstring& to) {
    // Creates missing parents too, and accepts a folder that already exists.
    MakeFolders(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void MakeFolders(const std::wstring& path) { fs::create_directories(path); }

std::vector<std::wstring> LogMessages(const std::wstring& path) {
    const std::wstring text = ReadUtf8(path);
    std::vector<std::wstring> messages;
    // A new message starts at a line that begins with a time stamp "YYYY-MM-DDTHH:MM:SS:mmm - ".
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = text.substr(start, end - start);
        // The stamp takes 23 characters and " - " three more, so the message starts at index 26.
        // The size is tested first, which keeps the fixed positions within the line.
        const bool stamped =
            line.size() >= 26 && line[4] == L'-' && line[10] == L'T' && line.compare(23, 3, L" - ") == 0;
        if (stamped)
            messages.push_back(line.substr(26));
        else if (!messages.empty())
            messages.back() += L"\n" + line;
        // Steps over the two characters of the line break. After a last line without one, start
        // passes the end of the text and the loop stops.
        start = end + 2;
    }
    return messages;
}

bool HasMessage(const std::vector<std::wstring>& messages, const std::wstring& text) {
    for (const auto& message : messages) {
        if (message == text) return true;
    }
    return false;
}

bool HasMessageContaining(const std::vector<std::wstring>& messages, const std::wstring& part) {
    for (const auto& message : messages) {
        if (message.find(part) != std::wstring::npos) return true;
    }
    return false;
}

std::wstring IniValue(const std::wstring& file, const std::wstring& section, const std::wstring& key) {
    // A key with an empty value gives an empty text, not `<absent>`. Values longer than 4095
    // characters are cut.
    wchar_t buffer[4096] = {};
    ::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"<absent>", buffer, 4096, file.c_str());
    return buffer;
}

bool KeyExists(const std::wstring& path) {
    raii::RegKey key;
    return ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

std::wstring RegistryString(const std::wstring& path, const std::wstring& name) {
    wchar_t buffer[4096] = {};
    // Leaves out the last character of the zeroed buffer, so the text stays terminated.
    DWORD size = sizeof buffer - sizeof(wchar_t);
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, path.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return L"<absent>";
    return buffer;
}

void SetRegistryString(const std::wstring& path, const std::wstring& name, const std::wstring& value) {
    raii::RegKey key;
    // Creates missing parent keys as well. The byte count of the value includes the terminating
    // null, as REG_SZ expects.
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) !=
            ERROR_SUCCESS ||
        ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the registry");
}

void CreateKey(const std::wstring& path) {
    raii::RegKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) !=
        ERROR_SUCCESS)
        throw std::runtime_error("cannot create a key");
}

void DeleteKeyTree(const std::wstring& path) {
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, path.c_str());
    ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
}

}  // namespace tidewell_test
