#pragma once
// The error object behind IStandardError. Creators fill it with the setters, which are not part of the
// interface; readers (the user interfaces) see only IStandardError.
#include <string>

#include "IStandardError.h"
#include "common/ComObject.h"

class StandardError final : public ComObject<StandardError, IStandardError, IID_IStandardError> {
public:
    StandardError() = default;

    // A new error filled in one step; null parameters store empty texts. Empty when out of memory.
    static raii::ComPtr<IStandardError> Create(StandardErrorType type, HRESULT code, const wchar_t* param1,
                                               const wchar_t* param2) noexcept;
    // The type that an HRESULT selects when it reaches the user interface with no current error.
    static StandardErrorType TypeForHResult(HRESULT hr) noexcept;
    // The error for an HRESULT: its type by TypeForHResult, the HRESULT as code.
    static raii::ComPtr<IStandardError> CreateForHResult(HRESULT hr) noexcept;

    void SetType(StandardErrorType type) noexcept { type_ = type; }
    void SetCode(HRESULT code) noexcept { code_ = code; }
    void SetParam1(const wchar_t* text);
    void SetParam2(const wchar_t* text);

    // IStandardError: each getter copies a value or makes a BSTR, so none can throw
    HRESULT STDMETHODCALLTYPE GetType(int* type) noexcept override;
    HRESULT STDMETHODCALLTYPE GetCode(int* code) noexcept override;
    HRESULT STDMETHODCALLTYPE GetParam1(BSTR* param) noexcept override;
    HRESULT STDMETHODCALLTYPE GetParam2(BSTR* param) noexcept override;
    HRESULT STDMETHODCALLTYPE GetParam3(BSTR* param) noexcept override;

private:
    friend ComObject;
    ~StandardError() = default;

    StandardErrorType type_ = ERROR_TYPE_BY_HRESULT;
    HRESULT code_ = 0;
    std::wstring param1_;
    std::wstring param2_;
    std::wstring param3_;  // no setter: always empty
};
