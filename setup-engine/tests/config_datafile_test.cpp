/*
 * Drives DataFile over real XML files placed beside a loaded module and checks its return codes,
 * the records it hands out and the lines it logs. The fixture makes a scratch folder, a module in
 * it and a DataFile initialized with that module; a test then writes bytes to the module's data
 * path, calls Load and reads the records back. Initialize has to come before Load and Load before
 * the getters and iterators, and a call made too early is expected to fail with a code of its own.
 * The closing tests cover a folder path longer than MAX_PATH and files that are refused for a
 * document type or for their size.
 */
#include <gtest/gtest.h>

#include "config/DataFile.h"
#include "errors/FrameworkErrors.h"
#include "process/ModulePath.h"
#include "ModuleFolder.h"
#include "LogRecorder.h"
#include "ScratchFiles.h"
#include "ResultCodes.h"

using setup_test::ModuleFolder;
using test_support::LogRecorder;
using test_support::ScratchFolder;

namespace {

using test_support::H;
using Ids = std::vector<std::wstring>;

// The default namespace applies to the nodes placed inside as well. The "no namespace" case below
// loads the same kind of node without it, so the reader has to accept both forms.
const char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<BootstrapperApplicationData xmlns=\"http://schemas.microsoft.com/wix/2010/BootstrapperApplicationData\">\r\n";
const char kFooter[] = "</BootstrapperApplicationData>\r\n";

std::string Document(const std::string& nodes) { return kHeader + nodes + kFooter; }

// T is deduced from the member function passed in, so one helper serves records and plain strings
// alike. The HRESULT of the iteration is dropped and no logger is given: a failed walk shows only
// as a short or empty vector, which is why callers check the size before indexing.
template <typename T>
std::vector<T> Collect(const DataFile& data,
                       HRESULT (DataFile::*iterate)(const DataFile::Callback<T>&, const FailureLog&) const) {
    std::vector<T> records;
    (data.*iterate)(
        [&](const T& r) {
            // The record is copied because the reference need not outlive the callback. S_OK keeps
            // the walk quiet; another success code would be logged and a failure would end it.
            records.push_back(r);
            return S_OK;
        },
        nullptr);
    return records;
}

class DataFileTest : public testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, so no test runs on a DataFile that has no
        // module.
        ASSERT_TRUE(module.get() != nullptr);
        ASSERT_EQ(S_OK, data.Initialize(module.get()));
    }
    void TearDown() override { data.Uninitialize(); }

    // Members are destroyed in reverse order, so COM stays initialized until the DataFile and the
    // module are gone. ModuleFolder takes its path from scratch, which therefore has to be
    // declared before it.
    raii::CoInit com;
    ScratchFolder scratch;
    ModuleFolder module{scratch.path()};
    LogRecorder logger;
    DataFile data;
};

}  // namespace

