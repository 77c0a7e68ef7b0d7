/*
 * Maps language abbreviations to Windows locale names and tells whether a locale reads right to
 * left. A lookup that finds the table empty first runs the system's enumeration, whose callback
 * asks for each locale's abbreviation and stores the pair. The right-to-left test leaves the table
 * alone and asks the system directly. Both go through the same text reader and find their kernel32
 * functions by name at each use.
 */
#include "LocaleNames.h"

#include <new>
#include <unordered_map>

#include "common/NoCase.h"

namespace {

// Resolved at run time: the functions came with Windows Vista.
using EnumSystemLocalesExFunction = BOOL(WINAPI*)(LOCALE_ENUMPROCEX, DWORD, LPARAM, LPVOID);
using GetLocaleInfoExFunction = int(WINAPI*)(LPCWSTR, LCTYPE, LPWSTR, int);

template <typename Function>
Function Kernel32Function(const char* name) {
    // This call takes no reference on the module, so there is nothing to free afterwards.
    const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
    if (!kernel32) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel32, name)));
}

// Lower-case abbreviation -> locale name. Filled once, never cleared while the library is loaded.
std::unordered_map<std::wstring, std::wstring>& LocaleTable() {
    static std::unordered_map<std::wstring, std::wstring> table;
    return table;
}

// A locale text by the size-then-text protocol; false when either call fails.
bool ReadLocaleText(GetLocaleInfoExFunction getLocaleInfo, LPCWSTR locale, LCTYPE type, std::wstring* text) {
    const int size = getLocaleInfo(locale, type, nullptr, 0);
    if (size <= 0) return false;
    std::wstring buffer(static_cast<size_t>(size), L'\0');
    const int written = getLocaleInfo(locale, type, buffer.data(), size);
    if (written <= 0) return false;
    // For "ENU" the system counts 4 characters, so the text is cut to 3.
    buffer.resize(static_cast<size_t>(written - 1));  // the count includes the terminator
    *text = buffer.c_str();
    return true;
}

}  // namespace

BOOL CALLBACK LocaleAbbreviationEnumProc(LPWSTR localeName, DWORD, LPARAM) {
    const auto getLocaleInfo = Kernel32Function<GetLocaleInfoExFunction>("GetLocaleInfoEx");
    if (!getLocaleInfo || !localeName) return TRUE;
    // The system's enumeration calls this function, so no exception may leave it.
    try {
        std::wstring abbreviation;
        if (!ReadLocaleText(getLocaleInfo, localeName, LOCALE_SABBREVLANGNAME, &abbreviation)) return TRUE;
        LocaleTable().try_emplace(NoCase::ToLower(abbreviation), localeName);  // the first one enumerated keeps the key
    } catch (const std::bad_alloc&) {
        // A locale the table has no room for is simply not known.
    }
    return TRUE;
}

HRESULT LanguageAbbreviationToLocaleName(const wchar_t* abbreviation, std::wstring* localeName) {
    if (!abbreviation || !localeName) return E_INVALIDARG;
    auto& table = LocaleTable();
    // An empty table stands for "not filled yet". Where the system lacks the enumeration function
    // the table stays empty, and the lookup below ends in E_FAIL.
    if (table.empty()) {
        const auto enumLocales = Kernel32Function<EnumSystemLocalesExFunction>("EnumSystemLocalesEx");
        if (enumLocales && !enumLocales(&LocaleAbbreviationEnumProc, LOCALE_WINDOWS, 0, nullptr)) return E_UNEXPECTED;
    }
    // The keys were stored in lower case, so the abbreviation is lowered the same way: "ENU" and
    // "enu" find one entry.
    const auto found = table.find(NoCase::ToLower(abbreviation));
    if (found == table.end()) return E_FAIL;
    *localeName = found->second;
    return S_OK;
}

HRESULT IsLocaleRightToLeft(const wchar_t* localeName, bool* rightToLeft) {
    if (!rightToLeft) return E_INVALIDARG;
    *rightToLeft = false;
    const auto getLocaleInfo = Kernel32Function<GetLocaleInfoExFunction>("GetLocaleInfoEx");
    if (!getLocaleInfo) return E_UNEXPECTED;
    std::wstring layout;
    if (!ReadLocaleText(getLocaleInfo, localeName ? localeName : LOCALE_NAME_USER_DEFAULT, LOCALE_IREADINGLAYOUT,
                        &layout)) {
        const DWORD error = ::GetLastError();
        // An error code of 0 would convert to S_OK and turn the failure into a success, so another
        // code takes its place.
        return HRESULT_FROM_WIN32(error != ERROR_SUCCESS ? error : ERROR_INVALID_PARAMETER);
    }
    *rightToLeft = layout == L"1";
    return S_OK;
}

DWORD GetRightToLeftExStyle() noexcept { return kRightToLeftExStyle; }
