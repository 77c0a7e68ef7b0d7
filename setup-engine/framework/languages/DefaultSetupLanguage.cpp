#include "languages/DefaultSetupLanguage.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/NoCase.h"

namespace {

constexpr wchar_t kFallbackLanguage[] = L"enu";
constexpr wchar_t kUnknownAbbreviation[] = L"zzz";

// Where several supported codes share the user's two-letter prefix, the one a speaker of that prefix expects.
struct PreferredCode {
    const wchar_t* prefix;
    const wchar_t* code;
};
constexpr PreferredCode kPreferredCodes[] = {
    {L"ar", L"arb"}, {L"de", L"deu"}, {L"en", L"enu"}, {L"es", L"esn"}, {L"fr", L"fra"},
    {L"it", L"ita"}, {L"ms", L"msl"}, {L"nl", L"nld"}, {L"zh", L"zhh"}, {L"ch", L"cht"},
};

std::wstring ReadLocaleText(LCTYPE type) {
    wchar_t buffer[9] = {};  // three letters (or two) and the terminator, with room to spare
    if (::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, ARRAYSIZE(buffer)) == 0) return {};
    return NoCase::ToLower(buffer);
}

}  // namespace

UserLanguageNames ReadUserLanguageNames() {
    UserLanguageNames names;
    names.abbreviation = ReadLocaleText(LOCALE_SABBREVLANGNAME);
    if (names.abbreviation == kUnknownAbbreviation) names.iso639 = ReadLocaleText(LOCALE_SISO639LANGNAME);
    return names;
}

std::wstring GetDefaultSetupLanguage(const SetupLanguageSet& supported) {
    return GetDefaultSetupLanguage(supported, ReadUserLanguageNames());
}

std::wstring GetDefaultSetupLanguage(const SetupLanguageSet& supported, const UserLanguageNames& user) {
    const std::wstring code =
        NoCase::ToLower(user.abbreviation == kUnknownAbbreviation ? user.iso639 : user.abbreviation);
    if (code.empty()) return kFallbackLanguage;  // nothing to match: an empty code would match an empty entry
    if (supported.count(code)) return code;

    const std::wstring prefix = code.substr(0, 2);
    std::vector<std::wstring> candidates;
    for (const auto& language : supported)
        if (NoCase::ToLower(language.substr(0, 2)) == prefix) candidates.push_back(language);
    if (candidates.empty()) return kFallbackLanguage;
    if (candidates.size() == 1) return candidates.front();

    for (const auto& preferred : kPreferredCodes)
        if (prefix == preferred.prefix &&
            std::find(candidates.begin(), candidates.end(), preferred.code) != candidates.end())
            return preferred.code;
    // The set has no order: take the first in alphabetical order, so the answer is the same on every run.
    return *std::min_element(candidates.begin(), candidates.end());
}
