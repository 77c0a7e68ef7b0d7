// [Devices] through the device tool (our Perimond.exe double, which records its arguments and returns the exit
// code chosen per device name) and Default.nrv, and [AppConfiguration] into the registry.
#include "ProductFixture.h"

#include "common/Raii.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tidewell_test;

namespace {

class DeviceFixture : public ProductFixture {
protected:
    DeviceFixture() {
        MakeFolders(toolFolder);
        const std::wstring doubles = BuildFolder() + L"\\test-doubles\\perimond";
        if (!::CopyFileW((doubles + L"\\Perimond.exe").c_str(), tool.c_str(), FALSE))
            throw std::runtime_error("cannot copy the device tool double");
    }
    ~DeviceFixture() override { RemoveTree(ProgramFiles + L"\\Orinthal\\" + product); }

    // The arguments of each start of the tool, as it parsed them.
    std::vector<std::vector<std::wstring>> Calls() const {
        std::vector<std::vector<std::wstring>> calls;
        const std::wstring text = ReadUtf8(toolFolder + L"\\Perimond.calls.txt");
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find(L"\r\n", start);
            const std::wstring line = text.substr(start, end - start);
            if (line.starts_with(L"call: ")) calls.emplace_back();
            if (line.starts_with(L"arg: ") && !calls.empty()) calls.back().push_back(line.substr(5));
            start = end == std::wstring::npos ? text.size() : end + 2;
        }
        return calls;
    }

    const std::wstring toolFolder = ProgramFiles + L"\\Orinthal\\" + product + L"\\" + version;
    const std::wstring tool = toolFolder + L"\\Perimond.exe";
};

std::vector<std::wstring> ToolArguments(std::initializer_list<const wchar_t*> arguments) {
    return std::vector<std::wstring>(arguments.begin(), arguments.end());
}

}  // namespace

