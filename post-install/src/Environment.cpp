/*
 * Keeps a table of named values and replaces ${name} references in a text with them. Initialize
 * stores the caller's values first and the system folders after them, all through SetVariable,
 * which lower-cases the names that key the map. GetVariable and Expand only read that map, so a
 * variable must be set before a text that refers to it is expanded. The Windows and system folders
 * come from helpers that try several sources in turn and end in a fixed path.
 */
#include "Environment.h"

#include "common/NoCase.h"
#include "Utility.h"

#include <cstdlib>
#include <utility>

namespace {

std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(buffer, MAX_PATH);
    // A length of MAX_PATH or more is the size the call asked for, with no path in the buffer, so
    // it falls through to the next source just as the 0 of a failure does.
    if (length > 0 && length < MAX_PATH) return buffer;
    std::wstring folder = Utility::GetKnownFolderPath(FOLDERID_Windows);
    if (!folder.empty()) return folder;
    if (const wchar_t* windir = ::_wgetenv(L"windir"); windir && *windir) return windir;
    return L"C:\\Windows";
}

std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return buffer;
    std::wstring folder = Utility::GetKnownFolderPath(FOLDERID_System);
    if (!folder.empty()) return folder;
    const DWORD expanded = ::ExpandEnvironmentStringsW(L"%windir%\\system32", buffer, MAX_PATH);
    // This count includes the terminating null, unlike the one above, so a result equal to
    // MAX_PATH still fits.
    if (expanded > 0 && expanded <= MAX_PATH) return buffer;
    return L"C:\\Windows\\System32";
}

// "C:\Windows" gives "C:", without a backslash; a path with no drive letter gives an empty text.
std::wstring DriveOf(const std::wstring& path) {
    wchar_t drive[_MAX_DRIVE] = {};
    if (::_wsplitpath_s(path.c_str(), drive, _MAX_DRIVE, nullptr, 0, nullptr, 0, nullptr, 0) != 0) return {};
    return drive;
}

}  // namespace

bool Environment::Initialize(const std::wstring& sourceDir, const std::wstring& additionalSettingsFile,
                             const std::wstring& product, const std::wstring& version) {
    // An empty argument sets nothing, so on a fresh object its ${name} stays visible in expanded
    // texts instead of vanishing.
    if (!sourceDir.empty()) SetVariable(L"SourceDir", sourceDir);
    if (!product.empty()) SetVariable(L"Product", product);
    if (!version.empty()) SetVariable(L"Version", version);
    if (!additionalSettingsFile.empty()) SetVariable(L"AdditionalSettingsFile", additionalSettingsFile);

    const std::wstring windows = WindowsFolder();
    const std::wstring system32 = SystemFolder();

    SetVariable(L"WinDrive", DriveOf(windows));
    SetVariable(L"Windows", windows);
    SetVariable(L"System32", system32);
    SetVariable(L"ProgramData", Utility::GetProgramDataPath());
    SetVariable(L"ProgramFiles", Utility::GetProgramFilesPath());
    return !variables_.empty();
}

void Environment::SetVariable(const std::wstring& name, const std::wstring& value) {
    if (name.empty()) return;
    variables_[NoCase::ToLower(name)] = value;
    // This one name also sets a second variable, so the folder follows each change of the file.
    // Its key is written in lower case because it goes into the map directly.
    if (NoCase::Equals(name, L"AdditionalSettingsFile")) {
        std::wstring folder = value;
        Utility::RemoveFileSpec(&folder);  // a value with nothing to remove is taken whole
        variables_[L"additionalsettingsdir"] = folder;
    }
}

// An unknown name and a variable set to an empty text both give an empty result.
std::wstring Environment::GetVariable(const std::wstring& name) const {
    for (const auto& [key, value] : variables_) {
        if (NoCase::Equals(key, name)) return value;
    }
    return {};
}

// `text` and `expanded` must be different strings, since `expanded` is cleared before `text` is
// read. Variables are replaced in the order of their lower-case names, one pass each: with a =
// "${b}" and b = "x", "${a}" becomes "x", but a reference to a that b's value brings in stays,
// because a's pass is over.
bool Environment::Expand(const std::wstring& text, std::wstring* expanded) const {
    expanded->clear();
    if (text.size() > kMaxExpandedLength) return false;
    std::wstring result = text;
    for (const auto& [name, value] : variables_) {
        const std::wstring pattern = L"${" + name + L"}";
        // The search goes on after the inserted value, so a value that refers to its own variable is
        // inserted once and left as it reads instead of growing without end.
        std::wstring::size_type from = 0;
        for (auto at = NoCase::Find(result, pattern, from); at != std::wstring::npos;
             at = NoCase::Find(result, pattern, from)) {
            // Checked before the replacement, so the text never grows past the limit. The
            // subtraction cannot wrap, as the pattern was just found inside `result`.
            if (result.size() - pattern.size() + value.size() > kMaxExpandedLength) return false;
            result.replace(at, pattern.size(), value);
            from = at + value.size();
        }
    }
    *expanded = std::move(result);
    return true;
}
