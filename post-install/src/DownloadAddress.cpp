#include "DownloadAddress.h"

#include "common/NoCase.h"

#include <vector>

namespace DownloadAddress {

namespace {

// An address taken apart in place: its origin and where its user information ("user:password@") lies.
struct Cracked {
    Origin origin;
    size_t userInfoStart = 0;  // the authority's first character
    size_t hostStart = 0;      // just after the "@" when there is user information
    bool hasUserInfo = false;
};

bool Crack(const std::wstring& address, Cracked* cracked) {
    if (address.empty()) return false;
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    // Non-zero lengths with no buffers: the parts are pointed at inside `address`.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength = 1;
    if (!::InternetCrackUrlW(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts) || !parts.lpszHostName)
        return false;
    cracked->origin.scheme = parts.nScheme;
    cracked->origin.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    cracked->origin.port = parts.nPort;
    cracked->hostStart = static_cast<size_t>(parts.lpszHostName - address.c_str());
    // The authority begins after the scheme, its colon and the slashes (or backslashes) that follow.
    size_t start =
        parts.lpszScheme ? static_cast<size_t>(parts.lpszScheme - address.c_str()) + parts.dwSchemeLength : 0;
    if (start < address.size() && address[start] == L':') ++start;
    while (start < address.size() && (address[start] == L'/' || address[start] == L'\\')) ++start;
    cracked->userInfoStart = start;
    cracked->hasUserInfo = cracked->hostStart > start && address[cracked->hostStart - 1] == L'@';
    return cracked->hostStart >= start;
}

// The address resolved against the one that answered, as a browser resolves a Location.
bool Combine(const std::wstring& base, const std::wstring& relative, std::wstring* combined) {
    // An empty reference is the base itself (some WinInet builds make it the base's folder).
    if (relative.empty()) {
        *combined = base;
        return true;
    }
    DWORD length = INTERNET_MAX_URL_LENGTH;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1, L'\0');
        length = static_cast<DWORD>(buffer.size());
        if (::InternetCombineUrlW(base.c_str(), relative.c_str(), buffer.data(), &length, 0)) {
            combined->assign(buffer.data(), length);
            return true;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    }
    return false;
}

}  // namespace

bool GetOrigin(const std::wstring& address, Origin* origin) {
    Cracked cracked;
    if (!Crack(address, &cracked)) return false;
    *origin = cracked.origin;
    return true;
}

bool SameOrigin(const Origin& a, const Origin& b) {
    return a.scheme == b.scheme && a.port == b.port && NoCase::Equals(a.host, b.host);
}

bool FollowRedirect(const std::wstring& requested, const std::wstring& current, const std::wstring& location,
                    std::wstring* next) {
    next->clear();
    Cracked from;
    std::wstring resolved;
    Cracked to;
    if (!Crack(requested, &from) || !Combine(current, location, &resolved) || !Crack(resolved, &to)) return false;
    if (to.origin.scheme != INTERNET_SCHEME_HTTP && to.origin.scheme != INTERNET_SCHEME_HTTPS) return false;
    if (from.origin.scheme == INTERNET_SCHEME_HTTPS && to.origin.scheme != INTERNET_SCHEME_HTTPS) return false;

    *next = resolved;
    if (to.hasUserInfo) next->erase(to.userInfoStart, to.hostStart - to.userInfoStart);
    if (from.hasUserInfo && SameOrigin(from.origin, to.origin))
        next->insert(to.userInfoStart, requested.substr(from.userInfoStart, from.hostStart - from.userInfoStart));
    return true;
}

}  // namespace DownloadAddress
