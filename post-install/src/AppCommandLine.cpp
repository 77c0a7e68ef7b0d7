/*
 * Turns the process command line into App's option fields. Each argument is matched against alias
 * lists without regard to case, and an option that takes a value consumes the argument after it. A
 * missing or option-like value fails the whole parse, while unknown arguments are skipped. After
 * the loop the combination is checked: a product is required unless help was requested, and
 * settings processing is switched off when an install has nowhere to read them from.
 */
#include "App.h"

#include "common/NoCase.h"

#include "common/Raii.h"

#include <shellapi.h>

#include <array>
#include <vector>

namespace {

using AliasList = std::vector<std::wstring>;

const AliasList kHelpAliases = {L"--help", L"/help", L"-h", L"/h", L"-?", L"/?"};
const AliasList kModeAliases = {L"--mode", L"/mode", L"-m", L"/m"};
const AliasList kSourceDirAliases = {L"--sourcedir", L"/sourcedir", L"-s", L"/s"};
const AliasList kLogAliases = {L"--log", L"/log", L"-ld", L"/ld", L"-lp", L"/lp"};
const AliasList kAdditionalSettingsAliases = {L"--additionalSettings", L"/additionalSettings", L"-a", L"/a"};
const AliasList kProductAliases = {L"--product", L"/product", L"-p", L"/p"};
const AliasList kVersionAliases = {L"--version", L"/version", L"-v", L"/v"};
const AliasList kFullVersionAliases = {L"--fullversion", L"/fullversion", L"-fv", L"/fv"};
const AliasList kLanguageAliases = {L"--language", L"/language", L"-l", L"/l"};
const AliasList kInstallInfoAliases = {L"--installinfo", L"/installinfo", L"-i", L"/i"};
const AliasList kModeValues = {L"install", L"repair", L"uninstall"};

bool IsAlias(const AliasList& aliases, const std::wstring& argument) {
    for (const auto& alias : aliases) {
        if (NoCase::Equals(alias, argument)) return true;
    }
    return false;
}

// Refusing a leading dash or slash keeps an option without a value from swallowing the next
// option. It also means that no value can begin with either character.
bool IsUsableValue(const std::wstring& value) {
    return !value.empty() && value.front() != L'-' && value.front() != L'/';
}

// Each pair becomes one backslash, counted from the left: a run of four gives two, and a run of
// three also gives two.
std::wstring CollapseDoubledBackslashes(const std::wstring& text) {
    std::wstring result;
    result.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        result += text[at];
        if (text[at] == L'\\' && at + 1 < text.size() && text[at + 1] == L'\\') ++at;
    }
    return result;
}

}  // namespace

bool App::ParseCommandLine() { return ParseCommandLine(::GetCommandLineW()); }

bool App::ParseCommandLine(const wchar_t* commandLine) {
    int count = 0;
    LPWSTR* argv = ::CommandLineToArgvW(commandLine, &count);
    if (!argv) return false;
    // The argument array is one block that must be released with LocalFree; the strings are copied
    // out of it below.
    const raii::UniqueLocal owner{reinterpret_cast<HLOCAL>(argv)};
    const std::vector<std::wstring> arguments(argv, argv + count);

    // Only the program name: a valid run with no product and no settings processing, which returns
    // before the product check at the end.
    if (arguments.size() <= 1) {
        useAdditionalSettings_ = false;
        return true;
    }

    // Options that take a value, in the order they are tried.
    const std::array<std::pair<const AliasList*, std::wstring*>, 7> valueOptions = {{
        {&kSourceDirAliases, &sourceDir_},
        {&kLogAliases, &log_},
        {&kAdditionalSettingsAliases, &additionalSettings_},
        {&kProductAliases, &product_},
        {&kVersionAliases, &version_},
        {&kFullVersionAliases, &fullVersion_},
        {&kLanguageAliases, &language_},
    }};

    for (size_t at = 1; at < arguments.size(); ++at) {
        const std::wstring& argument = arguments[at];
        // Empty after the last argument, which IsUsableValue then rejects.
        const std::wstring value = at + 1 < arguments.size() ? arguments[at + 1] : std::wstring();

        if (IsAlias(kHelpAliases, argument)) {
            helpRequested_ = true;
            continue;
        }
        if (IsAlias(kModeAliases, argument)) {
            ++at;
            if (!IsUsableValue(value)) return false;
            // An unknown mode is skipped, not refused: "-m other" leaves the mode at "install", or
            // at what an earlier option set.
            if (IsAlias(kModeValues, value)) mode_ = value;
            continue;
        }
        bool taken = false;
        for (const auto& [aliases, field] : valueOptions) {
            if (!IsAlias(*aliases, argument)) continue;
            ++at;
            if (!IsUsableValue(value)) return false;
            *field = value;
            taken = true;
            break;
        }
        if (taken) continue;
        // Kept out of the table because its value needs its doubled backslashes collapsed before
        // it is stored.
        if (IsAlias(kInstallInfoAliases, argument)) {
            ++at;
            if (!IsUsableValue(value)) return false;
            installInfo_ = CollapseDoubledBackslashes(value);
        }
        // Anything else is not ours and takes no value.
    }

    if (!helpRequested_ && product_.empty()) return false;
    // Only an install is switched off here. A repair or uninstall may still find the settings file
    // kept in the installation-information folder.
    if (sourceDir_.empty() && additionalSettings_.empty() && NoCase::Equals(mode_, L"install"))
        useAdditionalSettings_ = false;
    return true;
}
