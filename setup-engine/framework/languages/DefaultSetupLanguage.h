#pragma once
// The default-language chooser: the setup language that fits the user's own language best among those a bundle
// supports. The setup engine proposes it, and the host and the prerequisite user interface take it as their
// user-interface language.
#include <string>
#include <unordered_set>

// Lower-case three-letter language codes ("enu", "deu", ...).
using SetupLanguageSet = std::unordered_set<std::wstring>;

// The user's language as the chooser reads it from a locale: its three-letter abbreviation
// (LOCALE_SABBREVLANGNAME) and its two-letter ISO 639 name, both lower-cased. The ISO name is read only when
// the abbreviation is "zzz", the system's answer for a language it has no abbreviation for.
struct UserLanguageNames {
    std::wstring abbreviation;
    std::wstring iso639;
};

// The names of the user's default locale.
UserLanguageNames ReadUserLanguageNames();

// The chooser for the user's default locale.
std::wstring GetDefaultSetupLanguage(const SetupLanguageSet& supported);

// The chooser for the given user language: the user's code when supported; else the one supported code that
// shares its first two letters, or the preferred one of several (one of them when none is preferred); else
// "enu", whether or not it is supported.
std::wstring GetDefaultSetupLanguage(const SetupLanguageSet& supported, const UserLanguageNames& user);
