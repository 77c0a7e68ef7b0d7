/*
 * Feeds hand-made BOOTSTRAPPER_COMMAND records to CommandLine and checks what becomes of them.
 * Initialize takes a private copy of the record; Parse first evaluates the engine's own fields,
 * such as action and layout folder, and then the options in the command line text; after a
 * successful Parse the accessors answer. An error can show in three places: the returned code, the
 * log and a current error object, which many tests set to a marker beforehand so that a new one
 * can be told from none. The ReplaceSettings tests also change the current folder of the process
 * and put it back through a guard.
 */
#include <gtest/gtest.h>

#include <functional>

#include "config/CommandLine.h"
#include "CurrentErrorProbe.h"
#include "LogRecorder.h"
#include "ScratchFiles.h"
#include "ResultCodes.h"

using setup_test::GetCurrentError;
using test_support::LogRecorder;
using test_support::ScratchFolder;

namespace {

using test_support::H;

// Builds a record with zeroed fields, so the layout folder is null and the relation type is 0
// unless a test sets them. The text is not copied: the record points to the caller's string, which
// must live until Initialize has run. The const_cast is there because the field is a non-const
// pointer; nothing may write through it when a literal is passed.
BOOTSTRAPPER_COMMAND MakeCommand(const wchar_t* line, BOOTSTRAPPER_ACTION action = BOOTSTRAPPER_ACTION_INSTALL,
                                 BOOTSTRAPPER_DISPLAY display = BOOTSTRAPPER_DISPLAY_FULL) {
    BOOTSTRAPPER_COMMAND command{};
    command.action = action;
    command.display = display;
    command.wzCommandLine = const_cast<wchar_t*>(line);
    command.resumeType = BOOTSTRAPPER_RESUME_TYPE_NONE;
    return command;
}

// Keeps the process's current folder across a test that changes it.
class CurrentFolderGuard {
public:
    CurrentFolderGuard() { ::GetCurrentDirectoryW(MAX_PATH, saved_); }
    // Restoring in the destructor covers the early ends of a test too: a failed ASSERT and
    // GTEST_SKIP both return from the function, and later tests would otherwise run in a scratch
    // folder.
    ~CurrentFolderGuard() { ::SetCurrentDirectoryW(saved_); }

private:
    wchar_t saved_[MAX_PATH]{};
};

}  // namespace

