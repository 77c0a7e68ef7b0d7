/*
 * Splits the scheme and host off a URL, resolves the host within a Winsock session that lasts for
 * this call, and joins the text forms of the results. The scheme goes to the resolver as the
 * service name, so one that it does not know as a service makes the lookup fail.
 */
#include "process/HostAddresses.h"

#include <shlwapi.h>

#include "common/RaiiSockets.h"
#include "errors/FrameworkErrors.h"

using framework_errors::E_URL_NOT_SPLIT;
using framework_errors::E_URL_WITHOUT_HOST;

namespace {

constexpr DWORD kMaxUrlLength = 2084;  // the longest address the system's URL functions take

HRESULT UrlPart(const wchar_t* url, DWORD part, std::wstring* text) {
    wchar_t buffer[kMaxUrlLength] = {};
    DWORD size = kMaxUrlLength;
    if (FAILED(::UrlGetPartW(url, buffer, &size, part, 0))) return E_URL_NOT_SPLIT;
    text->assign(buffer);
    return S_OK;
}

}  // namespace

HRESULT GetHostAddresses(const wchar_t* url, std::wstring* addresses) {
    if (!addresses) return E_INVALIDARG;
    addresses->clear();
    if (!url) return S_OK;
    std::wstring scheme;
    std::wstring host;
    HRESULT hr = UrlPart(url, URL_PART_SCHEME, &scheme);
    if (SUCCEEDED(hr)) hr = UrlPart(url, URL_PART_HOSTNAME, &host);
    if (FAILED(hr)) return hr;
    if (host.empty()) return E_URL_WITHOUT_HOST;

    // Declared before the results: locals are destroyed in reverse order, so the address list goes
    // before the session ends.
    const raii::WinsockSession session(MAKEWORD(2, 2));
    if (session.result() != 0) return HRESULT_FROM_WIN32(session.result());
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    // One socket type keeps the resolver from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    raii::AddrInfoList results;
    const int lookup = ::GetAddrInfoW(host.c_str(), scheme.c_str(), &hints, results.put());
    if (lookup != 0) return HRESULT_FROM_WIN32(lookup);

    for (const ADDRINFOW* a = results.get(); a; a = a->ai_next) {
        wchar_t text[MAX_PATH] = {};
        DWORD size = MAX_PATH;
        if (::WSAAddressToStringW(a->ai_addr, static_cast<DWORD>(a->ai_addrlen), nullptr, text, &size) != 0)
            continue;  // an address without a text form is left out
        // The separator goes in front of every address but the first, so a skipped address leaves
        // no empty field.
        if (!addresses->empty()) *addresses += L'|';
        *addresses += text;
    }
    return S_OK;
}
