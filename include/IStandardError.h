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
namespace standard_error_type {
inline constexpr int kByHResult = 0;                  // any HRESULT without a type of its own
inline constexpr int kRestartRequired = 2;            // by HRESULT 0x8007015E
inline constexpr int kRequiredOS = 3;                 // 0x8A280A12
inline constexpr int kRequiredPlatform = 4;           // 0x8A280A13, param1 "32" or "64"
inline constexpr int kOptionValueMissing = 5;         // param1 the option's name
inline constexpr int kReplaceSettingsAccess = 6;      // 0x8A280A10, param1 option, param2 path
inline constexpr int kSettingsKeyMissing = 7;         // param1 key, param2 section
inline constexpr int kSettingsValueInvalid = 8;       // param1 key, param2 section
inline constexpr int kSettingsSectionMissing = 9;     // param1 section
inline constexpr int kPackageDownload = 10;           // param1 component Id
inline constexpr int kPackageCopy = 11;               // param1 component Id, param2 acquire source
inline constexpr int kPackageVerify = 12;             // param1 component Id, param2 acquire source
inline constexpr int kPackageExecute = 13;            // param1 component Id
inline constexpr int kNewerVersionInstalled = 14;     // by HRESULT 0x8A280A19
inline constexpr int kRepairNotInstalled = 15;        // 0x8A280A21
inline constexpr int kIncompatibleLanguages = 16;     // 0x8A280A25, param1 the saved languages
inline constexpr int kUnsupportedLanguages = 18;      // 0x8A280A30, param1 the unsupported languages
inline constexpr int kLanguageOptionInvalid = 19;     // 0x8A280A32 or 0x8A280A35, param1 the option
inline constexpr int kSavedLanguagesMissing = 20;     // by HRESULT 0x8A280A33
inline constexpr int kInstallerLanguageInvalid = 21;  // by HRESULT 0x8A280A36
inline constexpr int kExampleSettingsCopy = 22;       // by HRESULT 0x8A280A40
inline constexpr int kSeveralSetupLanguages = 23;     // by HRESULT 0x8A280A41
inline constexpr int kVerifySetupMessage = 24;        // code 0, param1 the message; never made current
}  // namespace standard_error_type
