#pragma once
// The addresses that the host of a download address resolves to, for log lines.
#include <windows.h>

#include <string>

namespace host_address_errors {
inline constexpr HRESULT E_URL_NOT_SPLIT = static_cast<HRESULT>(0x8A280235);
inline constexpr HRESULT E_URL_WITHOUT_HOST = static_cast<HRESULT>(0x8A280236);
}  // namespace host_address_errors

// The text forms of the host's addresses joined with "|", in the resolver's order. A null address gives an empty
// text and S_OK. On failure addresses holds what was collected (normally nothing).
HRESULT GetHostAddresses(const wchar_t* url, std::wstring* addresses);
