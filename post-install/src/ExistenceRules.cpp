// Whether a component's installer runs: its "CheckExistence" rules and the installed-version state.
#include "InstallUtility.h"

#include "FileVersion.h"
#include "common/NoCase.h"
#include "Utility.h"

#include "common/Raii.h"

#include <msi.h>

#include <cerrno>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <optional>

namespace {

// A rule is "Type|Rule|Value"; rules are separated by ";". Elements after the third are ignored.
struct Rule {
    std::wstring type;
    std::optional<int> rule;  // none when the element holds no number
    std::wstring value;
};

// A Rule element: a decimal integer after optional blanks and a sign, with anything after its digits ignored.
// No digits, or a number beyond int, is no rule number: read as 0 it would skip the installer as if its
// product were there.
std::optional<int> ParseRuleNumber(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return std::nullopt;
    // Steps over one sign so that the next check sees the first digit: in " -1x" `first` is 1,
    // `digits` is 2 and the number read is -1.
    const size_t digits = first + (text[first] == L'-' || text[first] == L'+' ? 1 : 0);
    if (digits >= text.size() || !std::iswdigit(text[digits])) return std::nullopt;
    // wcstol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // reject a good number.
    errno = 0;
    const long value = std::wcstol(text.c_str(), nullptr, 10);
    // Where long is as wide as int, as on Windows, overflow returns a limit that passes both range
    // tests; only ERANGE tells it apart.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// Only the first two fields of the version count; build and revision are ignored. The system
// weighs major before minor, so a wanted 6.1 is met by 10.0 although its minor number is smaller.
bool IsOsVersionAtLeast(const FileVersion& version) {
    OSVERSIONINFOEXW wanted = {};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = version.Major();
    wanted.dwMinorVersion = version.Minor();
    wanted.wServicePackMajor = 0;
    ULONGLONG mask = 0;
    // Each call adds one condition to the mask it is given, so the results must be chained.
    mask = ::VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return ::VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) != FALSE;
}

// The installed version of a product, read into a buffer of `capacity` characters; empty when it is unknown or
// does not fit.
std::wstring InstalledVersion(const std::wstring& productCode, DWORD capacity) {
    std::vector<wchar_t> buffer(capacity, L'\0');
    DWORD size = capacity;
    if (productCode.empty() ||
        ::MsiGetProductInfoW(productCode.c_str(), INSTALLPROPERTY_VERSIONSTRING, buffer.data(), &size) != ERROR_SUCCESS)
        return {};
    return buffer.data();
}

bool IsAtLeast(const std::wstring& version, const std::wstring& minimum) {
    return FileVersion(version).Compare(FileVersion(minimum)) >= 0;
}

}  // namespace

// Asks the CheckExistence rules first, then compares the installer with what is installed.
// `reinstall` is only ever set to true here, so the caller must pass it in as false; RunInstaller
// hands it on to AddToArguments, which adds the REINSTALL properties.
bool InstallUtility::ShouldRunInstaller(const std::wstring& mode, const std::wstring& installerPath,
                                        const ComponentInfo& info, bool* reinstall) {
    bool skipIfInstalled = !(info.forceRun || NoCase::Equals(mode, L"repair"));
    const int existence = RunCheckExistence(info.checkExistence, info.productCode);
    Log(L"InstallUtility::ShouldRunInstaller status: RunCheckExistence result: %d", existence);
    // A skip from the rules is final: it comes before the mode is looked at, so it also stops an
    // uninstall, a repair and a forced run.
    if (existence == kExistenceSkip) {
        Log(L"InstallUtility::ShouldRunInstaller status: Skipping this installer because of CheckExistence rules.");
        return false;
    }
    if (existence == kExistenceRun) skipIfInstalled = false;
    Log(L"InstallUtility::ShouldRunInstaller status: Skip if installed? %d.", skipIfInstalled ? 1 : 0);

    const int state = GetInstallerVersionState(installerPath, info.productCode, info.upgradeCode);
    // An uninstall depends on the installed state alone; the skip flag and `reinstall` play no
    // part in it.
    if (NoCase::Equals(mode, L"uninstall")) return state != kInstalledAbsent;

    if (state == kInstalledSame || state == kInstalledNewer) {
        if (skipIfInstalled) {
            Log(L"InstallUtility::ShouldRunInstaller status: Skipping this installer because of version.");
            return false;
        }
        Log(L"InstallUtility::ShouldRunInstaller status: Installer is the same or newer but bypassing the skip.");
        // Set only when the rules asked for the run. A repair or forced run without that request
        // goes ahead with the arguments it was given.
        if (existence == kExistenceRun) *reinstall = true;
        return true;
    }
    // A state that is neither same, newer nor older runs the installer as a plain installation.
    if (state == kInstalledOlder) *reinstall = true;
    return true;
}