// The expected values live in the XML file of the test data folder, so the two have to be changed
// together. The other fixture tests build their documents in code.
TEST_F(DataFileTest, ReadsEveryNodeKindOfTheBundlesDataFile) {
    ASSERT_TRUE(::CopyFileW((test_support::DataFolder() + L"\\BootstrapperApplicationData.xml").c_str(),
                            module.DataPath().c_str(), FALSE));
    ASSERT_EQ(S_OK, data.Load(&logger));

    Ids ids;
    EXPECT_EQ(S_OK, data.GetPackageIds(&ids));
    EXPECT_EQ((Ids{L"VCRedist2015x86", L"NARV64", L"NARV32", L"VoiceEnu", L"VoiceDeu"}), ids);
    EXPECT_EQ(5u, Collect(data, &DataFile::IterateWixComponentData).size());
    EXPECT_EQ((Ids{L"VCRedist2015x86"}), Collect(data, &DataFile::IteratePrereqComponentIds));
    // The vector still holds the five package Ids at this point. The getter has to replace them,
    // as an append would leave seven entries instead of the two groups.
    EXPECT_EQ(S_OK, data.GetComponentGroupIds(&ids));
    EXPECT_EQ((Ids{L"Runtimes", L"Voices"}), ids);  // sorted, once each

    const auto components = Collect(data, &DataFile::IterateStandardComponentData);
    // An assertion rather than an expectation, since the lines below index up to components[3] and
    // would read past the end of a shorter vector.
    ASSERT_EQ(5u, components.size());
    const StandardComponentData& main = components[0];
    EXPECT_EQ(L"NARV64", main.GetComponentId());
    EXPECT_EQ(L"NARVVersion = \"2024.2\"", main.GetRepairOnInstallCondition());
    EXPECT_FALSE(main.GetIgnoreLocalNotFound());
    EXPECT_FALSE(main.GetShared());
    EXPECT_EQ(L"VersionNT64", main.GetRunCondition());
    EXPECT_EQ(L"", main.GetComponentGroupId());
    EXPECT_EQ((Ids{L"enu", L"deu", L"fra"}), main.GetSetupLanguages());
    EXPECT_FALSE(main.GetSetupLanguageExclusive());
    EXPECT_TRUE(main.GetBlockUpdate());
    EXPECT_EQ(L"", main.GetLanguageCode());

    const StandardComponentData& x86 = components[1];  // only a few attributes: the rest default
    EXPECT_EQ(L"NOT VersionNT64", x86.GetRunCondition());
    EXPECT_EQ(L"", x86.GetRepairOnInstallCondition());
    EXPECT_TRUE(x86.GetSetupLanguages().empty());
    EXPECT_FALSE(x86.GetBlockUpdate());

    const StandardComponentData& voiceEnu = components[2];
    // The attribute holds 2 and still reads as true, so the flag cannot be a comparison with 1.
    EXPECT_TRUE(voiceEnu.GetIgnoreLocalNotFound());  // "2"
    EXPECT_TRUE(voiceEnu.GetShared());
    EXPECT_TRUE(voiceEnu.GetSetupLanguageExclusive());
    EXPECT_EQ(L"Voices", voiceEnu.GetComponentGroupId());
    EXPECT_EQ(L"1033", voiceEnu.GetLanguageCode());
    // The blank item between two commas is trimmed but kept, so the list has three entries and
    // L"ita" stays at index 2.
    EXPECT_EQ((Ids{L"deu", L"", L"ita"}), components[3].GetSetupLanguages());  // blanks only: an empty item

    const auto prefixes = Collect(data, &DataFile::IterateRemoveStrBurnVarPrefix);
    ASSERT_EQ(2u, prefixes.size());
    EXPECT_EQ(L"InstallFolder", prefixes[0].variable);
    EXPECT_EQ(L"[ProgramFiles64Folder]", prefixes[0].prefixContents);
    EXPECT_EQ(L"InstallFolderPrefixRemoved", prefixes[0].resultVariable);
    EXPECT_FALSE(prefixes[0].continueOnError);
    EXPECT_EQ(L"DataFolder", prefixes[1].variable);
    EXPECT_EQ(L"\\\\?\\", prefixes[1].prefixContents);
    EXPECT_EQ(L"", prefixes[1].resultVariable);

    std::wstring text;
    EXPECT_EQ(S_OK, data.GetRequiredOSCondition(&text));
    EXPECT_EQ(L"VersionNT >= v6.1", text);
    EXPECT_EQ(S_OK, data.GetUpgradeControlMSIComponentId(&text));
    EXPECT_EQ(L"NARV64", text);
    // Absent optional attributes, such as those of the second component, take their defaults
    // without a log line.
    EXPECT_TRUE(logger.record.Lines().empty());
}

