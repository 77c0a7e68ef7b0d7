// Names that must stand as one folder or file name, and items joined to a folder that must stay inside it.
#include "Utility.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

using namespace tidewell_test;

// A name passes only if Windows would store it unchanged. Win32 drops trailing dots and spaces, a
// colon introduces a stream or a drive, and device names stay reserved with an extension, or even
// with a space before it as in `NUL .txt`. `Console` and `COM10` pass because a device name must
// match the whole base name, not just its beginning.
TEST(IsPlainName, AcceptsOnlyOneNameTheFileSystemKeepsAsWritten) {
    struct Case {
        const wchar_t* name;
        bool plain;
    };
    const Case cases[] = {
        {L"deu", true},      {L"2020", true},        {L"NARV Beta", true},  {L"a..b", true},     {L"Console", true},
        {L"COM10", true},    {L"", false},           {L".", false},         {L"..", false},      {L"...", false},
        {L".. ", false},     {L"deu ", false},       {L"deu.", false},      {L"de\\u", false},   {L"de/u", false},
        {L"C:", false},      {L"deu:stream", false}, {L"d*u", false},       {L"d?u", false},     {L"d\"u", false},
        {L"d<u", false},     {L"d|u", false},        {L"d\tu", false},      {L"NUL", false},     {L"nul", false},
        {L"Nul.ini", false}, {L"NUL .txt", false},   {L"AUX", false},       {L"con.jkm", false}, {L"PRN", false},
        {L"COM1", false},    {L"lpt9.log", false},   {L"COM\u00B9", false}, {L"CONIN$", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.plain, Utility::IsPlainName(c.name));
    }
    // 255 characters is the longest single name NTFS stores, so the bound is tried on both sides.
    EXPECT_TRUE(Utility::IsPlainName(std::wstring(255, L'x')));
    EXPECT_FALSE(Utility::IsPlainName(std::wstring(256, L'x')));
}

TEST(JoinInside, KeepsOnlyPathsThatStayBelowTheFolder) {
    ScratchFolder temp;
    // The folder lies several levels down, so an item can climb out and either return, as
    // `..\deu\x.ini` does, or end in a sibling such as `deuX`. A plain prefix comparison without a
    // separator would take that sibling for the folder itself.
    const std::wstring folder = temp / L"Product\\Scripts\\deu";
    MakeFolders(folder);
    // Drive letter and colon, used below for rooted items and for drive-relative ones such as
    // `C:x.ini`.
    const std::wstring drive = folder.substr(0, 2);

    struct Case {
        std::wstring item;
        // Also decides the expected return value: an empty text stands for false.
        std::wstring expected;  // the normalised path, or empty when the item is refused
    };
    const Case cases[] = {
        {L"Default.jkm", folder + L"\\Default.jkm"},
        {L"Sub\\Default.jkm", folder + L"\\Sub\\Default.jkm"},
        {L"Sub/Default.jkm", folder + L"\\Sub\\Default.jkm"},
        {L"a..b.ini", folder + L"\\a..b.ini"},
        {L"Sub\\..\\Default.jkm", folder + L"\\Default.jkm"},  // a climb that comes back in is inside
        {L"\\Default.jkm", folder + L"\\Default.jkm"},         // the join reads a leading separator as relative
        {L"", L""},
        {L".", L""},
        {L"..", L""},
        {L"..\\x.ini", L""},
        {L"../x.ini", L""},
        {L"..\\deu\\x.ini", folder + L"\\x.ini"},
        {L"..\\deuX\\x.ini", L""},  // a sibling whose name begins like the folder's
        {L"..\\DEU2\\x.ini", L""},
        {L"Sub\\..\\..\\x.ini", L""},
        {L"Sub/../../x.ini", L""},
        {L".\\..\\x.ini", L""},
        {L".. \\x.ini", L""},
        {L"..\\\\..\\x.ini", L""},
        {L"...\\x.ini", L""},
        {L"..\\..\\..\\..\\..\\..\\..\\..\\..\\x.ini", L""},
        {drive + L"\\x.ini", L""},
        {drive + L"x.ini", L""},
        {drive + L"..\\x.ini", L""},
        {L"\\\\server\\share\\x.ini", L""},
        {L"\\\\?\\" + folder + L"\\x.ini", L""},
        {L"\\\\.\\" + folder + L"\\x.ini", L""},
        {L"//?/" + drive + L"/x.ini", L""},
        {L"x.ini:stream", L""},
        {L"x.ini::$DATA", L""},
        {L"NUL", L""},
        {L"nul.ini", L""},
        {L"Sub\\COM1.jkm", L""},
        {L"AUX", L""},
        {L"CON ", L""},
        {std::wstring(300, L'x'), L""},  // longer than a path buffer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Starts non-empty, so a refused item must be seen to clear the output instead of leaving
        // the caller's old path in place.
        std::wstring path = L"unchanged";
        EXPECT_EQ(!c.expected.empty(), Utility::JoinInside(folder, c.item, &path));
        EXPECT_EQ(c.expected, path);
    }
    // A trailing separator on the folder changes nothing.
    std::wstring path;
    EXPECT_TRUE(Utility::JoinInside(folder + L"\\", L"x.ini", &path));
    EXPECT_EQ(folder + L"\\x.ini", path);
    // The climb must be refused here too: a doubled separator at the join must not shift the point
    // where the comparison with the folder ends.
    EXPECT_FALSE(Utility::JoinInside(folder + L"\\", L"..\\x.ini", &path));
}
