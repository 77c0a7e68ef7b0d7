#pragma once
// Out-parameters both ways.
//  - Filling our own getters' out-parameters: a null out-pointer is E_INVALIDARG, a text goes out as a new BSTR
//    that the caller frees.
//  - Taking what a peer (the bundle engine, a user interface, an outside library or parser) hands back: only a
//    call that succeeded hands anything over. A failed call may leave anything in its out-parameter, and that is
//    never read, kept or released:
//      raii::ComPtr<IStandardUIConfig> config;
//      HRESULT hr = QueryPeer(ui, IID_IStandardUIConfig, &config);      // E_NOINTERFACE for a null "success"
//      raii::Bstr text;
//      hr = ReceiveFromPeer(&text, [&](BSTR* out) { return error->GetParam1(out); });
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "common/Raii.h"

template <typename T>
HRESULT GiveOut(T* out, T value) noexcept {
    if (!out) return E_INVALIDARG;
    *out = value;
    return S_OK;
}

inline HRESULT GiveText(BSTR* out, const std::wstring& text) noexcept {
    if (!out) return E_INVALIDARG;
    *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// An interface a peer hands back through `call(T** out)`; result is empty unless the call succeeded.
template <typename T, typename Call>
HRESULT ReceiveFromPeer(raii::ComPtr<T>* result, Call&& call) {
    result->reset();
    T* received = nullptr;
    const HRESULT hr = call(&received);
    if (SUCCEEDED(hr)) *result->put() = received;
    return hr;
}

// A text a peer hands back through `call(BSTR* out)`; result is empty unless the call succeeded.
template <typename Call>
HRESULT ReceiveFromPeer(raii::Bstr* result, Call&& call) {
    result->reset();
    BSTR received = nullptr;
    const HRESULT hr = call(&received);
    if (SUCCEEDED(hr)) *result->put() = received;
    return hr;
}

// QueryInterface on a peer's object. A success without an interface is E_NOINTERFACE.
template <typename T>
HRESULT QueryPeer(IUnknown* peer, REFIID iid, raii::ComPtr<T>* result) {
    if (!peer) {
        result->reset();
        return E_POINTER;
    }
    const HRESULT hr =
        ReceiveFromPeer(result, [&](T** out) { return peer->QueryInterface(iid, reinterpret_cast<void**>(out)); });
    if (FAILED(hr)) return hr;
    return *result ? S_OK : E_NOINTERFACE;
}