TEST_F(DataFileTest, DocumentsLoadOrFailAsTheirNodesSay) {
    // Left without its closing slash so that a case can either add ContinueOnError or end the node
    // at once.
    const std::string prefixWithoutVariable = "<RemoveStringBurnVariablePrefix PrefixContents=\"x\" ";
    struct Case {
        const char* name;
        std::string xml;
        HRESULT expected;
    };
    // The codes tell three failures apart: a required attribute that is absent, one that is
    // present but empty, and a text that is no document of this kind. An empty optional attribute
    // is no failure. One bad node fails the whole load even after a good one, as the component
    // pair shows.
    const Case cases[] = {
        {"empty root", Document(""), S_OK},
        {"no namespace",
         "<BootstrapperApplicationData><WixPackageProperties Package=\"A\"/></BootstrapperApplicationData>", S_OK},
        {"package without Package", Document("<WixPackageProperties DisplayName=\"A\"/>"), H(0x80070490)},
        {"prerequisite without PackageId", Document("<MbaPrerequisiteSupportPackage/>"), H(0x80070490)},
        {"component without ComponentId",
         Document("<StandardComponentData ComponentId=\"A\"/><StandardComponentData Shared=\"1\"/>"), H(0x80070490)},
        {"prefix without Variable, continue", Document(prefixWithoutVariable + "ContinueOnError=\"1\"/>"), S_OK},
        {"prefix without Variable, stop", Document(prefixWithoutVariable + "/>"), H(0x80070490)},
        {"prefix without PrefixContents",
         Document("<RemoveStringBurnVariablePrefix Variable=\"v\" ContinueOnError=\"0\"/>"), H(0x80070490)},
        {"attribute names are case-sensitive", Document("<StandardComponentData componentid=\"A\"/>"), H(0x80070490)},
        {"empty Package", Document("<WixPackageProperties Package=\"\"/>"), H(0x8A280271)},
        {"empty PackageId", Document("<MbaPrerequisiteSupportPackage PackageId=\"\"/>"), H(0x8A280271)},
        {"empty ComponentId", Document("<StandardComponentData ComponentId=\"\"/>"), H(0x8A280271)},
        {"empty optional text", Document("<StandardComponentData ComponentId=\"A\" RunCondition=\"\"/>"), S_OK},
        {"another root element", "<BundleData><WixPackageProperties Package=\"A\"/></BundleData>",
         framework_errors::E_DOCUMENT_INVALID},
        {"a prefixed root element",
         "<b:BootstrapperApplicationData xmlns:b=\"urn:b\"><b:WixPackageProperties Package=\"A\"/>"
         "</b:BootstrapperApplicationData>",
         framework_errors::E_DOCUMENT_INVALID},
        {"malformed", Document("<StandardComponentData ComponentId=\"A\">"), framework_errors::E_DOCUMENT_INVALID},
        {"not XML at all", "Settings=1\r\n", framework_errors::E_DOCUMENT_INVALID},
        {"empty file", "", framework_errors::E_DOCUMENT_INVALID},
    };
    // All cases load into the same DataFile, so a failing load also has to drop what the case
    // before it left behind. "Prefix without Variable, continue" succeeds, and the "stop" case
    // right after it must not answer with those results.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module.WriteData(c.xml);
        EXPECT_EQ(c.expected, data.Load(&logger));
        Ids ids;
        // After a failed load the getters give the same codes as before a first load.
        EXPECT_EQ(SUCCEEDED(c.expected) ? S_OK : H(0x8A280145), data.GetPackageIds(&ids));
        std::wstring text = L"x";
        EXPECT_EQ(SUCCEEDED(c.expected) ? S_OK : H(0x8A280106), data.GetRequiredOSCondition(&text));
    }
}

TEST_F(DataFileTest, PrefixNodeWithoutVariableIsSkippedOnlyWithContinueOnError) {
    // Three nodes yield two records. The middle one lacks Variable but may be skipped because of
    // its ContinueOnError, so Third moves up to index 1. The value "yes" does no harm to the third
    // node, since nothing in that node fails.
    module.WriteData(
        Document("<RemoveStringBurnVariablePrefix Variable=\"First\" PrefixContents=\"a\" ContinueOnError=\"1\"/>"
                 "<RemoveStringBurnVariablePrefix PrefixContents=\"b\" ContinueOnError=\"1\"/>"
                 "<RemoveStringBurnVariablePrefix Variable=\"Third\" PrefixContents=\"c\" ContinueOnError=\"yes\" "
                 "ResultVariable=\"Done\"/>"));
    ASSERT_EQ(S_OK, data.Load(&logger));
    const auto prefixes = Collect(data, &DataFile::IterateRemoveStrBurnVarPrefix);
    ASSERT_EQ(2u, prefixes.size());
    EXPECT_EQ(L"First", prefixes[0].variable);
    EXPECT_TRUE(prefixes[0].continueOnError);
    EXPECT_EQ(L"Third", prefixes[1].variable);
    EXPECT_FALSE(prefixes[1].continueOnError);  // not a number: 0
    EXPECT_EQ(L"Done", prefixes[1].resultVariable);
    // Both lines belong to the skipped node: one for the missing attribute, one for the decision
    // to go on.
    ASSERT_EQ(2u, logger.record.Lines().size());
    EXPECT_TRUE(logger.HasWithCode(L"Failed to get Variable attribute.", H(0x80070490)));
    EXPECT_TRUE(logger.HasWithCode(L"Continuing with setup based on ContinueOnError value.", H(0x80070490)));
}

