// Double of Faultkit.dll, the prerequisite user interface's error-text library. GetErrorDescription gives the
// description of an error type: with a null buffer only its length (characters, terminator included), else the
// text, which may hold "%s1", "%s2", "%s3" and "%hr".
// Types 90 and up are test variants: 90 a text without placeholders, 91 a failing length query, 92 a length of
// zero, 93 a failing text query, 94 a text whose placeholders sit next to one another.
#include <windows.h>

#include <cwchar>

namespace {

const wchar_t* Description(int type) {
    switch (type) {
        case 2:
            return L"A restart is required before Setup can continue. Restart your computer and run Setup again.";
        case 3:
            return L"This product requires a newer version of Windows. (Error %hr)";
        case 4:
            return L"This product requires the %s1-bit version of Windows.";
        case 5:
            return L"The command-line option %s1 needs a value.";
        case 6:
            return L"The file given with %s1 cannot be read: %s2";
        case 7:
            return L"The key %s1 is missing from section [%s2] of the settings.";
        case 8:
            return L"The key %s1 in section [%s2] of the settings has a value that is not valid.";
        case 9:
            return L"The section [%s1] is missing from the settings.";
        case 10:
            return L"%s1 could not be downloaded. (Error %hr)";
        case 11:
            return L"%s1 could not be copied from %s2. (Error %hr)";
        case 12:
            return L"%s1 from %s2 could not be verified. (Error %hr)";
        case 13:
            return L"%s1 could not be installed. (Error %hr)";
        case 14:
            return L"A newer version of this product is already installed.";
        case 15:
            return L"This product is not installed, so it cannot be repaired.";
        case 16:
            return L"The languages of this setup do not match the installed languages (%s1).";
        case 18:
            return L"These languages are not supported: %s1";
        case 19:
            return L"The language option %s1 is not valid.";
        case 20:
            return L"The installed languages could not be found.";
        case 21:
            return L"The installer language is not valid.";
        case 22:
            return L"The example settings file could not be written.";
        case 23:
            return L"Only one setup language may be chosen.";
        case 24:
            return L"%s1";
        case 90:
            return L"A text without placeholders.";
        case 94:
            return L"[%s1%s2%s3|%hr]";
        default:
            return L"Setup failed with error %hr.";
    }
}

}  // namespace

extern "C" HRESULT WINAPI GetErrorDescription(int type, DWORD* length, wchar_t* buffer) {
    if (!length) return E_POINTER;
    if (type == 91) return E_INVALIDARG;
    if (type == 92) {
        *length = 0;
        return S_OK;
    }
    const wchar_t* text = Description(type);
    const DWORD needed = static_cast<DWORD>(std::wcslen(text) + 1);
    if (!buffer) {
        *length = needed;
        return S_OK;
    }
    if (type == 93) return E_FAIL;
    if (*length < needed) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    std::wmemcpy(buffer, text, needed);
    return S_OK;
}