// Goes through the errors of the single options and checks the three results together: the code of
// Parse, the current error object and the absence of other codes in the log.
TEST(CommandLineOptions, EachOptionErrorIsReportedWithItsCodeTypeAndTypedName) {
    struct Case {
        const wchar_t* line;
        HRESULT expected;
        int type;               // -1: no new error object (the marker stays current)
        const wchar_t* param1;  // the option's name as typed
    };
    // An option without its value expects error type 5, one with a malformed value 19. A following
    // word that starts with a dash or a slash is taken as the next option, not as the value, so -5
    // and /C:/Settings leave Type without one. Language codes have three letters: en and ENUS are
    // refused, and a list of commas alone holds no code. AdditionalSettings differs from the
    // others: its code is returned, but no error object is made.
    const Case cases[] = {
        {L"", S_OK, -1, nullptr},
        {L"/Type Silent", S_OK, -1, nullptr},
        {L"-TYPE Custom /DeleteOnComplete", S_OK, -1, nullptr},
        {L"/Type", H(0x8A280A06), 5, L"Type"},
        {L"-tYpE /Language enu", H(0x8A280A06), 5, L"tYpE"},
        {L"/Type -5", H(0x8A280A06), 5, L"Type"},
        {L"/Type /C:/Settings", H(0x8A280A06), 5, L"Type"},
        {L"/ExtractSettings", H(0x8A280A07), 5, L"ExtractSettings"},
        {L"/extractadditionalsettings", H(0x8A280A39), 5, L"extractadditionalsettings"},
        {L"/ReplaceSettings", H(0x8A280A04), 5, L"ReplaceSettings"},
        {L"/AdditionalSettings", H(0x8A280A05), -1, nullptr},
        {L"/Language", H(0x8A280A31), 5, L"Language"},
        {L"/Language en", H(0x8A280A32), 19, L"Language"},
        {L"-LANGUAGE ,,", H(0x8A280A32), 19, L"LANGUAGE"},
        {L"/InstallerUILanguage", H(0x8A280A34), 5, L"InstallerUILanguage"},
        {L"/InstallerUILanguage ENUS", H(0x8A280A35), 19, L"InstallerUILanguage"},
        {L"/InstallerUILanguage en", H(0x8A280A35), 19, L"InstallerUILanguage"},
        {L"/ComponentRequested", H(0x8A280A38), 5, L"ComponentRequested"},
        // Only the first error counts; later ones are neither logged nor made current.
        {L"/Type /ExtractSettings", H(0x8A280A06), 5, L"Type"},
        {L"/Language en /InstallerUILanguage", H(0x8A280A32), 19, L"Language"},
        {L"/AdditionalSettings /Type", H(0x8A280A05), -1, nullptr},
        // Two leading dashes leave "-Type": not an option of ours.
        {L"--Type", S_OK, -1, nullptr},
        {L"/NoSuchOption /Other value", S_OK, -1, nullptr},
    };
    for (const auto& c : cases) {
        // The wide text is narrowed character by character for the trace, which works because
        // these lines are plain ASCII.
        SCOPED_TRACE(testing::Message() << "line: " << std::string(c.line, c.line + wcslen(c.line)));
        // The current error outlives a single row. Without a fresh marker, the error of the row
        // before could pass for one of this row.
        setup_test::SetMarkerError();
        LogRecorder logger;
        BOOTSTRAPPER_COMMAND command = MakeCommand(c.line);
        CommandLine commandLine;
        ASSERT_EQ(S_OK, commandLine.Initialize(&command, &logger));
        EXPECT_EQ(c.expected, commandLine.Parse());

        const auto error = GetCurrentError();
        // A negative type stands for a row that must not touch the current error, so the marker's
        // code has to be still there.
        if (c.type < 0) {
            EXPECT_EQ(setup_test::kMarkerCode, error.code);
        } else {
            EXPECT_EQ(c.type, error.type);
            EXPECT_EQ(static_cast<int>(c.expected), error.code);
            EXPECT_EQ(c.param1, error.param1);
        }
        // The first error's sentence is the only one with its code.
        size_t withCode = 0;
        // Counts the lines that carry a failure other than the expected one. Lines without a code
        // and lines with S_OK are passed over. For /Type /ExtractSettings a line with 0x8A280A07
        // would make the count 1, which would mean that the second error was logged as well.
        for (const auto& line : logger.record.Lines()) {
            const auto code = LogRecorder::CodeOf(line);
            withCode += code && *code != S_OK && *code != c.expected ? 1 : 0;
        }
        EXPECT_EQ(0u, withCode);

        bool flag = false;
        // Accessors return S_OK after a good parse even if the option is absent; whether it was
        // given is told by the flag alone.
        if (SUCCEEDED(c.expected)) {
            EXPECT_EQ(S_OK, commandLine.IsSetupType(&flag));
        } else {
            // A failed parse leaves every accessor failing.
            EXPECT_EQ(H(0x8A280092), commandLine.IsSetupType(&flag));
        }
    }
}

TEST(CommandLineOptions, SecondMissingValueIsNotLogged) {
    LogRecorder logger;
    // Three mistakes in one line: Type and ExtractSettings are each followed by another option,
    // and x is no language code. Only the first may be logged.
    BOOTSTRAPPER_COMMAND command = MakeCommand(L"/Type /ExtractSettings /Language x");
    CommandLine commandLine;
    ASSERT_EQ(S_OK, commandLine.Initialize(&command, &logger));
    EXPECT_EQ(H(0x8A280A06), commandLine.Parse());
    EXPECT_TRUE(logger.HasWithCode(L"Type parameter not found", H(0x8A280A06)));
    EXPECT_FALSE(logger.Has(L"ExtractSettings parameter not found"));
    EXPECT_FALSE(logger.Has(L"Language parameter invalid"));
    // The whole line is logged even though its parse fails, so the log shows what was typed.
    EXPECT_TRUE(logger.Has(L"Command Line: /Type /ExtractSettings /Language x"));
}

