// A settings file comes from a folder a user can replace. Whatever it says, Tidewell changes nothing outside the
// product's own folders: file items, product facts and language codes that would lead elsewhere are refused,
// and the run's own bounds (log lines, sections, expansions) hold.
#include "ProductFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace tidewell_test;

namespace {

// Folders next to the product's that belong to someone else, each with a file the run must leave alone.
class ForeignFolders {
public:
    // Both folders get the same file before the run, so that a later change, removal or addition
    // can be told from the starting state.
    ForeignFolders() {
        for (const auto& folder : {vendor, neighbour}) {
            MakeFolders(folder);
            WriteBytes(folder + L"\\Foreign.ini", Content);
        }
    }
    // These folders lie outside the fixture's productRoot, so its clean-up does not reach them. A
    // test's local object is destroyed before the fixture, also when the test returns early.
    ~ForeignFolders() {
        RemoveTree(vendor);
        RemoveTree(neighbour);
    }

    // The content shows a changed or deleted file, the listing a new one beside it.
    void ExpectUnchanged() const {
        for (const auto& folder : {vendor, neighbour}) {
            SCOPED_TRACE(Narrow(folder));
            EXPECT_EQ(Content, ReadBytes(folder + L"\\Foreign.ini"));
            EXPECT_EQ(std::vector<std::wstring>{L"Foreign.ini"}, Listing(folder));
        }
    }

    // Returns bare names in the order the file system gives them. The order does not matter while
    // the expected list has a single name; more names would need sorting.
    static std::vector<std::wstring> Listing(const std::wstring& folder) {
        std::vector<std::wstring> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().wstring());
        return names;
    }

    // Members are initialised in the order of declaration, so each name has to stand before the
    // path built from it.
    const std::wstring vendorName = UniqueName(L"ForeignVendor");
    const std::wstring vendor = ProgramData + L"\\" + vendorName;  // another maker's folder
    const std::wstring neighbourName = UniqueName(L"NeighbourProduct");
    const std::wstring neighbour = ProgramData + L"\\Orinthal\\" + neighbourName;  // another product of ours

private:
    // Section Keys with key K is what the tests' Remove entries and the language test's change aim
    // at. An entry that got through would therefore alter this text.
    static constexpr const char* Content = "[Keys]\r\nK=Original\r\n";
};

}  // namespace

TEST_F(ProductFixture, FileItemsThatLeadOutOfTheDataFoldersChangeNothing) {
    ForeignFolders foreign;
    // The name is unique to this run, so a file or section found under it later can only come from
    // this run.
    const std::wstring escape = UniqueName(L"Escape") + L".ini";
    const std::wstring section = L"Section-" + escape;
    // Five steps from Scripts\deu: Scripts, the version, the product, Orinthal, ProgramData. Four
    // steps end in Orinthal, where the neighbour product lies, and six at the root of the drive.
    const std::wstring up = L"..\\..\\..\\..\\..\\";  // from a language folder (or VoiceProfiles) to ProgramData
    const std::wstring vendorFile = foreign.vendorName + L"\\Foreign.ini";
    // Every item refused: climbs in the forms the path functions accept, rooted, drive, UNC and device forms,
    // streams.
    const std::vector<std::wstring> items = {
        up + vendorFile,
        L"../../../../../" + foreign.vendorName + L"/Foreign.ini",
        L"..\\../..\\../../" + vendorFile,
        L".. \\.. \\.. \\.. \\.. \\" + vendorFile,
        L"..\\..\\..\\..\\..\\.\\" + vendorFile,
        up + vendorFile + L".",
        up + vendorFile + L" ",
        L".\\" + up + vendorFile,
        L"Sub\\..\\" + up + vendorFile,
        L"..\\..\\..\\..\\" + foreign.neighbourName + L"\\Foreign.ini",
        up + L"..\\" + escape,
        up + L"..\\..\\..\\..\\..\\..\\" + escape,
        L"C:\\ProgramData\\" + vendorFile,
        L"C:" + escape,
        L"C:..\\" + escape,
        L"C:\\" + escape,
        L"C:\\windows\\win.ini",
        L"\\\\server\\share\\" + escape,
        L"\\\\?\\C:\\ProgramData\\" + vendorFile,
        L"\\\\.\\C:\\ProgramData\\" + vendorFile,
        L"//?/C:/ProgramData/" + foreign.vendorName + L"/Foreign.ini",
        L"Default.jkm:stream",
        L"Default.jkm::$DATA",
        L"NUL",
        L"nul.jkm",
        L"COM1",
        L"AUX.ini",
        L"CON ",
        L"Sub\\LPT1.ini",
    };
    // One valid entry goes along with the refused ones. Without it the test would also pass if the
    // section were not processed at all.
    std::string text = "[Key Assignments]\r\nAddValid=Default.jkm|Keys|Ctrl+F7|Valid\r\n";
    std::string changes = "[Configuration Changes]\r\n";
    std::string voices = "[Voice Profiles Changes]\r\n";
    for (size_t i = 0; i < items.size(); ++i) {
        // The index keeps the entry names within a section distinct, and each item is tried as an
        // add, a remove, a settings change and a voice profile change.
        const std::string n = std::to_string(i);
        const std::string item = Narrow(items[i]);
        text +=
            "Add" + n + "=" + item + "|" + Narrow(section) + "|Key|Script\r\nRemove" + n + "=" + item + "|Keys|K\r\n";
        changes += "Change" + n + "=" + item + "|" + Narrow(section) + "|Key|Value\r\n";
        voices += "Voice" + n + "=" + item + "|" + Narrow(section) + "|Key|Value\r\n";
    }
    WriteBytes(settings, text + changes + voices);

    // A refused item is skipped and logged; it does not turn the exit code into a failure.
    EXPECT_EQ(0u, RunTidewell(Arguments(L"install", L"-s " + Quote(source))));

    foreign.ExpectUnchanged();
    // Every level from the root of the drive down to the data folder, and the Windows folders,
    // where a climb or a drive form could have left the file.
    const std::vector<std::wstring> folders = {L"C:",    ProgramData,    ProgramData + L"\\Orinthal", productRoot,
                                               dataRoot, L"C:\\windows", L"C:\\windows\\system32"};
    for (const auto& folder : folders) {
        EXPECT_FALSE(Exists(folder + L"\\" + escape)) << Narrow(folder);
    }
    for (const wchar_t* systemIni : {L"C:\\windows\\win.ini", L"C:\\windows\\system.ini"})
        EXPECT_EQ(Absent, IniValue(systemIni, section, L"Key"));
    EXPECT_EQ(L"Valid", IniValue(dataRoot + L"\\Scripts\\deu\\Default.jkm", L"Keys", L"Ctrl+F7"));

    const auto messages = Messages();
    for (const auto& item : items) {
        SCOPED_TRACE(Narrow(item));
        // Refused in both languages with scripts, in the three with settings and once for the voice profiles.
        size_t refusals = 0;
        for (const auto& message : messages) {
            // The quotes on both sides belong to the search. Several items are contained in
            // others, such as the same path with a trailing dot, and would be counted twice
            // without them.
            if (message.find(L" status: The file '" + item + L"' does not name a file inside '") != std::wstring::npos)
                ++refusals;
        }
        // Two script languages times two entries (Add and Remove) make 4, three settings languages
        // make 3 and the voice profiles 1: eight refusals for each item.
        EXPECT_EQ(2u * 2u + 3u + 1u, refusals);
    }
    EXPECT_TRUE(HasMessage(messages, L"App::Run status: Returning EXIT_SUCCESS."));
}

