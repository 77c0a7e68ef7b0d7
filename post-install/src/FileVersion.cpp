#include "FileVersion.h"

#include <cwchar>
#include <vector>

namespace {

// Converts as the C runtime's wide text-to-integer does: blanks skipped, an optional sign, then digits (0 when
// there are none); a value beyond the 32-bit range saturates. The result is cut to 16 bits, so "-1" gives 65535.
WORD ToWord(const std::wstring& piece) {
    const long value = std::wcstol(piece.c_str(), nullptr, 10);
    return static_cast<WORD>(static_cast<unsigned long>(value) & 0xFFFF);
}

}  // namespace

FileVersion::FileVersion() {
    wchar_t path[MAX_PATH + 1] = {};
    if (::GetModuleFileNameW(nullptr, path, MAX_PATH) == 0) return;
    path[MAX_PATH] = L'\0';
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
    if (size == 0) return;
    std::vector<BYTE> block(2 * static_cast<size_t>(size), 0);
    if (!::GetFileVersionInfoW(path, 0, size, block.data())) return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
        length >= sizeof(VS_FIXEDFILEINFO))
        record_ = *fixed;
}

FileVersion::FileVersion(const std::wstring& text) {
    // Only the first 259 characters count, as much as a path-sized buffer holds.
    const std::wstring bounded = text.substr(0, MAX_PATH - 1);
    WORD numbers[4] = {};
    size_t count = 0;
    size_t at = 0;
    while (count < 4 && at < bounded.size()) {
        at = bounded.find_first_not_of(L'.', at);
        if (at == std::wstring::npos) break;
        const size_t end = bounded.find(L'.', at);
        numbers[count++] = ToWord(bounded.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        at = end == std::wstring::npos ? bounded.size() : end;
    }
    VS_FIXEDFILEINFO record = {};
    record.dwProductVersionMS = MAKELONG(numbers[1], numbers[0]);
    record.dwProductVersionLS = MAKELONG(numbers[3], numbers[2]);
    record_ = record;
}

int FileVersion::Compare(const FileVersion& other) const {
    const WORD mine[] = {Major(), Minor(), Build(), Revision()};
    const WORD theirs[] = {other.Major(), other.Minor(), other.Build(), other.Revision()};
    for (int i = 0; i < 4; ++i) {
        if (mine[i] != theirs[i]) return mine[i] > theirs[i] ? 1 : -1;
    }
    return 0;
}