TEST(CommandLineOptions, ValuesAreKeptAsTheOptionsSay) {
    // Dashes, slashes and different cases are mixed on purpose, and the quotes keep values with
    // blanks together as one word. ReplaceSettings is left out because its file would have to
    // exist.
    const wchar_t* line =
        L"/type SilentRepair -language \" ENU , deu,,FRA ,  \" /InstallerUILanguage DEU "
        L"/ComponentRequested NARV64,Voices -AdditionalSettings C:\\Settings\\AdditionalSettings.ini "
        L"/ExtractSettings out.ini /EXTRACTADDITIONALSETTINGS \"C:\\Out Folder\\add.ini\" /DeleteOnComplete /MoreHelp";
    BOOTSTRAPPER_COMMAND command = MakeCommand(line);
    CommandLine commandLine;
    ASSERT_EQ(S_OK, commandLine.Initialize(&command, nullptr));
    ASSERT_EQ(S_OK, commandLine.Parse());

    bool flag = false;
    std::wstring text;
    std::vector<std::wstring> list;
    EXPECT_EQ(S_OK, commandLine.IsSetupType(&flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(S_OK, commandLine.GetSetupType(&text));
    EXPECT_EQ(L"SilentRepair", text);
    EXPECT_EQ(S_OK, commandLine.GetSetupLanguage(&list));
    // Trimmed and lower-cased; nothing for the double comma; a blank-only item stays as an empty one.
    EXPECT_EQ((std::vector<std::wstring>{L"enu", L"deu", L"fra", L""}), list);
    EXPECT_EQ(S_OK, commandLine.GetInstallerUILanguage(&text));
    EXPECT_EQ(L"deu", text);
    // Unlike the two language options, this value is kept as typed: neither split at the comma nor
    // lower-cased.
    EXPECT_EQ(S_OK, commandLine.GetComponentRequested(&text));
    EXPECT_EQ(L"NARV64,Voices", text);
    EXPECT_EQ(S_OK, commandLine.GetAdditionalSettingsFile(&text));
    EXPECT_EQ(L"C:\\Settings\\AdditionalSettings.ini", text);
    EXPECT_EQ(S_OK, commandLine.GetExtractSettingsFile(&text));
    EXPECT_EQ(L"out.ini", text);
    EXPECT_EQ(S_OK, commandLine.GetExtractAdditionalSettingsFile(&text));
    EXPECT_EQ(L"C:\\Out Folder\\add.ini", text);
    // The accessors have the same signature, so one loop can call them through member pointers.
    // The flag is cleared before each call, so an answer left over from the previous one cannot
    // pass.
    for (auto accessor :
         {&CommandLine::IsSetupLanguage, &CommandLine::IsInstallerUILanguage, &CommandLine::IsComponentRequested,
          &CommandLine::IsAdditionalSettings, &CommandLine::IsExtractSettings,
          &CommandLine::IsExtractAdditionalSettings, &CommandLine::IsDeleteOnComplete, &CommandLine::IsMoreHelp}) {
        flag = false;
        EXPECT_EQ(S_OK, (commandLine.*accessor)(&flag));
        EXPECT_TRUE(flag);
    }
    // The flag is still true from the loop, so false here shows that the accessor wrote its answer
    // for the absent option.
    EXPECT_EQ(S_OK, commandLine.IsReplaceSettings(&flag));
    EXPECT_FALSE(flag);
}

TEST(CommandLineOptions, NoCommandLineReadsEveryOptionAsAbsent) {
    BOOTSTRAPPER_COMMAND command = MakeCommand(nullptr);
    LogRecorder logger;
    CommandLine commandLine;
    ASSERT_EQ(S_OK, commandLine.Initialize(&command, &logger));
    // A null command line is a success with its own code, S_FALSE, which tells that there was
    // nothing to parse. Parse below turns it into a plain S_OK.
    EXPECT_EQ(S_FALSE, commandLine.ParseCustomArguments());
    // The null text must be logged as an empty one.
    EXPECT_TRUE(logger.Has(L"Command Line: "));
    ASSERT_EQ(S_OK, commandLine.Parse());
    // The flag and the list start with values that are wrong for an absent option, so the
    // accessors have to overwrite them.
    bool flag = true;
    std::vector<std::wstring> languages{L"x"};
    EXPECT_EQ(S_OK, commandLine.IsSetupType(&flag));
    EXPECT_FALSE(flag);
    EXPECT_EQ(S_OK, commandLine.GetSetupLanguage(&languages));
    EXPECT_TRUE(languages.empty());
}

TEST(CommandLineEngine, ActionAndDisplayBecomeFlags) {
    // Each action is paired with the one accessor that must answer true. The null entries are
    // actions without a flag of their own: for them each accessor in the list below has to answer
    // false.
    const struct {
        BOOTSTRAPPER_ACTION action;
        HRESULT (CommandLine::*accessor)(bool*) const;
    } cases[] = {
        {BOOTSTRAPPER_ACTION_HELP, &CommandLine::IsHelp},
        {BOOTSTRAPPER_ACTION_UNINSTALL, &CommandLine::IsUninstall},
        {BOOTSTRAPPER_ACTION_CACHE, &CommandLine::IsCache},
        {BOOTSTRAPPER_ACTION_MODIFY, &CommandLine::IsModify},
        {BOOTSTRAPPER_ACTION_REPAIR, &CommandLine::IsRepair},
        {BOOTSTRAPPER_ACTION_INSTALL, nullptr},
        {BOOTSTRAPPER_ACTION_UPDATE_REPLACE, nullptr},
    };
    // IsLayout is in the list although no row sets it: the layout action needs a folder and has
    // its own tests, but its flag must stay false for the actions here.
    const decltype(&CommandLine::IsHelp) all[] = {&CommandLine::IsHelp,   &CommandLine::IsUninstall,
                                                  &CommandLine::IsCache,  &CommandLine::IsModify,
                                                  &CommandLine::IsRepair, &CommandLine::IsLayout};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.action));
        BOOTSTRAPPER_COMMAND command = MakeCommand(nullptr, c.action);
        CommandLine commandLine;
        ASSERT_EQ(S_OK, commandLine.Initialize(&command, nullptr));
        ASSERT_EQ(S_OK, commandLine.Parse());
        for (auto accessor : all) {
            bool flag = true;
            EXPECT_EQ(S_OK, (commandLine.*accessor)(&flag));
            // The comparison of the two member pointers gives the expected flag: true for the
            // row's own accessor and false for the others. A null entry equals none of them.
            EXPECT_EQ(accessor == c.accessor, flag);
        }
    }

    const BOOTSTRAPPER_DISPLAY displays[] = {BOOTSTRAPPER_DISPLAY_UNKNOWN, BOOTSTRAPPER_DISPLAY_EMBEDDED,
                                             BOOTSTRAPPER_DISPLAY_NONE, BOOTSTRAPPER_DISPLAY_PASSIVE,
                                             BOOTSTRAPPER_DISPLAY_FULL};
    // Only the full display counts as not silent. Passive, which the engine shows with a small
    // window, and the unknown and embedded displays are silent too.
    for (auto display : displays) {
        BOOTSTRAPPER_COMMAND command = MakeCommand(nullptr, BOOTSTRAPPER_ACTION_INSTALL, display);
        CommandLine commandLine;
        ASSERT_EQ(S_OK, commandLine.Initialize(&command, nullptr));
        ASSERT_EQ(S_OK, commandLine.Parse());
        bool silent = false;
        EXPECT_EQ(S_OK, commandLine.IsSilent(&silent));
        EXPECT_EQ(display != BOOTSTRAPPER_DISPLAY_FULL, silent);
    }
}

