// Tidewell's log: where it goes, its UTF-8 lines with a byte-order mark, and a message too long for its buffer.
#include "Logger.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace tidewell_test;

namespace {

// Points GetTempPathW at a test folder for the scope.
class TempOverride {
public:
    // Both variables are set because GetTempPathW looks at TMP before TEMP; changing TEMP alone
    // could leave the real folder in use.
    explicit TempOverride(const std::wstring& folder) {
        ::SetEnvironmentVariableW(L"TMP", folder.c_str());
        ::SetEnvironmentVariableW(L"TEMP", folder.c_str());
    }
    ~TempOverride() {
        ::SetEnvironmentVariableW(L"TMP", saved_.c_str());
        ::SetEnvironmentVariableW(L"TEMP", saved_.c_str());
    }

private:
    // A default member initializer runs before the constructor body, so this reads TEMP before it
    // is overwritten.
    std::wstring saved_ = [] {
        wchar_t buffer[MAX_PATH] = {};
        ::GetEnvironmentVariableW(L"TEMP", buffer, MAX_PATH);
        return std::wstring(buffer);
    }();
};

// The file name expected whenever the option does not supply one: for a folder, an empty option or
// an unusable path.
const wchar_t* const OwnLogName = L"tidewell_units.log";

}  // namespace

TEST(Logger, ChoosesTheLogFileFromTheOption) {
    ScratchFolder temp;
    ScratchFolder fallback;
    // Declared after the fallback folder and so destroyed before it: the variables are restored
    // before the folder they point to goes away.
    TempOverride override(fallback.path());

    struct Case {
        std::wstring option;
        std::wstring expectedFile;
    };
    const Case cases[] = {
        {temp / L"Logs\\Setup_Tidewell.log", temp / L"Logs\\Setup_Tidewell.log"},  // a file; its folder is made
        {temp / L"Missing\\Folder", temp / L"Missing\\Folder\\" + OwnLogName},     // a folder is made
        {temp.path(), temp / OwnLogName},
        {L"", fallback / OwnLogName},
        {L"Q:\\NoSuchDrive\\Setup.log", fallback / OwnLogName},  // folder cannot be made
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        Logger logger;
        // Init also succeeds when it has to fall back to the temporary folder; GetLogFile is what
        // tells where the log really went.
        EXPECT_TRUE(logger.Init(c.option));
        EXPECT_TRUE(logger.IsEnabled());
        EXPECT_EQ(c.expectedFile, logger.GetLogFile());
        logger.Log(L"Test status: %ls %d", L"line", 1);
        // The logger is still open here, so its line must already be in the file and readable by
        // others.
        EXPECT_TRUE(HasMessage(LogMessages(c.expectedFile), L"Test status: line 1"));
    }
}

TEST(Logger, WritesUtf8LinesAndOneByteOrderMark) {
    ScratchFolder temp;
    const std::wstring file = temp / L"Tidewell.log";
    // The second run opens the file left by the first. It must append and must not write another
    // byte-order mark in the middle.
    for (int run = 0; run < 2; ++run) {
        Logger logger;
        ASSERT_TRUE(logger.Init(file));
        logger.Log(L"App::Run status:\n    Mode: %ls\n    Count: %zu, %#x", L"install", size_t{3}, 0x57u);
        logger.Log(L"Unicode status: %ls", L"\u00e9\u4e2d");
        logger.Log(L"");  // nothing for an empty format
    }
    const std::string bytes = ReadBytes(file);
    ASSERT_EQ(0u, bytes.find("\xEF\xBB\xBF"));
    EXPECT_EQ(std::string::npos, bytes.find("\xEF\xBB\xBF", 3));
    EXPECT_NE(std::string::npos, bytes.find("Unicode status: \xC3\xA9\xE4\xB8\xAD\r\n"));

    const auto messages = LogMessages(file);
    // Two messages from each of two runs; the empty format adds none. Line breaks inside a message
    // do not split it.
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ(L"App::Run status:\n    Mode: install\n    Count: 3, 0x57", messages[0]);
    EXPECT_EQ(messages[0], messages[2]);
    EXPECT_EQ(L"Unicode status: \u00e9\u4e2d", messages[3]);
    // Each line: "YYYY-MM-DDTHH:MM:SS:mmm - text".
    EXPECT_EQ('T', bytes[3 + 10]);
    // The offset is 3 bytes of byte-order mark plus a 23-character timestamp: 10 for the date, 1
    // for the T, 8 for the time, 1 colon and 3 for the milliseconds.
    EXPECT_EQ(" - ", bytes.substr(3 + 23, 3));
}

TEST(Logger, AMessageLongerThanItsBufferIsCutAndMarkedAndLoggingGoesOn) {
    ScratchFolder temp;
    const std::wstring file = temp / L"Tidewell.log";
    Logger logger;
    ASSERT_TRUE(logger.Init(file));
    logger.Log(L"First status.");
    const std::wstring huge(5000, L'x');  // the buffer of a short format holds 4096 characters, terminator included
    logger.Log(L"Long status: %ls", huge.c_str());
    const std::wstring longFormat = L"Format %ls " + std::wstring(500, L'f');  // 10 times its length: 5110
    logger.Log(longFormat.c_str(), huge.c_str());
    EXPECT_TRUE(logger.IsEnabled());
    logger.Log(L"After status.");

    const auto messages = LogMessages(file);
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ(L"First status.", messages[0]);
    // Of 4096 characters one is the terminator, leaving 4095. The prefix takes 13 and the mark 6,
    // so 4076 of the 5000 x remain.
    EXPECT_EQ(L"Long status: " + std::wstring(4095 - 13 - 6, L'x') + L" [cut]", messages[1]);
    // 5109 characters: the formatted text up to the mark.
    EXPECT_EQ(L"Format " + huge + L" " + std::wstring(5109 - 7 - 5000 - 1 - 6, L'f') + L" [cut]", messages[2]);
    EXPECT_EQ(L"After status.", messages[3]);
}

// Logging before Init must be harmless: the message is dropped and no log file is chosen.
TEST(Logger, NothingIsWrittenBeforeInit) {
    Logger logger;
    logger.Log(L"Lost status.");
    EXPECT_FALSE(logger.IsEnabled());
    EXPECT_TRUE(logger.GetLogFile().empty());
}
