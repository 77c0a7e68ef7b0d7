#include "FileVersion.h"

#include <cstdint>
#include <cwctype>
#include <vector>

namespace {

// Converts like the C runtime's wide text-to-integer: blanks skipped, an optional sign, then digits; the
// value wraps instead of overflowing and is cut to 16 bits, so "-1" gives 65535.
WORD ToWord(const std::wstring& piece)
{
    size_t at = 0;
    while (at < piece.size() && std::iswspace(piece[at]))
        ++at;
    bool negative = false;
    if (at < piece.size() && (piece[at] == L'+' || piece[at] == L'-'))
        negative = piece[at++] == L'-';
    std::uint32_t value = 0;
    for (; at < piece.size() && piece[at] >= L'0' && piece[at] <= L'9'; ++at)
        value = value * 10 + static_cast<std::uint32_t>(piece[at] - L'0');
    if (negative)
        value = 0u - value;
    return static_cast<WORD>(value & 0xFFFF);
}

} // namespace

FileVersion::FileVersion()
{
    wchar_t path[MAX_PATH + 1] = {};
    if (::GetModuleFileNameW(nullptr, path, MAX_PATH) == 0)
        return;
    path[MAX_PATH] = L'\0';
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path, &handle);
    if (size == 0)
        return;
    std::vector<BYTE> block(2 * static_cast<size_t>(size), 0);
    if (!::GetFileVersionInfoW(path, 0, size, block.data()))
        return;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed &&
        length >= sizeof(VS_FIXEDFILEINFO))
        record_ = *fixed;
}

FileVersion::FileVersion(const std::wstring& text)
{
    // Only the first 259 characters count, as much as a path-sized buffer holds.
    const std::wstring bounded = text.substr(0, MAX_PATH - 1);
    WORD numbers[4] = {};
    size_t count = 0;
    size_t at = 0;
    while (count < 4 && at < bounded.size())
    {
        at = bounded.find_first_not_of(L'.', at);
        if (at == std::wstring::npos)
            break;
        const size_t end = bounded.find(L'.', at);
        numbers[count++] = ToWord(bounded.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
        at = end == std::wstring::npos ? bounded.size() : end;
    }
    VS_FIXEDFILEINFO record = {};
    record.dwProductVersionMS = MAKELONG(numbers[1], numbers[0]);
    record.dwProductVersionLS = MAKELONG(numbers[3], numbers[2]);
    record_ = record;
}

int FileVersion::Compare(const FileVersion& other) const
{
    const WORD mine[] = {Major(), Minor(), Build(), Revision()};
    const WORD theirs[] = {other.Major(), other.Minor(), other.Build(), other.Revision()};
    for (int i = 0; i < 4; ++i)
    {
        if (mine[i] != theirs[i])
            return mine[i] > theirs[i] ? 1 : -1;
    }
    return 0;
}
