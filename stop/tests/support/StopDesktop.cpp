/*
 * Starts Quellit and the product double on a private desktop and collects what they did. Start
 * launches a program there; StartDouble and RunQuellit build on it, and what cannot be set up is
 * thrown as std::runtime_error. A double is tied to its test by two named events, one that tells
 * it is up and one that lets it finish, and by the notes file it leaves behind.
 */
#include "StopDesktop.h"

#include "ScratchFiles.h"

#include <stdexcept>
#include <utility>

namespace quellit_test {

namespace {

// The process id keeps names apart between test programs running at once, the counter within one:
// the stem "QuellitTest-" in process 4120 gives "QuellitTest-4120-1" on the first call.
std::wstring UniqueName(const wchar_t* stem) {
    static int counter = 0;
    return stem + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

}  // namespace

TestProcess::~TestProcess() {
    // A moved-from object has no handle to act on. TerminateProcess only begins the end, so the
    // wait gives the process time to be gone before its desktop and files are cleaned up.
    if (process_ && Running()) {
        ::TerminateProcess(process_.get(), 999);
        ::WaitForSingleObject(process_.get(), 10000);
    }
}

bool TestProcess::EndsWithin(DWORD milliseconds) const {
    return ::WaitForSingleObject(process_.get(), milliseconds) == WAIT_OBJECT_0;
}

DWORD TestProcess::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

bool ProductDouble::DrainAndEnd() const {
    ::SetEvent(finish.get());
    return process.EndsWithin(10000);
}

std::vector<std::string> ProductDouble::Notes() const {
    std::vector<std::string> lines;
    raii::UniqueFileHandle file{::CreateFileW(notesFile.c_str(), GENERIC_READ,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file) return lines;
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0) text.append(buffer, read);
    // Only lines closed by a newline count: "a\nb" gives just "a", so a line still being written
    // is not reported.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

StopDesktop::StopDesktop()
    : name_(UniqueName(L"QuellitTest-")),
      desktop_(::CreateDesktopW(name_.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr)) {
    if (!desktop_) throw std::runtime_error("cannot create a desktop");
}

TestProcess StopDesktop::Start(const std::wstring& program, const std::wstring& arguments, bool hidden) const {
    std::wstring commandLine = L"\"" + test_support::ProgramFolder() + L"\\" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    // CreateProcessW may write into its command line, so it gets a terminated buffer of its own.
    std::vector<wchar_t> mutableLine(commandLine.begin(), commandLine.end());
    mutableLine.push_back(L'\0');
    std::wstring desktopName = name_;

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = desktopName.data();
    if (hidden) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
    }
    PROCESS_INFORMATION info = {};
    if (!::CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        throw std::runtime_error("cannot start a test program");
    raii::UniqueHandle thread{info.hThread};
    return TestProcess{info.hProcess};
}

ProductDouble StopDesktop::StartDouble(const std::wstring& mode, const std::wstring& notesFile) const {
    const std::wstring readyName = UniqueName(L"ProductWindowDoubleReady-");
    const std::wstring finishName = UniqueName(L"ProductWindowDoubleFinish-");
    // Both events exist before the process starts, so the double can open them by name.
    const raii::UniqueHandle ready{::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str())};
    raii::UniqueHandle finish{::CreateEventW(nullptr, TRUE, FALSE, finishName.c_str())};
    ProductDouble product{
        Start(L"ProductWindowDouble.exe", mode + L" \"" + notesFile + L"\" " + readyName + L" " + finishName, false),
        notesFile, std::move(finish)};
    // Waiting on the process as well ends the wait early when the double dies before it is ready;
    // only index 0, the ready event, counts as success.
    const HANDLE both[] = {ready.get(), product.process.Handle()};
    if (::WaitForMultipleObjects(2, both, FALSE, 30000) != WAIT_OBJECT_0)
        throw std::runtime_error("the product double did not come up");
    return product;
}

QuellitRun StopDesktop::RunQuellit(const std::wstring& arguments) const {
    const ULONGLONG start = ::GetTickCount64();
    TestProcess quellit = Start(L"Quellit.exe", arguments, true);
    if (!quellit.EndsWithin(120000)) throw std::runtime_error("Quellit.exe did not end");
    return {quellit.ExitCode(), static_cast<DWORD>(::GetTickCount64() - start)};
}

}  // namespace quellit_test