TEST_F(DeviceFixture, DevicesAreAddedThroughTheToolAndDefaultsWrittenForEveryLanguage) {
    WriteBytes(toolFolder + L"\\Perimond.ini", "[ExitCodes]\r\nRefused=5\r\n");
    WriteBytes(settings,
               "[Devices]\r\n"
               "AddSpeechSynthesizer1=Eloquence|enu|eloq\r\n"
               "AddSpeechSynthesizer2=Vocalizer|deu|voc|Anna|Premium|HKLM\\Voices\r\n"
               "AddBrailleDisplay1=Focus|enu|focus|usb|||tail|with|bars\r\n"
               "AddBrailleDisplay2=TwoItems|enu\r\n"
               "AddSpeechSynthesizer3=NoLanguage||drv\r\n"
               "AddBrailleDisplayRefused=Refused|enu|drv\r\n"
               "addspeechsynthesizerQuoted=Evil\" /uninstall /all \"x|C:\\Voices\\|d\\\"q\r\n"
               "AddSpeechSynthesizer9\r\n"
               "SetActiveVoiceProfile=Profile A\r\n"
               "SetActiveVoiceProfile2=Ignored\r\n"
               "SetDefaultBrailleDisplay=Focus 40\r\n"
               "Other=passed over\r\n");

    EXPECT_EQ(0u, RunTidewell(Arguments(L"install", L"-s " + Quote(source))));

    // Only the optional items that are given appear; the sixth keeps the rest of the text; no item adds a
    // switch of its own.
    const std::vector<std::vector<std::wstring>> expected = {
        ToolArguments({L"/admin", L"/install", L"/type", L"s", L"/action", L"a", L"/d", L"eloq", L"/n", L"Eloquence",
                       L"/l", L"enu"}),
        ToolArguments({L"/admin", L"/install", L"/type", L"s", L"/action", L"a", L"/d", L"voc", L"/n", L"Vocalizer",
                       L"/l", L"deu", L"/p", L"Anna", L"/ps", L"Premium", L"/reg", L"HKLM\\Voices"}),
        ToolArguments({L"/admin", L"/install", L"/type", L"b", L"/action", L"a", L"/d", L"focus", L"/n", L"Focus",
                       L"/l", L"enu", L"/p", L"usb", L"/reg", L"|tail|with|bars"}),
        ToolArguments({L"/admin", L"/install", L"/type", L"b", L"/action", L"a", L"/d", L"drv", L"/n", L"Refused",
                       L"/l", L"enu"}),
        ToolArguments({L"/admin", L"/install", L"/type", L"s", L"/action", L"a", L"/d", L"d\\\"q", L"/n",
                       L"Evil\" /uninstall /all \"x", L"/l", L"C:\\Voices\\"}),
    };
    EXPECT_EQ(expected, Calls());

    const std::wstring settingsRoot = dataRoot + L"\\Settings\\";
    for (const wchar_t* lang : {L"deu", L"fra", L"enu"}) {
        SCOPED_TRACE(lang);
        EXPECT_EQ(L"Profile A",
                  IniValue(settingsRoot + lang + L"\\Default.nrv", L"Voice Profiles", L"ActiveVoiceProfileName"));
        EXPECT_EQ(L"Focus 40", IniValue(settingsRoot + lang + L"\\Default.nrv", L"Options", L"BrailleDisplay"));
    }

    const auto messages = Messages();
    const std::wstring step = L"AdditionalSettingsFile::ProcessDevices status: ";
    const std::wstring add = L"AdditionalSettingsFile::AddDeviceUsingPerimond ";
    const std::vector<std::wstring> lines = {
        add + L"status: Adding the device Eloquence.",
        L"Utility::Run status: Launching \"" + tool +
            L"\" with arguments [/admin /install /type s /action a /d \"eloq\" /n \"Eloquence\" /l \"enu\"].",
        L"AdditionalSettingsFile::ParseAddDevice failed: The syntax was incorrect.",
        step + L"Failed to add the speech synthesizer.",
        add + L"failed: Could not add the device. Perimond returned 5.",
        step + L"Failed to add the Braille display.",
        L"ProcessDevices - Setting the active voice profile to 'Profile A'.",
    };
    for (const auto& line : lines) EXPECT_TRUE(HasMessage(messages, line)) << std::string(line.begin(), line.end());
    // One failure message each: the two-item entry fails in the parser, the entry without a language in the
    // tool step; the voice profile is written once per language; the second Set key is passed over.
    EXPECT_EQ(1, std::count(messages.begin(), messages.end(), step + L"Failed to add the speech synthesizer."));
    EXPECT_EQ(1, std::count(messages.begin(), messages.end(), step + L"Failed to add the Braille display."));
    EXPECT_EQ(3, std::count(messages.begin(), messages.end(),
                            L"ProcessDevices - Setting the active voice profile to 'Profile A'."));
    EXPECT_FALSE(HasMessageContaining(messages, L"Ignored"));
    EXPECT_TRUE(HasMessage(messages, L"App::Run status: Returning EXIT_SUCCESS."));
}

