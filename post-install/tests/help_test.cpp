// "--help" shows the usage text in a message box and does nothing else. The test finds the box of the child
// process, reads its text and presses OK.
#include "support/TestFiles.h"
#include "support/TidewellProcess.h"

#include <gtest/gtest.h>

using namespace tidewell_test;

namespace {

// Travels through EnumWindows as its parameter: the process id goes in, and the window comes back
// in found, which stays null when nothing matches.
struct Search {
    DWORD processId;
    HWND found;
};

// Called for each top-level window. Returning FALSE ends the enumeration, so the first match is
// the one kept.
BOOL CALLBACK FindUsageBox(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // Starts out zeroed, so a window without a title compares as an empty caption. A longer title
    // is cut to 63 characters and cannot equal the short one looked for.
    wchar_t caption[64] = {};
    ::GetWindowTextW(window, caption, 64);
    // The caption alone is not enough, since another program may show a window with the same
    // title; the process id ties the box to this child.
    if (owner == search->processId && std::wstring(caption) == L"Usage") {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits until the child's message box exists: first until the child waits for input, then (for a slow start)
// by looking again while the child still runs.
HWND WaitForUsageBox(TidewellProcess& process) {
    ::WaitForInputIdle(process.Handle(), 30000);
    // At 50 ms a round, 600 rounds give the box about 30 seconds, on top of the wait for input
    // idle before the loop.
    for (int attempt = 0; attempt < 600; ++attempt) {
        Search search{process.Id(), nullptr};
        ::EnumWindows(FindUsageBox, reinterpret_cast<LPARAM>(&search));
        // The result is read from the struct because EnumWindows returns FALSE when the callback
        // stops it, so its return value does not tell a match from an error.
        if (search.found) return search.found;
        // This wait is also the pause between two looks. If the child ends during it, no box can
        // appear any more and the search stops at once.
        if (::WaitForSingleObject(process.Handle(), 50) == WAIT_OBJECT_0) return nullptr;  // ended without showing it
    }
    return nullptr;
}

// Reads the text from outside the process that owns the box, so the box must still be open when
// this is called.
std::wstring MessageText(HWND box) {
    // A message box shows its text in the static control with the id 0xFFFF.
    const HWND text = ::GetDlgItem(box, 0xFFFF);
    // Room for 8191 characters and the closing zero. A longer usage text would be cut here and the
    // comparison would fail, so the buffer has to grow with the text.
    std::wstring buffer(8192, L'\0');
    // The call returns the length without the closing zero, and 0 when it fails, so a failed read
    // gives an empty string and not 8192 zeros.
    buffer.resize(static_cast<size_t>(::GetWindowTextW(text, buffer.data(), static_cast<int>(buffer.size()))));
    return buffer;
}

// The usage text as the bundle's authors document it; the program must show exactly this.
const wchar_t* const ExpectedUsage =
    LR"(
----------------------------------------------------------------------
Tidewell is meant to included as an ExePackage in a WiX Burn bundle
as the last item in the chain. It performs actions such as file
modifications and writing of system registry keys that cannot be
performed by the custom bootstrapper application.
----------------------------------------------------------------------

Command Line Arguments:

--help, /help, -h, /h, -?, /?
    Display this information.
--mode, /mode, -m, /m [Mode]
    Specifies the mode, may be either install, repair, or uninstall. This
    argument is optional. If it is not specified, the mode will be
    assumed to be install.
--sourceDir, /sourceDir, -s, /s [WixBundleOriginalSourceFolder]
    The setup package original source directory. This information is
    used to locate AdditionalSettings.ini and any additional component
    installers referenced in AdditionalSettings.ini. This argument is
    required during install; it is optional during repair and uninstall.
--log, /log, -ld, /ld, -lp, /lp [WixBundleLog]
    The log file path or log file directory. This argument is
    optional.
--additionalSettings, /additionalSettings, -a, /a [AdditionalSettingsFile]
    The AdditionalSettings.ini file path. This argument is optional.
    If it is not specified, Tidewell will search for a file named
    AdditionalSettings.ini in the setup package original source
    directory.
--product, /product, -p, /p [ProductName]
    The name of the product being installed. This information is used
    to locate the settings and scripts directories. This argument is
    required.
--version, /version, -v, /v [ProductVersion]
    The version of the product being installed. This information is
    used to locate the settings and scripts directories. This argument
    is optional. If it is not specified, the product version will be
    obtained from the major version number of this component. Since
    this component is built by the same build process that builds the
    product executable and product installer, this is a reasonable
    choice for the default value.
--fullversion, /fullversion, -fv, /fv [ProductFullVersion]
    The full version number of the product being installed.  This
    argument is optional. If it is not specified, the product full
    version will be obtained from the version number of this component.
    Since this component is built by the same build process that builds
    the product executable and product installer, this is a reasonable
    choice for the default value.
--language, /language, -l, /l [ProductLanguage]
    The languages of the product being installed. This information is
    used to locate the settings and scripts directories. This argument
    is optional. If it is not specified, the product languages will be
    obtained from the product scripts base directory or from the
    additional settings file.
--installinfo, /installinfo, -i, /i [InstallationInformationPath]
    The Installation Information directory for the product. This
    information is used during install to determine where the Additional
    Settings file should be copied to. This argument is optional.

)";

}  // namespace

TEST(Help, ShowsTheUsageTextAndDoesNothingElse) {
    ScratchFolder temp;
    const std::wstring product = UniqueName(L"TidewellHelp");
    // Help is asked for alone and then in the middle of a full install command line. The second
    // gives the program a product and a log folder, so there is something to leave behind if it
    // went on to do its work.
    const std::vector<std::wstring> commandLines = {L"/?",
                                                    L"--mode install --help -p " + product + L" --log " + temp.path()};
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(arguments);
        TidewellProcess process(arguments, temp.path());
        const HWND box = WaitForUsageBox(process);
        // Ends the test when no box came up, because everything below needs its window.
        ASSERT_NE(nullptr, box);

        // The box shows the text with its line feeds as line breaks; compare it without them.
        std::wstring expected = ExpectedUsage;
        std::wstring shown = MessageText(box);
        // Both texts lose their line breaks, including the ones at the start and end of the raw
        // string. Blanks stay, so a changed indent is still noticed, while a line broken at
        // another place is not.
        for (auto* text : {&expected, &shown}) std::erase_if(*text, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
        EXPECT_EQ(expected, shown);
        // The OK button has to exist, because the command posted below stands for a click on it.
        EXPECT_NE(0, ::GetDlgItem(box, IDOK) != nullptr);

        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        // Waiting here makes sure the child has ended before the next one starts and before the
        // checks after the loop. Closing the help counts as success.
        EXPECT_EQ(0u, process.Wait());
    }
    // Checked after both runs have ended. The product name is unique to this test, so a key found
    // under it could not come from an earlier run or a real installation.
    EXPECT_FALSE(Exists(temp / L"Tidewell.log"));
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\Orinthal\\" + product));
}