TEST_F(DataFileTest, WithoutPackageDataBothStringsAreEmpty) {
    module.WriteData(
        Document("<WixPackageProperties Package=\"A\"/><StandardComponentData ComponentId=\"A\" "
                 "ComponentGroupId=\"G\"/><StandardComponentData ComponentId=\"B\" ComponentGroupId=\"G\"/>"
                 "<StandardComponentData ComponentId=\"C\" ComponentGroupId=\"g\"/>"));
    ASSERT_EQ(S_OK, data.Load(nullptr));
    // Filled beforehand so that the empty result proves the getter cleared it, rather than left it
    // alone.
    std::wstring text = L"x";
    EXPECT_EQ(S_OK, data.GetRequiredOSCondition(&text));
    EXPECT_EQ(L"", text);
    text = L"x";
    EXPECT_EQ(S_OK, data.GetUpgradeControlMSIComponentId(&text));
    EXPECT_EQ(L"", text);
    // The stale entry has to vanish. G occurs in two components and is listed once, while g stays
    // separate, which makes two groups out of three components.
    Ids groups{L"stale"};
    EXPECT_EQ(S_OK, data.GetComponentGroupIds(&groups));
    EXPECT_EQ((Ids{L"G", L"g"}), groups);  // exact Ids: case makes two groups
}

TEST_F(DataFileTest, AMissingFileOrAFolderInItsPlaceIsAClearError) {
    // SetUp writes no data file, so nothing exists at the path yet.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), data.Load(&logger));
    // A folder at this path would satisfy a plain existence test. Load has to report it like a
    // missing file instead of trying to open it.
    ASSERT_TRUE(::CreateDirectoryW(module.DataPath().c_str(), nullptr));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), data.Load(&logger));
    EXPECT_EQ(H(0x8A280103), data.IterateWixComponentData([](const WixComponentData&) { return S_OK; }, nullptr));
}

TEST_F(DataFileTest, CallsBeforeLoadFailWithTheirOwnCodes) {
    // Two states are covered: fresh never gets a module, whereas data was initialized by SetUp but
    // has loaded nothing.
    DataFile fresh;
    EXPECT_EQ(E_INVALIDARG, fresh.Initialize(nullptr));
    EXPECT_EQ(H(0x8A280107), fresh.Load(&logger));
    Ids ids;
    std::wstring text;
    EXPECT_EQ(H(0x8A280103), data.IterateWixComponentData([](const WixComponentData&) { return S_OK; }, nullptr));
    EXPECT_EQ(H(0x8A280104), data.IteratePrereqComponentIds([](const std::wstring&) { return S_OK; }, nullptr));
    EXPECT_EQ(H(0x8A280105),
              data.IterateStandardComponentData([](const StandardComponentData&) { return S_OK; }, nullptr));
    EXPECT_EQ(H(0x8A280272),
              data.IterateRemoveStrBurnVarPrefix([](const ModifyStringBurnVariableData&) { return S_OK; }, nullptr));
    EXPECT_EQ(H(0x8A280145), data.GetPackageIds(&ids));
    EXPECT_EQ(H(0x8A280163), data.GetComponentGroupIds(&ids));
    EXPECT_EQ(H(0x8A280106), data.GetRequiredOSCondition(&text));
    EXPECT_EQ(H(0x8A280168), data.GetUpgradeControlMSIComponentId(&text));
    EXPECT_TRUE(logger.record.Lines().empty());

    // Uninitialize forgets the load.
    module.WriteData(Document(""));
    ASSERT_EQ(S_OK, data.Load(nullptr));
    // The module is forgotten along with the records: the next Load fails as on an uninitialized
    // object, and the getter as on an unloaded one. TearDown calls Uninitialize again, so a second
    // call has to be harmless.
    data.Uninitialize();
    EXPECT_EQ(H(0x8A280107), data.Load(nullptr));
    EXPECT_EQ(H(0x8A280145), data.GetPackageIds(&ids));
}

TEST_F(DataFileTest, IteratorsGoOnAfterSuccessCodesAndStopAtFailures) {
    module.WriteData(
        Document("<StandardComponentData ComponentId=\"A\"/><StandardComponentData ComponentId=\"B\"/>"
                 "<MbaPrerequisiteSupportPackage PackageId=\"A\"/>"));
    ASSERT_EQ(S_OK, data.Load(nullptr));
    // Both components are visited although each answer is S_FALSE, and the walk itself returns
    // S_OK: success codes reach the log but not the caller.
    int calls = 0;
    EXPECT_EQ(S_OK, data.IterateStandardComponentData(
                        [&](const StandardComponentData&) {
                            ++calls;
                            return S_FALSE;
                        },
                        &logger));
    EXPECT_EQ(2, calls);
    EXPECT_TRUE(logger.HasWithCode(L"Continuing IterateStandardComponentData on Success Code.", S_FALSE));
    EXPECT_EQ(E_ABORT, data.IteratePrereqComponentIds([](const std::wstring&) { return E_ABORT; }, &logger));
    EXPECT_TRUE(logger.HasWithCode(L"Stopping IteratePrereqComponentIds on Error Code.", E_ABORT));
    // The document has no WixPackageProperties node, so the failing callback is never called and
    // the walk succeeds.
    EXPECT_EQ(S_OK, data.IterateWixComponentData([](const WixComponentData&) { return E_FAIL; }, &logger));  // empty
}