TEST(CommandLineEngine, RecordFieldsAreServedFromThePrivateCopy) {
    // Writable arrays instead of literals, because the text is changed further down.
    wchar_t line[] = L"/Type Custom";
    wchar_t layout[] = L"C:\\Layout";
    BOOTSTRAPPER_COMMAND command = MakeCommand(line, BOOTSTRAPPER_ACTION_LAYOUT);
    // Without a folder the layout action would fail in Parse, so it has to be set for the
    // accessors to answer at all.
    command.wzLayoutDirectory = layout;
    command.resumeType = BOOTSTRAPPER_RESUME_TYPE_REBOOT;
    command.relationType = BOOTSTRAPPER_RELATION_UPGRADE;
    command.fPassthrough = TRUE;
    CommandLine commandLine;
    ASSERT_EQ(S_OK, commandLine.Initialize(&command, nullptr));
    // Index 6 is the C of Custom. If only the pointer had been kept, the type would now read
    // Xustom; with the field set to null as well, a pointer to the record itself would yield no
    // type. The expected Custom can come only from a copy made in Initialize.
    line[6] = L'X';  // the engine's strings may change or go away after the copy
    command.wzCommandLine = nullptr;
    ASSERT_EQ(S_OK, commandLine.Parse());

    std::wstring type;
    EXPECT_EQ(S_OK, commandLine.GetSetupType(&type));
    EXPECT_EQ(L"Custom", type);
    bool flag = false;
    EXPECT_EQ(S_OK, commandLine.IsLayout(&flag));
    EXPECT_TRUE(flag);
    // The out values start at zero, the type for no resume and no relation, so the expected values
    // must come from the record.
    BOOTSTRAPPER_RESUME_TYPE resume{};
    EXPECT_EQ(S_OK, commandLine.GetResumeType(&resume));
    EXPECT_EQ(BOOTSTRAPPER_RESUME_TYPE_REBOOT, resume);
    BOOTSTRAPPER_RELATION_TYPE relation{};
    EXPECT_EQ(S_OK, commandLine.GetRelationType(&relation));
    EXPECT_EQ(BOOTSTRAPPER_RELATION_UPGRADE, relation);
    EXPECT_EQ(S_OK, commandLine.IsPassThrough(&flag));
    EXPECT_TRUE(flag);
}

