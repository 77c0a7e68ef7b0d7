#pragma once
// The addresses that the host of a download address resolves to, for log lines.
#include <windows.h>

#include <string>

// The text forms of the host's addresses joined with "|", in the resolver's order. A null address gives an empty
// text and S_OK; a null out-pointer E_INVALIDARG. On failure addresses holds what was collected (normally nothing).
HRESULT GetHostAddresses(const wchar_t* url, std::wstring* addresses);