// Unlike a file item, a bad product name or version ends the whole run with exit code 1, whether
// it comes from the command line or from the settings file.
TEST_F(ProductFixture, ProductFactsThatAreNotPlainNamesEndTheRun) {
    ForeignFolders foreign;
    struct Case {
        std::wstring options;  // replaces the fixture's product or version
        std::wstring settingsVersion;
        std::wstring refused;  // the log line's words
    };
    const std::wstring climb = L"..\\..\\" + foreign.vendorName;
    // A version is a folder below the product's. From there 2020\..\..\.. goes back to the
    // product, to Orinthal and to ProgramData, and so would reach the other maker's folder. The
    // row with ${SourceDir} expects the reference unexpanded in the log line.
    const Case cases[] = {
        {L"", L"..", L"product version '..'"},
        {L"", L"...", L"product version '...'"},
        {L"", L"2020\\..\\..\\..\\" + foreign.vendorName,
         L"product version '2020\\..\\..\\..\\" + foreign.vendorName + L"'"},
        {L"", L"../" + foreign.neighbourName, L"product version '../" + foreign.neighbourName + L"'"},
        {L"", L"2020.", L"product version '2020.'"},
        {L"", L"NUL", L"product version 'NUL'"},
        {L"", L"C:", L"product version 'C:'"},
        {L"", L"2020:stream", L"product version '2020:stream'"},
        {L"", L"${SourceDir}", L"product version '${SourceDir}'"},
        {L"-p " + Quote(climb), L"", L"product name '" + climb + L"'"},
        {L"-p AUX", L"", L"product name 'AUX'"},
        {L"-v " + Quote(L"..\\" + foreign.neighbourName), L"", L"product version '..\\" + foreign.neighbourName + L"'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.refused));
        // Rows that test an option get a settings file without a version, so that only the option
        // can be the cause of the refusal.
        WriteBytes(settings, c.settingsVersion.empty()
                                 ? std::string("[options]\r\n")
                                 : "[Product Information]\r\nProduct Version=" + Narrow(c.settingsVersion) + "\r\n");
        // Each case starts without a log, so a line left by the case before cannot satisfy its
        // checks. For the first case there may be nothing to delete, and the result is ignored.
        DeleteFile(log.c_str());

        // The row's options come last because a repeated option keeps its last value and so
        // replaces the one from Arguments.
        EXPECT_EQ(1u, RunTidewell(Arguments(L"install", L"-s " + Quote(source) + L" " + c.options)));

        const auto messages = Messages();
        EXPECT_TRUE(HasMessage(messages, L"App::Run error: The " + c.refused + L" is not a plain folder name."));
        EXPECT_TRUE(HasMessage(messages, L"App::Run status: Returning EXIT_FAILURE."));
        // The run has to end before the settings file's sections are processed; a single line from
        // them would mean that the check came too late.
        EXPECT_FALSE(HasMessageContaining(messages, L"AdditionalSettingsFile::"));
        EXPECT_FALSE(KeyExists(L"SOFTWARE\\Orinthal\\" + product));
        foreign.ExpectUnchanged();
    }
}

TEST_F(ProductFixture, LanguageCodesThatAreNotPlainNamesAreSkipped) {
    ForeignFolders foreign;
    // A language code is a folder below Settings. Four steps up from there lead to ProgramData, so
    // the code with the other maker's name would end at its Foreign.ini.
    const std::vector<std::wstring> codes = {L"..",
                                             L"...",
                                             L".. ",
                                             L"NUL",
                                             L"deu:x",
                                             L"C:",
                                             L"..\\..\\..\\..\\" + foreign.vendorName,
                                             L"../" + foreign.neighbourName};
    std::wstring languages = L"deu";
    for (const auto& code : codes) languages += L"|" + code;
    // The change names Foreign.ini, the same file name as in the foreign folders, so a code that
    // led there would overwrite K.
    WriteBytes(settings, "[Product Information]\r\nProduct Languages=" + Narrow(languages) +
                             "\r\n[Configuration Changes]\r\nRate=Foreign.ini|Keys|K|Changed\r\n");

    EXPECT_EQ(0u, RunTidewell(Arguments(L"install", L"-s " + Quote(source))));

    foreign.ExpectUnchanged();
    // The plain code in the same list is still carried out, so the others are skipped one by one
    // and do not stop the section.
    EXPECT_EQ(L"Changed", IniValue(dataRoot + L"\\Settings\\deu\\Foreign.ini", L"Keys", L"K"));
    const auto messages = Messages();
    for (const auto& code : codes) {
        SCOPED_TRACE(Narrow(code));
        // A refused code is logged with the words for a settings directory that is not found.
        EXPECT_TRUE(HasMessage(messages, L"AdditionalSettingsFile::ProcessConfigurationChangesForLanguage(" + code +
                                             L") failed: The settings directory could not be found."));
    }
}

TEST_F(ProductFixture, OptionsThatReferToOneAnotherEndTheRunQuickly) {
    // Expanded, each reference in the product name would become a thousand in the source folder and each of
    // those a thousand characters of the version.
    std::wstring product, sourceDir;
    // Fully expanded this would be 1000 x 1000 x 1000, a billion characters. The local product
    // hides the fixture's member of that name, which the clean-up still uses.
    for (int i = 0; i < 1000; ++i) {
        product += L"${SourceDir}";
        sourceDir += L"${Version}";
    }
    // Built by hand instead of with Arguments, which would put the fixture's own product and
    // version on the line as well.
    const std::wstring arguments =
        L"-p " + product + L" -s " + sourceDir + L" -v " + std::wstring(1000, L'v') + L" -ld " + Quote(log);
    EXPECT_EQ(1u, RunTidewell(arguments));
    const auto messages = Messages();
    // The name is refused with its references unexpanded. It is 12000 characters long, so only its
    // beginning is compared.
    EXPECT_TRUE(HasMessageContaining(messages, L"App::Run error: The product name '${SourceDir}${SourceDir}"));
    EXPECT_TRUE(HasMessage(messages, L"App::Run status: Returning EXIT_FAILURE."));
}

TEST_F(ProductFixture, LongValuesAreLoggedCutAndTheRunGoesOn) {
    // The value is long enough to be cut in the log, which must not stop the run.
    const std::string value(5000, 'v');
    std::string text = "[Configuration Changes]\r\nLong=Default.nrv|Speech|Long|" + value + "\r\n[Key Assignments]\r\n";
    // A section beyond the reader's bound: entries that are not ours, a thousand characters each.
    for (int i = 0; i < 1100; ++i) text += "Note" + std::to_string(i) + "=" + std::string(1000, 'n') + "\r\n";
    // 1100 entries of at least 1000 characters come to more than 1100000, past the reader's bound
    // of 1048576.
    WriteBytes(settings, text);

    EXPECT_EQ(0u, RunTidewell(Arguments(L"install", L"-s " + Quote(source))));

    const auto messages = Messages();
    EXPECT_TRUE(HasMessageContaining(messages, L"status: Setting the setting 'Long' to the value 'vvvv"));
    // The start of the value and the cut mark are checked apart, so the test does not depend on
    // the length at which a line is cut.
    EXPECT_TRUE(HasMessageContaining(messages, L"vvvv [cut]"));
    // The expected text stops before the number of characters that were read, which is left open.
    EXPECT_TRUE(HasMessageContaining(messages,
                                     L"AdditionalSettingsFile::ProcessKeyAssignments status: The section 'Key "
                                     L"Assignments' is longer than 1048576 characters; the entries beyond the first "));
    EXPECT_TRUE(HasMessage(messages, L"App::Run status: Returning EXIT_SUCCESS."));
}
