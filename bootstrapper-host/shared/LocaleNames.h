#pragma once
// From a three-letter language abbreviation to a Windows locale name, and whether a locale reads right to left.
// Shared by the host and the prerequisite user interface; each library keeps its own table.
#include <windows.h>

#include <string>

// The extended window style of a right-to-left window: mirrored layout and right-to-left reading.
inline constexpr DWORD kRightToLeftExStyle = WS_EX_LAYOUTRTL | WS_EX_RTLREADING;  // 0x00402000

// The locale name of the abbreviation ("enu", any case). The table of every Windows locale is filled on the first
// call (not thread-safe: first call from one thread before others exist). S_OK found, E_FAIL unknown,
// E_INVALIDARG null abbreviation or out name, E_UNEXPECTED when the system's enumeration failed.
HRESULT LanguageAbbreviationToLocaleName(const wchar_t* abbreviation, std::wstring* localeName);

// The enumeration callback that fills the table: the first locale enumerated for an abbreviation keeps it.
// Always TRUE, so the enumeration goes on.
BOOL CALLBACK LocaleAbbreviationEnumProc(LPWSTR localeName, DWORD flags, LPARAM parameter);

// Whether the locale (null: the user's default locale) reads right to left (LOCALE_IREADINGLAYOUT is "1").
// The out value is false unless S_OK says otherwise.
HRESULT IsLocaleRightToLeft(const wchar_t* localeName, bool* rightToLeft);

// kRightToLeftExStyle.
DWORD GetRightToLeftExStyle() noexcept;
