/*
 * Runs a helper program as the product that is open during a sample run, and tells afterwards
 * whether it closed because it was asked to. Start launches it with a notes file and two named
 * events, then waits for the ready one; ClosedByRequest waits for its exit and reads the notes.
 * The destructor sets the finish event and terminates a helper that outlasts five seconds.
 */
#include "RunningProduct.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "CorvaneHost.h"
#include "ScratchFiles.h"
#include "common/Format.h"

namespace {

constexpr DWORD kReadyWaitMs = 15000;

}  // namespace

RunningProduct::~RunningProduct() {
    if (!process_) return;
    ::SetEvent(finish_.get());
    if (::WaitForSingleObject(process_.get(), 5000) != WAIT_OBJECT_0) ::TerminateProcess(process_.get(), 1);
}

bool RunningProduct::Start(const std::wstring& notesPath, std::wstring* error) {
    notes_ = notesPath;
    ::DeleteFileW(notes_.c_str());
    static LONG counter = 0;
    // Process id and counter keep the event names apart: the second Start in process 4120 uses
    // SampleRunProduct-4120-2-ready.
    const std::wstring prefix =
        fmt::Format(L"SampleRunProduct-%lu-%ld", ::GetCurrentProcessId(), ::InterlockedIncrement(&counter));
    ready_.reset(::CreateEventW(nullptr, TRUE, FALSE, (prefix + L"-ready").c_str()));
    finish_.reset(::CreateEventW(nullptr, TRUE, FALSE, (prefix + L"-finish").c_str()));
    if (!ready_ || !finish_) {
        *error = L"cannot create the product's events";
        return false;
    }
    std::wstring line = L"\"" + test_support::ProgramFolder() + L"\\ProductWindowDouble.exe\" closes \"" + notes_ +
                        L"\" " + prefix + L"-ready " + prefix + L"-finish";
    // CreateProcessW may write to its command line, so it gets a writable, null-terminated copy.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(L'\0');
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        *error = fmt::Format(L"cannot start the product double, error %lu", ::GetLastError());
        return false;
    }
    process_.reset(info.hProcess);
    const raii::UniqueHandle thread{info.hThread};
    // Waiting on the process too makes an early exit fail at once instead of after the full
    // timeout.
    const HANDLE waits[] = {ready_.get(), process_.get()};
    if (::WaitForMultipleObjects(2, waits, FALSE, kReadyWaitMs) != WAIT_OBJECT_0) {
        *error = L"the product double did not come up";
        return false;
    }
    return true;
}

bool RunningProduct::ClosedByRequest(DWORD timeoutMs) {
    if (!process_ || ::WaitForSingleObject(process_.get(), timeoutMs) != WAIT_OBJECT_0) return false;
    std::ifstream in{std::filesystem::path(notes_)};
    std::ostringstream text;
    text << in.rdbuf();
    const std::string notes = text.str();
    // Both notes are needed; a missing or empty file gives false.
    return notes.find(" request") != std::string::npos && notes.find(" gone") != std::string::npos;
}
