/*
 * Builds the texts for the /Help and /MoreHelp switches from fixed English paragraphs. Each
 * builder lists its paragraphs in display order, with a flag that says whether each is shown, and
 * Join passes the shown ones through Localize and strings them together. The flags come from the
 * caller, so the text can leave out switches and setup types that the caller does not want listed.
 * Nothing is kept between calls.
 */
#include "dialogs/HelpTexts.h"

#include "manager/Localize.h"

namespace {

struct Paragraph {
    // Points to a string literal, which lives as long as the program, so the struct owns nothing.
    const wchar_t* text;
    // Fixed at true for paragraphs that appear in every text, otherwise one of the builder's
    // parameters.
    bool shown;
};

// Adds no separator of its own: every paragraph ends with \r\n\r\n, which makes the blank line
// before the next. A new paragraph without that ending would run into the one after it. If no
// paragraph is shown, the result is empty.
std::wstring Join(std::initializer_list<Paragraph> paragraphs) {
    std::wstring text;
    for (const Paragraph& paragraph : paragraphs) {
        // The whole English paragraph is the argument to Localize, so even a changed space or line
        // break in a literal changes what is passed. Hidden paragraphs are skipped before the
        // call.
        if (paragraph.shown) text += Localize(L"SetupHelp", paragraph.text);
    }
    return text;
}

}  // namespace

// Only the /Layout paragraph depends on the parameter: the text has ten paragraphs with it and
// nine without, in the same order.
std::wstring BuildHelpText(bool layoutSwitch) {
    // Adjacent literals inside one pair of braces are joined by the compiler into a single
    // paragraph, so the breaks between source lines do not show in the text. A comma put between
    // two of them would end the paragraph's text early.
    return Join({
        {L"The setup package is a tool used to install or uninstall multiple components, including the main product.  "
         L"The following explains the available, optional command-line options.  These commands are not case "
         L"sensitive.\r\n\r\n",
         true},
        {L"/Help \r\nDisplays this help dialog.  The installation process is not performed.  \r\n\r\n     Example: "
         L"\r\n     c:\\package.exe /help \r\n\r\n",
         true},
        {L"/ExtractSettings <Path-to-file> \r\nOutputs the contents of Settings.ini to the output file specified.  The "
         L"installation process is not performed.  If the output file already exists, it is overwritten.  If there "
         L"are spaces in the path to the file, the path must be enclosed in quotes.  \r\n\r\n     Example: \r\n     "
         L"c:\\package.exe /ExtractSettings \"c:\\KX setup\\OldSettings.ini\" \r\n\r\n",
         true},
        {L"/ReplaceSettings <Path-to-file> \r\nSpecifies an initialization file for the setup package engine to use "
         L"instead of the Settings.ini file stored in the resources.  This flag can be used if any of the contents in "
         L"Settings.ini must be overridden.  If there are spaces in the path to the file, the path must be enclosed "
         L"in quotes.\r\n\r\n     Example: \r\n     c:\\package.exe /ReplaceSettings \"c:\\KX "
         L"setup\\NewSettings.ini\" \r\n\r\n",
         true},
        {L"/ExtractAdditionalSettings <Path-to-file> \r\nOutputs an example of AdditionalSettings.ini to the output "
         L"file specified.  The installation process is not performed.  If the output file already exists, it is "
         L"overwritten.  If there are spaces in the path to the file, the path must be enclosed in quotes.  "
         L"\r\n\r\n     Example: \r\n     c:\\package.exe /ExtractAdditionalSettings \"c:\\KX "
         L"setup\\AdditionalSettings.ini\" \r\n\r\n",
         true},
        {L"/Log [Path-to-file] \r\nAllows the user to specify the location of the setup package log file. Logging is "
         L"enabled even if this command line argument is not specified.  \r\n\r\n     Example: \r\n     "
         L"c:\\package.exe /Log \"c:\\myFolder\\mySetup.log\"\r\n     The log file is created under "
         L"c:\\myFolder\\mySetup.log. \r\n\r\n",
         true},
        {L"/Silent \r\nSilently runs the setup without displaying any dialog boxes or prompts. \r\n\r\n     Example: "
         L"\r\n     c:\\package.exe /Silent \r\n\r\n",
         true},
        {L"/Layout [Path-to-folder] \r\nDownloads the non-embedded installer files and creates a copy of the setup "
         L"package in the folder specified. This allows a user to run the setup package and perform an installation "
         L"or repair on an offline computer. To do this, the setup package and installer files must be in the same "
         L"folder. \r\n\r\nIf there are spaces in the path to the folder, the path must be enclosed in quotes.  "
         L"\r\n\r\n     Example: \r\n     c:\\package.exe /Layout \"c:\\KX setup\\OfflineSetup\"\r\n     The "
         L"installer files are downloaded to the c:\\KX setup\\OfflineSetup folder. \r\n\r\n",
         layoutSwitch},
        {L"/Type <name>\r\nSpecifies the setup type to use instead of the default.  To view a list of available setup "
         L"types, use the /MoreHelp command-line option.\r\n\r\n     Example: \r\n     c:\\package.exe /type Safe "
         L"\r\n\r\n",
         true},
        {L"/MoreHelp \r\nDisplays additional help information, if available, about the setup package such as a list "
         L"of setup types.  The installation process is not performed.  \r\n\r\n     Example: \r\n     "
         L"c:\\package.exe /MoreHelp \r\n\r\n",
         true},
    });
}

// The two flags work independently. With both false, the introduction, the /Type heading, Repair
// and Uninstall remain, four paragraphs in all. silentTypesSwitch adds Silent, SilentRepair and
// SilentUninstall, which makes seven, and sharedUninstallSwitch adds SilentSharedUninstall as the
// eighth.
std::wstring BuildMoreHelpText(bool sharedUninstallSwitch, bool silentTypesSwitch) {
    // The order matters: the second paragraph ends by announcing a list, and the setup types after
    // it are that list.
    return Join({
        {L"The following is additional help information about the setup package command-line options.  These "
         L"commands are not case sensitive.\r\n\r\n",
         true},
        {L"/Type <SetupTypeName> \r\nSpecifies the setup type to use instead of the default.  The following is a "
         L"list of available setup types:\r\n\r\n",
         true},
        {L"Silent \r\nSilently installs a typical installation without displaying any installation dialog boxes or "
         L"prompts.\r\n\r\n",
         silentTypesSwitch},
        {L"Repair \r\nRepairs an existing installation.  During the repair, progress dialogs are displayed and a "
         L"clicking tone is played.  At the end, you will be prompted to restart your computer.\r\n\r\n",
         true},
        {L"SilentRepair \r\nSilently repairs an existing installation without displaying any installation dialog "
         L"boxes or prompts.\r\n\r\n",
         silentTypesSwitch},
        {L"Uninstall \r\nUninstalls an existing installation.\r\n\r\n", true},
        {L"SilentUninstall \r\nSilently uninstalls an existing installation without removing shared "
         L"components.\r\n\r\n",
         silentTypesSwitch},
        {L"SilentSharedUninstall \r\nSilently uninstalls an existing installation and the shared components.\r\n\r\n",
         sharedUninstallSwitch},
    });
}