// Applies the rules from left to right. The first unmet requirement ends the walk with a skip;
// otherwise later rules can change what earlier ones asked for, so their order matters. In
// "RegKey|1|HKLM\Software\Sample;File|4|C:\Sample.exe", with the key present and the file absent,
// the first rule asks to run and the second cancels that, giving no opinion. Reversed, the same
// two rules end in a request to run.
int InstallUtility::RunCheckExistence(const std::wstring& checkExistence, const std::wstring& productCode) {
    if (checkExistence.empty()) return kExistenceNoOpinion;
    int outcome = kExistenceNoOpinion;
    for (const auto& text : Utility::Split(checkExistence, L';')) {
        const std::vector<std::wstring> elements = Utility::Split(text, L'|');
        // An incomplete rule is dropped without a log entry and leaves the outcome as it was.
        if (elements.size() < 3) continue;
        const Rule rule{elements[0], ParseRuleNumber(elements[1]), elements[2]};

        bool test = false;
        if (NoCase::Equals(rule.type, L"RegKey")) {
            Log(L"InstallUtility::RunCheckExistence status: Checking the registry key '%ls'.", rule.value.c_str());
            test = DoesRegKeyExist(rule.value);
        } else if (NoCase::Equals(rule.type, L"File")) {
            Log(L"InstallUtility::RunCheckExistence status: Checking the file '%ls'.", rule.value.c_str());
            // Only File values pass through ExpandPath; the other types use their text as written.
            const std::wstring path = ExpandPath(rule.value);
            test = Utility::PathExists(path);
        } else if (NoCase::Equals(rule.type, L"OS")) {
            Log(L"InstallUtility::RunCheckExistence status: Checking the operating system version against '%ls'.",
                rule.value.c_str());
            test = IsOsVersionAtLeast(FileVersion(rule.value));
        } else if (NoCase::Equals(rule.type, L"Platform")) {
            Log(L"InstallUtility::RunCheckExistence status: Checking the platform against '%ls'.", rule.value.c_str());
            // Only the exact text "64" can match; "32" is false on every system. To require 32-bit
            // Windows a rule must be "Platform|0|64", which skips when the test is true.
            test = rule.value == L"64" && Is64BitWindows();
        } else if (NoCase::Equals(rule.type, L"ProductVersion")) {
            Log(L"InstallUtility::RunCheckExistence status: Checking the product version against '%ls'.",
                rule.value.c_str());
            // The capacity includes the terminating null, so a version of up to 48 characters
            // fits; a longer one counts as unknown.
            const std::wstring installed = InstalledVersion(productCode, 49);
            // A product with no known version fails the test whatever the minimum, so rule 1 skips
            // the installer for it and rule 0 lets it through.
            test = !installed.empty() && IsAtLeast(installed, rule.value);
        } else if (NoCase::Equals(rule.type, L"NETFrameworkVersion")) {
            Log(L"InstallUtility::RunCheckExistence status: Checking the .NET Framework version against '%ls'.",
                rule.value.c_str());
            const std::wstring installed = GetNetFramework4Version();
            test = !installed.empty() && IsAtLeast(installed, rule.value);
        } else {
            Log(L"InstallUtility::RunCheckExistence status: Ignoring unknown type '%ls'.", rule.type.c_str());
            continue;
        }
        // Reached after the test has been made, so a rule without a usable number still logs its
        // check but cannot affect the outcome.
        if (!rule.rule) {
            Log(L"InstallUtility::RunCheckExistence status: Unknown rule value '%ls'.", elements[1].c_str());
            continue;
        }
        Log(L"InstallUtility::RunCheckExistence status: Rule: %d; Result: %d.", *rule.rule, test ? 1 : 0);

        // Rules 0 and 1 require the test false or true and then ask to run even when installed; 2 and 3 ask
        // for that when the test is false or true; 4 and 5 require it false or true and cancel that request.
        const auto lower = [&outcome] { outcome = std::min(outcome, kExistenceRun); };
        switch (*rule.rule) {
            case 0:
                if (test) return kExistenceSkip;
                lower();
                break;
            case 1:
                if (!test) return kExistenceSkip;
                lower();
                break;
            case 2:
                if (!test) lower();
                break;
            case 3:
                if (test) lower();
                break;
            // Rules 4 and 5 erase only the requests made before them; a rule that follows can ask
            // to run again.
            case 4:
                if (test) return kExistenceSkip;
                outcome = kExistenceNoOpinion;
                break;
            case 5:
                if (!test) return kExistenceSkip;
                outcome = kExistenceNoOpinion;
                break;
            default:
                Log(L"InstallUtility::RunCheckExistence status: Unknown rule value '%d'.", *rule.rule);
                break;
        }
    }
    return outcome;
}

// Tests for a key, not for a value inside one: the whole text after the root is the key's path. A
// text without a backslash is false, even a bare root such as "HKLM".
bool InstallUtility::DoesRegKeyExist(const std::wstring& value) {
    const auto backslash = value.find(L'\\');
    if (backslash == std::wstring::npos) return false;
    const std::wstring root = value.substr(0, backslash);
    struct Hive {
        const wchar_t* shortName;
        const wchar_t* longName;
        HKEY key;
    };
    static const Hive kHives[] = {
        {L"HKCR", L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},     {L"HKCU", L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {L"HKLM", L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},   {L"HKU", L"HKEY_USERS", HKEY_USERS},
        {L"HKCC", L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    };
    // Stays in force when the root is not a known hive name; the whole text is then the path, so
    // "Software\Sample" is looked up under HKEY_LOCAL_MACHINE.
    HKEY hive = HKEY_LOCAL_MACHINE;
    std::wstring path = value;
    for (const auto& candidate : kHives) {
        if (NoCase::Equals(root, candidate.shortName) || NoCase::Equals(root, candidate.longName)) {
            hive = candidate.key;
            // For "HKCU\Software\Sample" the backslash is at 4 and the path becomes
            // "Software\Sample".
            path = value.substr(backslash + 1);
            break;
        }
    }
    raii::RegKey key;
    // Looks in the 32-bit registry view on 64-bit Windows too, so a key that exists only in the
    // 64-bit view of HKLM\Software is not found.
    const LONG result = ::RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, key.put());
    Log(L"InstallUtility::DoesRegKeyExist status: RegOpenKeyEx result: %d", static_cast<int>(result));
    // Every failure counts as absent, a key the user may not read included.
    return result == ERROR_SUCCESS;
}
