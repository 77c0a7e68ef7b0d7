// [Devices]: speech synthesizers and braille displays added through the product's device tool, and the active
// voice profile and default braille display written into each product language's Default.nrv.
#include "AdditionalSettingsFile.h"

#include "Logger.h"
#include "common/NoCase.h"
#include "Utility.h"
#include "TidewellNames.h"

namespace {

// The tool's argument text, terminator included.
constexpr size_t kMaxDeviceArguments = 512;

// The switches of the device tool for items 1 to 6 of an entry.
const wchar_t* const kItemSwitches[6] = {L" /n ", L" /l ", L" /d ", L" /p ", L" /ps ", L" /reg "};

}  // namespace

// Entries are applied one by one, and each handler's result tells ApplyEntries whether that entry
// took effect. Adding a device starts the product's device tool; the two "Set" entries write a
// profile value into each language's settings file instead.
bool AdditionalSettingsFile::ProcessDevices() {
    SectionData sectionData;
    if (!StepMayRun(L"ProcessDevices", true)) return false;
    if (!ReadSection(L"ProcessDevices", tidewell::kDevicesSection, L"No device changes were specified.", &sectionData))
        return true;

    // A syntax error is logged by ParseAddDevice, so the `failed` text is added only when the
    // entry was well formed and the tool step did not succeed.
    const auto addDevice = [this](const std::wstring& value, wchar_t type, const wchar_t* failed) {
        DeviceEntry entry;
        if (!ParseAddDevice(value, type, &entry)) return false;
        if (AddDeviceUsingPerimond(entry)) return true;
        logger_.Log(L"AdditionalSettingsFile::ProcessDevices status: %ls", failed);
        return false;
    };
    // Invalid entries are passed over without a message.
    return ApplyEntries(sectionData, false, {}, [&](const std::wstring& key, const std::wstring& value) {
        // Prefix matches, so one section can hold several numbered entries such as
        // AddBrailleDisplay1 and AddBrailleDisplay2. The two "Set" keys below must match whole.
        if (NoCase::StartsWith(key, L"AddSpeechSynthesizer"))
            return addDevice(value, L's', L"Failed to add the speech synthesizer.");
        if (NoCase::StartsWith(key, L"AddBrailleDisplay"))
            return addDevice(value, L'b', L"Failed to add the Braille display.");
        // One language written is enough for the entry to count as applied.
        if (NoCase::Equals(key, L"SetActiveVoiceProfile"))
            return WriteDefaultSettingForEachLanguage(
                       tidewell::kActiveVoiceProfileSection, tidewell::kActiveVoiceProfileKey, value,
                       L"ProcessDevices - Setting the active voice profile to '%ls'.") > 0;
        if (NoCase::Equals(key, L"SetDefaultBrailleDisplay"))
            return WriteDefaultSettingForEachLanguage(tidewell::kBrailleDisplaySection, tidewell::kBrailleDisplayKey,
                                                      value, nullptr) > 0;
        return false;
    });
}

// Returns how many languages were written. A language that fails is logged and passed over, so
// with "deu|fra|enu" and no settings folder for fra the result is 2.
int AdditionalSettingsFile::WriteDefaultSettingForEachLanguage(const wchar_t* section, const wchar_t* key,
                                                               const std::wstring& value, const wchar_t* statusFormat) {
    int written = 0;
    for (const auto& lang : Utility::Split(productInfo_.languages)) {
        if (lang.empty()) continue;
        const std::wstring settings = GetLanguageSettingsDirectory(lang);
        std::wstring target;
        // JoinInside has to succeed before `target` is used; both this and a missing folder are
        // reported as a settings directory that was not found.
        if (settings.empty() || !Utility::JoinInside(settings, tidewell::kDefaultSettingsFile, &target)) {
            logger_.Log(L"AdditionalSettingsFile::ProcessDevices status: The settings directory could not be found.");
            continue;
        }
        // The status text comes from the caller and must hold exactly one %ls, for the value; null
        // means no message.
        if (statusFormat) logger_.Log(statusFormat, value.c_str());
        if (::WritePrivateProfileStringW(section, key, value.c_str(), target.c_str()))
            ++written;
        else
            logger_.Log(L"AdditionalSettingsFile::ProcessDevices status: Write failed: %#x", ::GetLastError());
    }
    return written;
}

