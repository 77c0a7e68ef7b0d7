#pragma once
// Filling the out-parameters of COM-style getters: a null out-pointer is E_INVALIDARG, a text goes out as a new
// BSTR that the caller frees.
#include <windows.h>
#include <oleauto.h>

#include <string>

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