// Shows the order inside Parse: the engine's fields are checked first, and their failure ends the
// parse before the command line text is looked at.
TEST(CommandLineEngine, LayoutWithoutFolderFailsBeforeAnyOptionIsRead) {
    // The cast gives both elements of the list the same type, without which the loop would not
    // compile. A null and an empty folder have to be treated alike.
    for (const wchar_t* folder : {static_cast<const wchar_t*>(nullptr), L""}) {
        setup_test::SetMarkerError();
        LogRecorder logger;
        // Type has no value here, a second mistake on purpose. If the options were read, its error
        // would appear in the log; its absence below proves the order.
        BOOTSTRAPPER_COMMAND command = MakeCommand(L"/Type", BOOTSTRAPPER_ACTION_LAYOUT);
        command.wzLayoutDirectory = const_cast<wchar_t*>(folder);
        CommandLine commandLine;
        ASSERT_EQ(S_OK, commandLine.Initialize(&command, &logger));
        EXPECT_EQ(H(0x8A280A08), commandLine.Parse());
        EXPECT_TRUE(logger.HasWithCode(L"Layout Directory is null", H(0x8A280A08)));
        // One failure gives two lines with the same code: the cause first, then the step of Parse
        // that it ended.
        EXPECT_TRUE(logger.HasWithCode(L"Failed to parse burn supported arguments", H(0x8A280A08)));
        EXPECT_FALSE(logger.Has(L"Type parameter not found"));
        EXPECT_FALSE(logger.Has(L"Command Line: /Type"));
        const auto error = GetCurrentError();
        EXPECT_EQ(5, error.type);
        EXPECT_EQ(static_cast<int>(0x8A280A08), error.code);
        // The error names Layout although no such option was typed, since the request came through
        // the action field.
        EXPECT_EQ(L"Layout", error.param1);
    }
}

TEST(CommandLineLifecycle, MisuseIsReportedWithEachAccessorsCode) {
    LogRecorder logger;
    CommandLine commandLine;
    // The logger is taken over even when the record is refused, or the line checked next could not
    // be written. The object stays uninitialized, so Parse answers with its own code.
    EXPECT_EQ(H(0x8A280064), commandLine.Initialize(nullptr, &logger));
    EXPECT_TRUE(logger.HasWithCode(L"Failed to allocate command object", H(0x8A280064)));
    EXPECT_EQ(H(0x8A280116), commandLine.Parse());

    BOOTSTRAPPER_COMMAND command = MakeCommand(L"/Type Custom");
    ASSERT_EQ(S_OK, commandLine.Initialize(&command, &logger));
    std::wstring text;
    // Initialize alone is not enough: the text is copied by then but not yet taken apart, so the
    // accessor fails as it would before Initialize.
    EXPECT_EQ(H(0x8A280102), commandLine.GetSetupType(&text));

    ASSERT_EQ(S_OK, commandLine.Parse());
    EXPECT_EQ(S_OK, commandLine.GetSetupType(&text));
    // Uninitialize drops the parsed values: the same call that just succeeded fails again with the
    // accessor's code. The logger is not passed again in between.
    commandLine.Uninitialize();
    EXPECT_EQ(H(0x8A280102), commandLine.GetSetupType(&text));
    // The lambda gives the out value a place to live inside the expectation, so only the returned
    // code is compared.
    EXPECT_EQ(H(0x8A280114), [&] {
        BOOTSTRAPPER_RELATION_TYPE r{};
        return commandLine.GetRelationType(&r);
    }());

    // Without a logger the code comes back silently.
    CommandLine quiet;
    // This object has not been initialized, so it has no logger at all. The accessor must cope
    // with that and still return its code.
    EXPECT_EQ(H(0x8A280099), [&] {
        BOOTSTRAPPER_RESUME_TYPE r{};
        return quiet.GetResumeType(&r);
    }());
}

