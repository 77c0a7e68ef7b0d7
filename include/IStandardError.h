#pragma once
// A user-facing error: the type number selects the text the user interface shows, the HRESULT and up to three
// text parameters fill its placeholders. Created by the setup engine, read by the user interfaces.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

// {BB6AA7BE-6C27-4995-A07E-71B595640A2A}
inline constexpr IID IID_IStandardError = {
    0xBB6AA7BE, 0x6C27, 0x4995, {0xA0, 0x7E, 0x71, 0xB5, 0x95, 0x64, 0x0A, 0x2A}};

struct IStandardError : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetType(int* type) = 0;      // 3
    virtual HRESULT STDMETHODCALLTYPE GetCode(int* code) = 0;      // 4: the HRESULT
    virtual HRESULT STDMETHODCALLTYPE GetParam1(BSTR* param) = 0;  // 5: a new BSTR, the caller frees it
    virtual HRESULT STDMETHODCALLTYPE GetParam2(BSTR* param) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE GetParam3(BSTR* param) = 0;  // 7: always empty
};

// The type numbers. 1 and 17 are reserved and never created.
enum StandardErrorType : int {
    ERROR_TYPE_BY_HRESULT = 0,                   // any HRESULT without a type of its own
    ERROR_TYPE_RESTART_REQUIRED = 2,             // by HRESULT 0x8007015E
    ERROR_TYPE_REQUIRED_OS = 3,                  // 0x8A280A12
    ERROR_TYPE_REQUIRED_PLATFORM = 4,            // 0x8A280A13, param1 "32" or "64"
    ERROR_TYPE_OPTION_VALUE_MISSING = 5,         // param1 the option's name
    ERROR_TYPE_REPLACE_SETTINGS_ACCESS = 6,      // 0x8A280A10, param1 option, param2 path
    ERROR_TYPE_SETTINGS_KEY_MISSING = 7,         // param1 key, param2 section
    ERROR_TYPE_SETTINGS_VALUE_INVALID = 8,       // param1 key, param2 section
    ERROR_TYPE_SETTINGS_SECTION_MISSING = 9,     // param1 section
    ERROR_TYPE_PACKAGE_DOWNLOAD = 10,            // param1 component Id
    ERROR_TYPE_PACKAGE_COPY = 11,                // param1 component Id, param2 acquire source
    ERROR_TYPE_PACKAGE_VERIFY = 12,              // param1 component Id, param2 acquire source
    ERROR_TYPE_PACKAGE_EXECUTE = 13,             // param1 component Id
    ERROR_TYPE_NEWER_VERSION_INSTALLED = 14,     // by HRESULT 0x8A280A19
    ERROR_TYPE_REPAIR_NOT_INSTALLED = 15,        // 0x8A280A21
    ERROR_TYPE_INCOMPATIBLE_LANGUAGES = 16,      // 0x8A280A25, param1 the saved languages
    ERROR_TYPE_UNSUPPORTED_LANGUAGES = 18,       // 0x8A280A30, param1 the unsupported languages
    ERROR_TYPE_LANGUAGE_OPTION_INVALID = 19,     // 0x8A280A32 or 0x8A280A35, param1 the option
    ERROR_TYPE_SAVED_LANGUAGES_MISSING = 20,     // by HRESULT 0x8A280A33
    ERROR_TYPE_INSTALLER_LANGUAGE_INVALID = 21,  // by HRESULT 0x8A280A36
    ERROR_TYPE_EXAMPLE_SETTINGS_COPY = 22,       // by HRESULT 0x8A280A40
    ERROR_TYPE_SEVERAL_SETUP_LANGUAGES = 23,     // by HRESULT 0x8A280A41
    ERROR_TYPE_VERIFY_SETUP_MESSAGE = 24,        // code 0, param1 the message; never made current
};
