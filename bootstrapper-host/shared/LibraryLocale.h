#pragma once
// The locale of the library that links this code (each deliverable carries its own runtime): its C runtime and
// standard-library locales, set from a Windows locale name that is remembered for later right-to-left tests.
#include <windows.h>

#include <string>

// Sets the C runtime locale of all categories and the standard library's global locale from the name, and
// remembers the name. S_FALSE when the standard library refused the name (its global locale then stays as it
// was; the remembered name still changes, since only the name is asked about later).
HRESULT SetLibraryLocale(const std::wstring& localeName);

// The name last set; empty when none was.
std::wstring LibraryLocaleName();

// Whether this library's locale reads right to left; without a name (or with "C") the user's default locale
// decides.
HRESULT IsLibraryLocaleRightToLeft(bool* rightToLeft);