TEST_F(DeviceFixture, ADeviceStepThatCannotRunTheToolFails) {
    struct Case {
        std::string entry;
        bool toolPresent;
        std::wstring message;
    };
    const Case cases[] = {
        // the tool goes in the last case
        {"AddSpeechSynthesizer1=Eloquence|enu|" + std::string(600, 'd'), true,
         L"AdditionalSettingsFile::AddDeviceUsingPerimond failed: The arguments for the device Eloquence are longer "
         L"than 511 characters."},
        {"AddSpeechSynthesizer1=Eloquence|enu|eloq", false,
         L"AdditionalSettingsFile::AddDeviceUsingPerimond failed: The Perimond could not be found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.substr(0, 40));
        if (!c.toolPresent) ::DeleteFileW(tool.c_str());
        WriteBytes(settings, "[Devices]\r\n" + c.entry + "\r\n");
        ::DeleteFileW(log.c_str());

        // The copy of the settings file still succeeds, so the run does.
        EXPECT_EQ(0u, RunTidewell(Arguments(L"install", L"-s " + Quote(source))));
        const auto messages = Messages();
        EXPECT_TRUE(HasMessage(messages, c.message));
        EXPECT_TRUE(HasMessage(
            messages, L"AdditionalSettingsFile::ProcessDevices status: Failed to add the speech synthesizer."));
        EXPECT_TRUE(Calls().empty());
    }
}

TEST_F(DeviceFixture, AppConfigurationValuesLandInTheRegistry) {
    WriteBytes(settings,
               "[AppConfiguration]\r\n"
               "WelcomeMessage=Hello\\tWorld\\x041!\r\n"
               "WelcomeMessageDeu=Hallo\r\n"
               "LaunchProductArguments=/q /x \"y\"\r\n"
               "launchproductsendkeys=^{F5}\r\n"
               "LaunchProductModifiers=MOD_CONTROL|MOD_ALT\r\n"
               "ExitProductModifiers=6\r\n"
               "LaunchProductVirtualKey=vk_f5\r\n"
               "ExitProductVirtualKey=255\r\n"
               "SpeechRate=0x10\r\n"
               "Volume=loud\r\n"
               "Broken\r\n");
    CreateKey(appConfigurationKey);
    SetRegistryString(appConfigurationKey, L"Kept", L"before");

    EXPECT_EQ(0u, RunTidewell(Arguments(L"install", L"-s " + Quote(source))));

    raii::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, appConfigurationKey.c_str(), 0, KEY_READ, key.put()));
    const auto text = [&](const wchar_t* name) {
        wchar_t buffer[256] = {};
        DWORD size = sizeof buffer - sizeof(wchar_t);
        DWORD type = 0;
        if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
                ERROR_SUCCESS ||
            type != REG_SZ)
            return Absent;
        return std::wstring(buffer);
    };
    const auto number = [&](const wchar_t* name) -> long long {
        DWORD value = 0;
        DWORD size = sizeof value;
        DWORD type = 0;
        if (::RegQueryValueExW(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            return -1;
        return value;
    };
    EXPECT_EQ(L"Hello\tWorldA!", text(L"WelcomeMessage"));
    EXPECT_EQ(L"Hallo", text(L"WelcomeMessageDeu"));
    EXPECT_EQ(L"/q /x \"y\"", text(L"LaunchProductArguments"));
    EXPECT_EQ(L"^{F5}", text(L"launchproductsendkeys"));
    EXPECT_EQ(L"before", text(L"Kept"));
    struct Case {
        const wchar_t* name;
        long long value;  // -1: no such value
    };
    const Case numbers[] = {
        {L"LaunchProductModifiers", 3},
        {L"ExitProductModifiers", 6},
        {L"LaunchProductVirtualKey", 0x74},
        {L"ExitProductVirtualKey", -1},
        {L"SpeechRate", 16},
        {L"Volume", 0},
        {L"Broken", -1},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, number(c.name));
    }

    const auto messages = Messages();
    const std::wstring step = L"AdditionalSettingsFile::ProcessAppConfiguration status: ";
    for (const std::wstring& line : {
             step + L"Setting the Welcome message to 'Hello\tWorldA!'.",
             step + L"Setting the 'LaunchProductArguments' entry to '/q /x \"y\"'.",
             step + L"Setting the 'LaunchProductModifiers' entry to '3'.",
             step + L"Setting the 'LaunchProductVirtualKey' entry to '116'.",
             step + L"Setting the 'Volume' entry to '0'.",
             step + L"The entry 'Broken' is invalid. Both key and value are required.",
         }) {
        EXPECT_TRUE(HasMessage(messages, line)) << std::string(line.begin(), line.end());
    }
    EXPECT_FALSE(HasMessageContaining(messages, L"'ExitProductVirtualKey'"));
}
