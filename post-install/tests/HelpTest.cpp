// "--help" shows the usage text in a message box and does nothing else. The test finds the box of the child
// process, reads its text and presses OK.
#include "App.h"

#include "support/TestFiles.h"
#include "support/TidewellProcess.h"

#include <gtest/gtest.h>

using namespace tidewell_test;

namespace {

struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindUsageBox(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    wchar_t caption[64] = {};
    ::GetWindowTextW(window, caption, 64);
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
    for (int attempt = 0; attempt < 600; ++attempt) {
        Search search{process.Id(), nullptr};
        ::EnumWindows(FindUsageBox, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (::WaitForSingleObject(process.Handle(), 50) == WAIT_OBJECT_0) return nullptr;  // ended without showing it
    }
    return nullptr;
}

std::wstring MessageText(HWND box) {
    // A message box shows its text in the static control with the id 0xFFFF.
    const HWND text = ::GetDlgItem(box, 0xFFFF);
    std::wstring buffer(8192, L'\0');
    buffer.resize(static_cast<size_t>(::GetWindowTextW(text, buffer.data(), static_cast<int>(buffer.size()))));
    return buffer;
}

}  // namespace

TEST(Help, ShowsTheUsageTextAndDoesNothingElse) {
    TempFolder temp;
    const std::wstring product = UniqueName(L"TidewellHelp");
    const std::vector<std::wstring> commandLines = {L"/?",
                                                    L"--mode install --help -p " + product + L" --log " + temp.Path()};
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(arguments);
        TidewellProcess process(arguments, temp.Path());
        const HWND box = WaitForUsageBox(process);
        ASSERT_NE(nullptr, box);

        // The box shows the text with its line feeds as line breaks; compare it without them.
        std::wstring expected = UsageText;
        std::wstring shown = MessageText(box);
        for (auto* text : {&expected, &shown}) std::erase_if(*text, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
        EXPECT_EQ(expected, shown);
        EXPECT_NE(0, ::GetDlgItem(box, IDOK) != nullptr);

        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(0u, process.Wait());
    }
    EXPECT_FALSE(Exists(temp / L"Tidewell.log"));
    EXPECT_FALSE(KeyExists(L"SOFTWARE\\Orinthal\\" + product));
}
