// [AppConfiguration]: values under the product version's AppConfiguration key in HKLM that the installed
// product reads when it is launched and closed (arguments, keys to send, modifiers, virtual keys) and its
// welcome message.
#include "AdditionalSettingsFile.h"

#include "KeyNames.h"
#include "Logger.h"
#include "common/NoCase.h"
#include "Utility.h"
#include "TidewellNames.h"

#include "common/Raii.h"

#include <cstdio>

namespace {

const wchar_t* const kStep = L"AdditionalSettingsFile::ProcessAppConfiguration";

bool EqualsAny(const std::wstring& key, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
        if (NoCase::Equals(key, name)) return true;
    }
    return false;
}

// The byte count includes the terminator: "abc" is written as 8 bytes, and an empty value as 2.
bool SetString(HKEY key, const std::wstring& name, const std::wstring& value) {
    return ::RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const std::wstring& name, DWORD value) {
    return ::RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
           ERROR_SUCCESS;
}

}  // namespace

// Returns an empty string when the product information is unusable or the path does not fit, and
// the caller treats that as a key that could not be created.
std::wstring AdditionalSettingsFile::GetAppConfigurationKeyPath() const {
    // The product name and version name one key each, never a path of keys.
    if (!IsProductInfoValid() || !Utility::IsPlainName(productInfo_.product) ||
        !Utility::IsPlainName(productInfo_.version))
        return {};
    wchar_t buffer[MAX_PATH] = {};
    const int length = std::swprintf(buffer, MAX_PATH, L"SOFTWARE\\Orinthal\\%ls\\%ls\\AppConfiguration",
                                     productInfo_.product.c_str(), productInfo_.version.c_str());
    // swprintf returns a negative number when the text and its terminator do not fit in the
    // buffer, so a long name gives no path at all and never a shortened one that would address
    // another key.
    return length < 0 || length >= MAX_PATH ? std::wstring() : std::wstring(buffer);
}

// A section that is absent or empty is a success with nothing to do. Otherwise the key is opened
// once and each entry is written under its own name, with the name deciding the value's type. The
// handler returns true only for an entry that was written, and ApplyEntries turns those results
// into the step's own.
bool AdditionalSettingsFile::ProcessAppConfiguration() {
    SectionData sectionData;
    if (!StepMayRun(L"ProcessAppConfiguration", false)) return false;
    if (!ReadSection(L"ProcessAppConfiguration", tidewell::kAppConfigurationSection,
                     L"No Application Configuration changes were specified.", &sectionData))
        return true;

    // A 32-bit program on 64-bit Windows writes where the product, a 64-bit program, reads: the 64-bit view.
    const std::wstring keyPath = GetAppConfigurationKeyPath();
    const REGSAM view = Utility::IsWow64() ? KEY_WOW64_64KEY : 0;
    raii::RegKey key;
    // The empty path is tested first so that the registry call is never made without a subkey.
    if (keyPath.empty() || ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_WRITE | view, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
        logger_.Log(L"%ls failed: The '%ls' key could not be created.", kStep, keyPath.c_str());
        return false;
    }

    const auto setNumber = [&](const std::wstring& name, DWORD value) {
        logger_.Log(L"%ls status: Setting the '%ls' entry to '%u'.", kStep, name.c_str(), value);
        return SetNumber(key.get(), name, value);
    };
    const auto invalid = [&](const std::wstring& entry) {
        logger_.Log(L"%ls status: The entry '%ls' is invalid. Both key and value are required.", kStep, entry.c_str());
    };
    return ApplyEntries(sectionData, false, invalid, [&](const std::wstring& name, const std::wstring& value) {
        // A prefix match, so entries such as WelcomeMessage1 and WelcomeMessage2 are each stored
        // under their full name. This is the only kind of entry whose value is unescaped first.
        if (NoCase::StartsWith(name, L"WelcomeMessage")) {
            const std::wstring message = Utility::Unescape(value);
            logger_.Log(L"%ls status: Setting the Welcome message to '%ls'.", kStep, message.c_str());
            return SetString(key.get(), name, message);
        }
        // These values are stored exactly as they were read, with no unescaping.
        if (EqualsAny(name, {L"LaunchProductArguments", L"LaunchProductSendKeys", L"ExitProductSendKeys"})) {
            logger_.Log(L"%ls status: Setting the '%ls' entry to '%ls'.", kStep, name.c_str(), value.c_str());
            return SetString(key.get(), name, value);
        }
        // The modifiers are stored as one number, a REG_DWORD, and not as the text of the entry.
        if (EqualsAny(name, {L"LaunchProductModifiers", L"ExitProductModifiers"}))
            return setNumber(name, ParseModifiers(value));
        if (EqualsAny(name, {L"LaunchProductVirtualKey", L"ExitProductVirtualKey"})) {
            // Zero stands for a key that was not recognized.
            const WORD virtualKey = ParseVirtualKey(value);
            return virtualKey != 0 && setNumber(name, virtualKey);  // no key: nothing written, nothing counted
        }
        // Any name not matched above is written as a number, so a new text entry has to be added
        // to the list of string names or it would end up here as a REG_DWORD.
        return setNumber(name, ParseUnsigned(value));
    });
}
