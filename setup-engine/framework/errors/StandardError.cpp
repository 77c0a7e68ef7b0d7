/*
 * Builds the error objects that carry a type, an HRESULT and texts to their readers. An HRESULT
 * alone enters at CreateForHResult, which picks the type and passes both to Create; a caller with
 * its own type and texts calls Create directly. The object is filled through its setters before it
 * is given out as IStandardError, whose getters only read it.
 */
#include "errors/StandardError.h"

#include <new>

#include "SetupErrors.h"
#include "common/OutParams.h"

raii::ComPtr<IStandardError> StandardError::Create(StandardErrorType type, HRESULT code, const wchar_t* param1,
                                                   const wchar_t* param2) noexcept {
    auto error = MakeComObject<StandardError>();
    if (!error) return {};
    // Copying the texts can allocate. Create is noexcept, so a bad_alloc that left it would end
    // the process.
    try {
        error->SetType(type);
        error->SetCode(code);
        error->SetParam1(param1);
        error->SetParam2(param2);
    } catch (const std::bad_alloc&) {
        // Kept below the barrier: a site whose error cannot be made logs that and goes on without one.
        return {};
    }
    return raii::ComPtr<IStandardError>(error.get());
}

StandardErrorType StandardError::TypeForHResult(HRESULT hr) noexcept {
    switch (hr) {
        case setup_errors::E_RESTART_REQUIRED_NO_ACTION:
            return ERROR_TYPE_RESTART_REQUIRED;
        case setup_errors::E_NEWER_VERSION_INSTALLED:
            return ERROR_TYPE_NEWER_VERSION_INSTALLED;
        case setup_errors::E_SAVED_LANGUAGES_MISSING:
            return ERROR_TYPE_SAVED_LANGUAGES_MISSING;
        case setup_errors::E_INSTALLER_LANGUAGE_INVALID:
            return ERROR_TYPE_INSTALLER_LANGUAGE_INVALID;
        case setup_errors::E_EXAMPLE_SETTINGS_COPY_FAILED:
            return ERROR_TYPE_EXAMPLE_SETTINGS_COPY;
        case setup_errors::E_SEVERAL_SETUP_LANGUAGES:
            return ERROR_TYPE_SEVERAL_SETUP_LANGUAGES;
        default:
            return ERROR_TYPE_BY_HRESULT;
    }
}

raii::ComPtr<IStandardError> StandardError::CreateForHResult(HRESULT hr) noexcept {
    return Create(TypeForHResult(hr), hr, nullptr, nullptr);
}

// Assigning a null pointer to a std::wstring is undefined, so null is swapped for an empty text
// here.
void StandardError::SetParam1(const wchar_t* text) { param1_ = text ? text : L""; }
void StandardError::SetParam2(const wchar_t* text) { param2_ = text ? text : L""; }

HRESULT STDMETHODCALLTYPE StandardError::GetType(int* type) noexcept { return GiveOut<int>(type, type_); }
// HRESULT is a long, a type distinct from int though equally wide on Windows; the cast keeps a
// failure code's negative value.
HRESULT STDMETHODCALLTYPE StandardError::GetCode(int* code) noexcept { return GiveOut(code, static_cast<int>(code_)); }
HRESULT STDMETHODCALLTYPE StandardError::GetParam1(BSTR* param) noexcept { return GiveText(param, param1_); }
HRESULT STDMETHODCALLTYPE StandardError::GetParam2(BSTR* param) noexcept { return GiveText(param, param2_); }
HRESULT STDMETHODCALLTYPE StandardError::GetParam3(BSTR* param) noexcept { return GiveText(param, param3_); }
