/*
 * Both readers check their pointers, then wrap one engine method in a lambda for the same
 * template, which makes the two calls and owns the buffer between them.
 */
#include "process/BundleStrings.h"

#include <vector>

#include "SetupErrors.h"

namespace {

template <typename Call>
HRESULT TwoCallString(Call call, std::wstring* out) {
    DWORD count = 0;
    HRESULT hr = call(nullptr, &count);
    // Asking without a buffer may fail with the more-data code; that one failure still brings a
    // usable count.
    if (FAILED(hr) && hr != setup_errors::E_MOREDATA_HR) return hr;
    if (count == 0) return E_UNEXPECTED;

    std::vector<wchar_t> buffer(count, L'\0');
    DWORD size = count;
    hr = call(buffer.data(), &size);
    if (FAILED(hr)) return hr;
    buffer.back() = L'\0';  // an engine that filled every character still leaves us a terminated text
    *out = buffer.data();
    return hr;
}

}  // namespace

HRESULT GetStringVariable(IBootstrapperEngine* engine, LPCWSTR name, std::wstring* value) {
    if (!engine || !name || !value) return E_INVALIDARG;
    return TwoCallString([&](LPWSTR buffer, DWORD* count) { return engine->GetVariableString(name, buffer, count); },
                         value);
}

HRESULT FormatBundleString(IBootstrapperEngine* engine, LPCWSTR text, std::wstring* formatted) {
    if (!engine || !text || !formatted) return E_INVALIDARG;
    return TwoCallString([&](LPWSTR buffer, DWORD* count) { return engine->FormatString(text, buffer, count); },
                         formatted);
}