// Items 0 to 2 are required and 3 to 5 are optional. This checks only how many there are;
// AddDeviceUsingPerimond rejects required items that are empty.
bool AdditionalSettingsFile::ParseAddDevice(const std::wstring& value, wchar_t type, DeviceEntry* entry) {
    std::vector<std::wstring> items;
    if (Utility::SplitLimited(&items, value, 6) < 3) {
        logger_.Log(L"AdditionalSettingsFile::ParseAddDevice failed: The syntax was incorrect.");
        return false;
    }
    *entry = DeviceEntry{};
    // Set after the entry is cleared, since clearing would wipe it. Items that were not given stay
    // empty, which later leaves out their switches.
    entry->type = type;
    for (size_t i = 0; i < items.size(); ++i) entry->items[i] = items[i];
    return true;
}

// Builds the device tool's command line from the entry and runs it. Any result other than 0 from
// the tool is a failure.
bool AdditionalSettingsFile::AddDeviceUsingPerimond(const DeviceEntry& entry) {
    if ((entry.type != L'b' && entry.type != L's') || entry.items[0].empty() || entry.items[1].empty() ||
        entry.items[2].empty())
        return false;
    if (!IsProductInfoValid()) {
        logger_.Log(L"AdditionalSettingsFile::AddDeviceUsingPerimond failed: productInfo is invalid.");
        return false;
    }
    const std::wstring tool = ProductPath(programFilesPath_, tidewell::kDeviceToolFile);
    // A folder with the tool's name would pass the existence test, so it is excluded separately.
    if (tool.empty() || !Utility::PathExists(tool) || Utility::IsDirectory(tool)) {
        logger_.Log(L"AdditionalSettingsFile::AddDeviceUsingPerimond failed: The Perimond could not be found.");
        return false;
    }

    // Every item is one quoted argument of the tool, written so that no quote or backslash in it can end the
    // argument early and add switches of its own.
    std::wstring arguments = L"/admin /install /type ";
    arguments += entry.type;
    arguments += L" /action a";
    // The required switches go out as /d, /n, /l: items A, B and C become /d with C, /n with A and
    // /l with B. An index selects both the switch and the item, so the switch table must keep the
    // order of the items.
    for (const size_t item : {2u, 0u, 1u}) arguments += kItemSwitches[item] + Utility::QuoteArgument(entry.items[item]);
    for (const size_t item : {3u, 4u, 5u}) {
        if (!entry.items[item].empty()) arguments += kItemSwitches[item] + Utility::QuoteArgument(entry.items[item]);
    }
    // The limit counts the terminator, so 511 characters is the longest text accepted. A longer
    // one is refused, not cut, because a cut could drop a switch or split a quoted argument.
    if (arguments.size() >= kMaxDeviceArguments) {
        logger_.Log(
            L"AdditionalSettingsFile::AddDeviceUsingPerimond failed: The arguments for the device %ls are longer "
            L"than %zu characters.",
            entry.items[0].c_str(), kMaxDeviceArguments - 1);
        return false;
    }

    logger_.Log(L"AdditionalSettingsFile::AddDeviceUsingPerimond status: Adding the device %ls.",
                entry.items[0].c_str());
    const DWORD result = Utility::Run(logger_, tool, arguments);
    if (result != 0) {
        // The result is logged as a signed number, so 0xFFFFFFFF appears as -1.
        logger_.Log(
            L"AdditionalSettingsFile::AddDeviceUsingPerimond failed: Could not add the device. Perimond returned %d.",
            static_cast<int>(result));
        return false;
    }
    return true;
}