namespace {

// One accessor, called with an out value of its own type or with none.
struct AccessorCase {
    // The name is held as a pointer and not copied, so the table has to pass literals.
    const wchar_t* name;
    HRESULT code;
    // Hides the type of the out value, so accessors for flags, strings, lists and enums fit into
    // one table.
    std::function<HRESULT(const CommandLine&, bool nullOut)> call;
};

// Wraps a member pointer into a call without a visible out type. The pointer is captured by value,
// so the returned case does not depend on this function's parameters. With nullOut set the
// accessor gets a null pointer instead of the local value; the value itself is thrown away because
// only the code is tested.
template <typename T>
AccessorCase Accessor(const wchar_t* name, unsigned long code, HRESULT (CommandLine::*accessor)(T*) const) {
    return {name, H(code), [accessor](const CommandLine& commandLine, bool nullOut) {
                T value{};
                return (commandLine.*accessor)(nullOut ? nullptr : &value);
            }};
}

}  // namespace

TEST(CommandLineLifecycle, EveryAccessorAnswersOnlyAfterTheParseAndNamesItselfBefore) {
    using V = std::vector<std::wstring>;
    // The codes differ from accessor to accessor. A new accessor needs a row here with its name
    // and code, or neither its early call nor its null check is tested.
    const AccessorCase accessors[] = {
        Accessor<bool>(L"IsHelp", 0x8A280088, &CommandLine::IsHelp),
        Accessor<bool>(L"IsMoreHelp", 0x8A280089, &CommandLine::IsMoreHelp),
        Accessor<bool>(L"IsExtractSettings", 0x8A280090, &CommandLine::IsExtractSettings),
        Accessor<bool>(L"IsExtractAdditionalSettings", 0x8A280194, &CommandLine::IsExtractAdditionalSettings),
        Accessor<bool>(L"IsReplaceSettings", 0x8A280091, &CommandLine::IsReplaceSettings),
        Accessor<bool>(L"IsAdditionalSettings", 0x8A280143, &CommandLine::IsAdditionalSettings),
        Accessor<bool>(L"IsSetupType", 0x8A280092, &CommandLine::IsSetupType),
        Accessor<bool>(L"IsSetupLanguage", 0x8A280401, &CommandLine::IsSetupLanguage),
        Accessor<bool>(L"IsLayout", 0x8A280093, &CommandLine::IsLayout),
        Accessor<bool>(L"IsSilent", 0x8A280094, &CommandLine::IsSilent),
        Accessor<bool>(L"IsUninstall", 0x8A280095, &CommandLine::IsUninstall),
        Accessor<bool>(L"IsRepair", 0x8A280096, &CommandLine::IsRepair),
        Accessor<bool>(L"IsModify", 0x8A280097, &CommandLine::IsModify),
        Accessor<bool>(L"IsCache", 0x8A280098, &CommandLine::IsCache),
        Accessor<bool>(L"IsInstallerUILanguage", 0x8A280274, &CommandLine::IsInstallerUILanguage),
        Accessor<bool>(L"IsDeleteOnComplete", 0x8A280276, &CommandLine::IsDeleteOnComplete),
        Accessor<bool>(L"IsComponentRequested", 0x8A280277, &CommandLine::IsComponentRequested),
        Accessor<BOOTSTRAPPER_RESUME_TYPE>(L"GetResumeType", 0x8A280099, &CommandLine::GetResumeType),
        Accessor<std::wstring>(L"GetExtractSettingsFile", 0x8A280100, &CommandLine::GetExtractSettingsFile),
        Accessor<std::wstring>(L"GetExtractAdditionalSettingsFile", 0x8A280196,
                               &CommandLine::GetExtractAdditionalSettingsFile),
        Accessor<std::wstring>(L"GetReplaceSettingsFile", 0x8A280101, &CommandLine::GetReplaceSettingsFile),
        Accessor<std::wstring>(L"GetAdditionalSettingsFile", 0x8A280144, &CommandLine::GetAdditionalSettingsFile),
        Accessor<std::wstring>(L"GetSetupType", 0x8A280102, &CommandLine::GetSetupType),
        Accessor<V>(L"GetSetupLanguage", 0x8A280402, &CommandLine::GetSetupLanguage),
        Accessor<BOOTSTRAPPER_RELATION_TYPE>(L"GetRelationType", 0x8A280114, &CommandLine::GetRelationType),
        Accessor<bool>(L"IsPassThrough", 0x8A280115, &CommandLine::IsPassThrough),
        Accessor<std::wstring>(L"GetInstallerUILanguage", 0x8A280275, &CommandLine::GetInstallerUILanguage),
        Accessor<std::wstring>(L"GetComponentRequested", 0x8A280278, &CommandLine::GetComponentRequested),
    };
    LogRecorder logger;
    CommandLine commandLine;
    BOOTSTRAPPER_COMMAND command = MakeCommand(L"/Type Custom");
    ASSERT_EQ(S_OK, commandLine.Initialize(&command, &logger));
    // The object is initialized but not parsed here. Each call must fail with the accessor's code
    // and write a line that carries its name as well, so a wrong call can be found from the log
    // alone.
    for (const auto& a : accessors) {
        SCOPED_TRACE(testing::Message() << std::wstring(a.name).c_str());
        EXPECT_EQ(a.code, a.call(commandLine, false));
        EXPECT_TRUE(logger.HasWithCode(std::wstring(L"A function was called before the command line object was fully "
                                                    L"initialized and parsed. ") +
                                           a.name + L" failed.",
                                       a.code));
    }
    // The same object is parsed after the failed calls, so those must not have spoiled it.
    ASSERT_EQ(S_OK, commandLine.Parse());
    for (const auto& a : accessors) {
        SCOPED_TRACE(testing::Message() << std::wstring(a.name).c_str());
        // Most of the options are absent from this line, yet the accessors succeed: an absent
        // option gives an empty or false value, not an error.
        EXPECT_EQ(S_OK, a.call(commandLine, false));
        // The null check is tested after the parse, because before it the accessor's own code is
        // the expected one.
        EXPECT_EQ(E_INVALIDARG, a.call(commandLine, true));
    }
}

