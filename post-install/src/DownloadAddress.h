// Download addresses as WinInet reads them, and where a redirect may lead a download: which scheme it may
// change to, and which host may see the credentials written in the address.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <string>

namespace DownloadAddress {

// The parts of an address that decide where it leads, as InternetCrackUrlW takes it apart.
struct Origin {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    std::wstring host;
    INTERNET_PORT port = 0;
};

// False when WinInet cannot take the address apart.
bool GetOrigin(const std::wstring& address, Origin* origin);

// Same scheme, host (any letter case) and port.
bool SameOrigin(const Origin& a, const Origin& b);

// The address a redirect of the download of `requested` leads to, from the address that answered (`current`)
// and its Location header (`location`, relative or absolute). False when the redirect must not be followed: it
// leads off http and https, or off https when `requested` was https. The credentials of `requested` go along
// only where the new address has its scheme, host and port; any other credentials, the server's own included,
// are dropped.
bool FollowRedirect(const std::wstring& requested, const std::wstring& current, const std::wstring& location,
                    std::wstring* next);

}  // namespace DownloadAddress
