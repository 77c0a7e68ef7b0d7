#pragma once
// The locale of the library that links this code (each deliverable carries its own runtime): its C runtime and
// standard-library locales, set from a Windows locale name that is remembered for later right-to-left tests.
#include <windows.h>

#include <string>

#include "common/FailureLog.h"

// Sets the C runtime locale of all categories and the standard library's global locale from the name, and
// remembers the name. S_FALSE when the standard library refused the name (its global locale then stays as it
// was; the remembered name still changes, since only the name is asked about later).
HRESULT SetLibraryLocale(const std::wstring& localeName);

// Sets the library's locale from a language abbreviation ("enu"), then the text-lookup library's language. An
// abbreviation without a locale name keeps the locale as it was, with the failure logged as the text says.
void SetLibraryLanguage(const wchar_t* language, const FailureLog& log, const wchar_t* failureText);

// The name last set; empty when none was.
std::wstring LibraryLocaleName();

// Whether this library's locale reads right to left; without a name (or with "C") the user's default locale
// decides.
HRESULT IsLibraryLocaleRightToLeft(bool* rightToLeft);