// The order in the name shows in the failing rows: the error for Missing.ini carries the full path
// in the scratch folder, so the name was completed before the file was looked for. A path that is
// already full must come through unchanged.
TEST(CommandLineReplaceSettings, BareNameIsCompletedWithTheCurrentFolderBeforeTheExistenceTest) {
    CurrentFolderGuard guard;
    ScratchFolder scratch;
    test_support::WriteAnsi(scratch / L"Custom.ini", "[default]\r\nComponents=Main\r\n");
    ::CreateDirectoryW((scratch / L"Folder.ini").c_str(), nullptr);
    // From here on a bare name means a file in the scratch folder. The guard above has saved the
    // old folder by now.
    ASSERT_TRUE(::SetCurrentDirectoryW(scratch.path().c_str()));

    struct Case {
        std::wstring line;
        HRESULT expected;
        std::wstring stored;  // for success
        std::wstring param2;  // for failure: the completed path
    };
    const Case cases[] = {
        {L"/ReplaceSettings Custom.ini", S_OK, scratch / L"Custom.ini", L""},
        {L"-replacesettings \"" + (scratch / L"Custom.ini") + L"\"", S_OK, scratch / L"Custom.ini", L""},
        {L"/ReplaceSettings Missing.ini", H(0x8A280A10), L"", scratch / L"Missing.ini"},
        {L"/ReplaceSettings \"" + (scratch / L"Missing.ini") + L"\"", H(0x8A280A10), L"", scratch / L"Missing.ini"},
        // A folder is no settings file.
        {L"/ReplaceSettings Folder.ini", H(0x8A280A10), L"", scratch / L"Folder.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.line.begin(), c.line.end()));
        setup_test::SetMarkerError();
        LogRecorder logger;
        BOOTSTRAPPER_COMMAND command = MakeCommand(c.line.c_str());
        CommandLine commandLine;
        ASSERT_EQ(S_OK, commandLine.Initialize(&command, &logger));
        // The options are parsed on their own first, so the code comes from them and not from the
        // engine's fields. In the good rows Parse then goes through the same text again and must
        // reach the same result.
        EXPECT_EQ(c.expected, commandLine.ParseCustomArguments());
        if (SUCCEEDED(c.expected)) {
            ASSERT_EQ(S_OK, commandLine.Parse());
            std::wstring stored;
            EXPECT_EQ(S_OK, commandLine.GetReplaceSettingsFile(&stored));
            // Compared without regard to case, because Windows paths ignore it and the current
            // folder may come back spelled differently from the scratch path.
            EXPECT_EQ(0, _wcsicmp(c.stored.c_str(), stored.c_str()));
        } else {
            EXPECT_TRUE(logger.HasWithCode(L"The replace settings file could not be accessed", c.expected));
            const auto error = GetCurrentError();
            // Type 6 goes with a file that could not be accessed. It has a second parameter, the
            // path, besides the name of the option.
            EXPECT_EQ(6, error.type);
            EXPECT_EQ(L"ReplaceSettings", error.param1);
            EXPECT_EQ(0, _wcsicmp(c.param2.c_str(), error.param2.c_str()));
        }
    }
}

TEST(CommandLineReplaceSettings, JoinLongerThanMaxPathIsNotUsed) {
    CurrentFolderGuard guard;
    ScratchFolder scratch;
    // A current folder that fits MAX_PATH, joined with a name that does not.
    std::wstring folder = scratch.path();
    // Each part adds 27 characters, the backslash included. The loop stops at 240 or more, and
    // cutting off the last part leads back to a folder that exists and is short enough to become
    // the current one.
    while (folder.size() < 240) {
        folder += L"\\abcdefghijklmnopqrstuvwxyz";
        ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    folder.resize(folder.find_last_of(L'\\'));  // stay below 240 + the last part
    ASSERT_TRUE(::SetCurrentDirectoryW(folder.c_str()));
    // The length is chosen so that folder, backslash and name come to 266 characters, over
    // MAX_PATH, which is 260. With a folder of 220 the name has 45: 220 + 1 + 45 = 266.
    const std::wstring name(MAX_PATH - folder.size() + 5, L'n');

    setup_test::SetMarkerError();
    LogRecorder logger;
    const std::wstring line = L"/ReplaceSettings " + name;
    BOOTSTRAPPER_COMMAND command = MakeCommand(line.c_str());
    CommandLine commandLine;
    ASSERT_EQ(S_OK, commandLine.Initialize(&command, &logger));
    EXPECT_EQ(H(0x8A280A10), commandLine.ParseCustomArguments());
    EXPECT_TRUE(logger.Has(L"Append replace settings file to the current directory so that a full path is used."));
    // The attempt is logged first and then its failure. The parse goes on with the bare name,
    // which is not found, and so ends with the usual access error.
    EXPECT_TRUE(logger.Has(L"PathAppend failed."));
    const auto error = GetCurrentError();
    EXPECT_EQ(6, error.type);
    EXPECT_EQ(name, error.param2);  // as given: it could not be completed
}

// The counterpart to the test above: here the current folder alone is too long for the buffer, so
// even a short name cannot be joined to it.
TEST(CommandLineReplaceSettings, CurrentFolderLongerThanMaxPathIsNotJoined) {
    CurrentFolderGuard guard;
    ScratchFolder scratch;
    std::wstring folder = scratch.path();
    while (folder.size() < MAX_PATH + 20) {
        folder += L"\\abcdefghijklmnopqrstuvwxyz";
        // Folders beyond MAX_PATH depend on the settings of the machine. Where they cannot be
        // made, the case cannot occur in this way and the test is skipped instead of failed.
        if (!::CreateDirectoryW(folder.c_str(), nullptr)) GTEST_SKIP() << "no folders that long here";
    }
    if (!::SetCurrentDirectoryW(folder.c_str())) GTEST_SKIP() << "the current folder cannot be that long here";

    LogRecorder logger;
    BOOTSTRAPPER_COMMAND command = MakeCommand(L"/ReplaceSettings Custom.ini");
    CommandLine commandLine;
    ASSERT_EQ(S_OK, commandLine.Initialize(&command, &logger));
    EXPECT_EQ(H(0x8A280A10), commandLine.ParseCustomArguments());
    // GetCurrentDirectory reports a buffer that is too small by returning the size it needs, so
    // the code checked here stands for that answer and not for a plain failure of the call.
    EXPECT_TRUE(logger.HasWithCode(L"GetCurrentDirectory failed.", HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)));
    // The error shows the name as typed, since there was no folder to complete it with.
    EXPECT_EQ(L"Custom.ini", GetCurrentError().param2);
}