// Without the fixture, because the module has to be loaded from the deep folder and not from the
// scratch folder itself.
TEST(XmlSupport, ModuleFolderLongerThanMaxPathIsFoundWhole) {
    raii::CoInit com;
    ScratchFolder scratch;
    std::wstring folder = scratch.path();
    // Each round adds 37 characters, a backslash and a 36-character name. MAX_PATH is 260, so the
    // loop ends with a folder path of at least 300 characters, while each single name stays short
    // enough for the file system.
    while (folder.size() < MAX_PATH + 40) {
        folder += L"\\abcdefghijklmnopqrstuvwxyz0123456789";
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) GTEST_SKIP() << "no folders that long here";
    }
    ModuleFolder module{folder};
    if (!module.get()) GTEST_SKIP() << "no library loads from a folder that long here";
    const std::wstring path = GetModuleFilePath(module.get());
    // Compares the complete folder, since a path cut off at a fixed buffer size would still look
    // plausible in its first part.
    EXPECT_EQ(folder, path.substr(0, path.find_last_of(L'\\')));

    module.WriteData(Document("<WixPackageProperties Package=\"Deep\"/>"));
    DataFile data;
    ASSERT_EQ(S_OK, data.Initialize(module.get()));
    ASSERT_EQ(S_OK, data.Load(nullptr));
    Ids ids;
    EXPECT_EQ(S_OK, data.GetPackageIds(&ids));
    EXPECT_EQ((Ids{L"Deep"}), ids);
}

// The data file never needs a document type: one is refused before the parser could expand its entities, in
// every encoding the file may come in, and so is a file far larger than any bundle's.
TEST_F(DataFileTest, DocumentTypesAndOversizedFilesAreRefusedBeforeParsing) {
    // Each entity from a1 to a9 refers ten times to the one before it, and a0 is ten characters
    // long. Expanded, a9 would be ten to the power of ten characters, from a file of well under a
    // thousand.
    std::string entities = "<!DOCTYPE BootstrapperApplicationData [<!ENTITY a0 \"0123456789\">";
    for (int i = 1; i < 10; ++i) {
        const std::string name = std::to_string(i);
        std::string reference = "&a";
        reference += std::to_string(i - 1);
        reference += ";";
        entities += "<!ENTITY a";
        entities += name;
        entities += " \"";
        for (int k = 0; k < 10; ++k) entities += reference;
        entities += "\">";
    }
    // The declaration names no encoding, so the same text stays valid when it is stored as UTF-16
    // below and the byte order mark announces the encoding.
    std::string expanding = "<?xml version=\"1.0\"?>";
    expanding += entities;
    expanding +=
        "]><BootstrapperApplicationData><WixPackageProperties Package=\"&a9;\"/></BootstrapperApplicationData>";
    std::string utf16 = "\xFF\xFE";
    // The text is plain ASCII, so a zero byte after each character makes it little-endian UTF-16.
    // The braces form a list of two characters; a string literal would end at the zero byte and
    // add nothing.
    for (const char c : expanding) utf16 += {c, '\0'};
    std::string bigEndian = "\xFE\xFF";
    for (const char c : expanding) bigEndian += {'\0', c};
    // Nine megabytes of spaces are valid between nodes, so the size is the only reason to refuse
    // this document. Its separate code shows that the size check answered, not the parser.
    const std::string huge = Document("<WixPackageProperties Package=\"A\"/>" + std::string(9 * 1024 * 1024, ' '));

    const struct {
        const char* name;
        std::string bytes;
        HRESULT expected;
    } cases[] = {
        {"entity expansion", expanding, framework_errors::E_DOCUMENT_INVALID},
        {"entity expansion in UTF-16", utf16, framework_errors::E_DOCUMENT_INVALID},
        {"entity expansion in big-endian UTF-16", bigEndian, framework_errors::E_DOCUMENT_INVALID},
        {"over 8 MB", huge, framework_errors::E_DOCUMENT_TOO_LARGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        module.WriteData(c.bytes);
        EXPECT_EQ(c.expected, data.Load(&logger));
    }
}
