#include "InternetUtility.h"

#include "DownloadAddress.h"
#include "common/NoCase.h"
#include "TidewellNames.h"
#include "Utility.h"

#include "common/Raii.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <utility>
#include <vector>

#ifndef TIDEWELL_PROBE_ADDRESS
#error "TIDEWELL_PROBE_ADDRESS must be set by the build"
#endif
#ifndef TIDEWELL_USER_AGENT
#error "TIDEWELL_USER_AGENT must be set by the build"
#endif

namespace {

// WinInet's status callback receives no object: what it reports goes to this one record, which serves the one
// utility in use at a time. The events are made once for the process and never closed, so that a notification
// that comes late never touches a handle value that meanwhile means something else. Every operation that may
// complete later carries a context number of its own; the record takes only the completion of the operation
// being waited for, never the late end of one whose wait gave up.
struct AsyncRecord {
    HANDLE openHandleEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE closeHandleEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE requestCompleteEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    DWORD_PTR result = 0;
    DWORD error = 0;
    wchar_t response[260] = {};
    std::atomic<DWORD_PTR> awaitedContext{0};
    DWORD_PTR lastContext = 0;  // the utility's thread only
    // The FTP replies of the operation waited for, as WinInet reads them on whichever thread runs it: whether the
    // reply to its last command is still awaited (it never came when the operation has ended), and the last reply
    // that came.
    bool replyAwaited = false;
    wchar_t reply[260] = {};
};

// The server's last answer that WinInet keeps for this thread, cut to the buffer; empty when there is none.
void ReadLastResponse(wchar_t (*text)[260]) {
    DWORD error = 0;
    DWORD length = 260;
    if (!::InternetGetLastResponseInfoW(&error, *text, &length)) (*text)[0] = L'\0';
    (*text)[259] = L'\0';
}

AsyncRecord& Async() {
    static AsyncRecord record;
    return record;
}

// Set once a server's credentials were asked for and given; later downloads of the process skip the prompt.
bool authenticationDone = false;

void CALLBACK StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD length) {
    AsyncRecord& async = Async();
    switch (status) {
        case INTERNET_STATUS_HANDLE_CREATED:
            ::SetEvent(async.openHandleEvent);
            break;
        case INTERNET_STATUS_HANDLE_CLOSING:
            ::SetEvent(async.closeHandleEvent);
            break;
        case INTERNET_STATUS_RECEIVING_RESPONSE:
            if (context == async.awaitedContext) async.replyAwaited = true;
            break;
        case INTERNET_STATUS_RESPONSE_RECEIVED:
            if (context == async.awaitedContext) {
                ReadLastResponse(&async.reply);
                async.replyAwaited = false;
            }
            break;
        case INTERNET_STATUS_REQUEST_COMPLETE: {
            if (context != async.awaitedContext) break;
            if (information && length >= sizeof(INTERNET_ASYNC_RESULT)) {
                const auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(information);
                async.result = result->dwResult;
                async.error = result->dwError;
            }
            wchar_t response[260] = {};
            ReadLastResponse(&response);
            std::wcscpy(async.response, response);
            ::SetEvent(async.requestCompleteEvent);
            break;
        }
        default:
            break;
    }
}

// Starts an operation that may complete later: a new context number, on `handle` when the operation uses one
// (a new handle gets it from the call that makes it), and no completion yet.
DWORD_PTR BeginOperation(HINTERNET handle) {
    AsyncRecord& async = Async();
    DWORD_PTR context = ++async.lastContext;
    if (handle) ::InternetSetOptionW(handle, INTERNET_OPTION_CONTEXT_VALUE, &context, sizeof context);
    async.replyAwaited = false;
    async.reply[0] = L'\0';
    async.awaitedContext = context;
    ::ResetEvent(async.openHandleEvent);
    ::ResetEvent(async.requestCompleteEvent);
    return context;
}

// Creates (or replaces) the download target; its folder is made when missing.
raii::UniqueFileHandle CreateTarget(const std::wstring& path) {
    if (path.empty() || path.size() >= MAX_PATH) return {};
    std::wstring folder = path;
    if (!Utility::RemoveFileSpec(&folder) || folder.empty() || folder == path) return {};
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return raii::UniqueFileHandle{::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL, nullptr)};
}

bool IsRedirectStatus(DWORD status) {
    return status == HTTP_STATUS_MOVED || status == HTTP_STATUS_REDIRECT || status == HTTP_STATUS_REDIRECT_METHOD ||
           status == HTTP_STATUS_REDIRECT_KEEP_VERB || status == HTTP_STATUS_PERMANENT_REDIRECT;
}

// A header of the open request as text; false when it is missing.
bool QueryHeader(HINTERNET request, DWORD header, std::wstring* value) {
    DWORD size = 256 * sizeof(wchar_t);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        if (::HttpQueryInfoW(request, header, buffer.data(), &size, nullptr)) {
            value->assign(buffer.data(), size / sizeof(wchar_t));
            return true;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    }
    return false;
}

// A length as a header gives it: decimal digits only.
bool ParseLength(const std::wstring& text, ULONGLONG* length) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of(L"0123456789") != std::wstring::npos) return false;
    *length = std::wcstoull(text.c_str(), nullptr, 10);
    return true;
}

// The last line of an FTP server's answer, which holds its final reply code.
std::wstring LastLine(const std::wstring& response) {
    const auto last = response.find_last_not_of(L"\r\n\t ");
    if (last == std::wstring::npos) return {};
    const auto before = response.find_last_of(L"\r\n", last);
    const size_t first = before == std::wstring::npos ? 0 : before + 1;
    return response.substr(first, last + 1 - first);
}

// The code of a final FTP reply line ("226 Transfer complete."): three digits, the first 1 to 5, then a blank or the
// line's end. 0 for anything else, the first line of a reply of many lines ("226-") among them.
int ReplyCode(const std::wstring& line) {
    if (line.size() < 3 || line[0] < L'1' || line[0] > L'5' || !std::iswdigit(line[1]) || !std::iswdigit(line[2]))
        return 0;
    if (line.size() > 3 && line[3] != L' ') return 0;
    return (line[0] - L'0') * 100 + (line[1] - L'0') * 10 + (line[2] - L'0');
}

// The error a failed WinInet call left, or `fallback` where it left none (or only its pending mark).
DWORD ErrorOr(DWORD error, DWORD fallback) {
    return error == ERROR_SUCCESS || error == ERROR_IO_PENDING ? fallback : error;
}

// What a given-up call opened after all is of no use to anybody: closed on the call's own thread.
void CloseLateHandle(const InternetCall::Result& late) {
    if (late.handle) ::InternetCloseHandle(late.handle);
}

}  // namespace

std::wstring InternetUtility::DefaultProbeAddress() {
    wchar_t buffer[INTERNET_MAX_URL_LENGTH] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"TIDEWELL_PROBE_ADDRESS", buffer, INTERNET_MAX_URL_LENGTH);
    if (length > 0 && length < INTERNET_MAX_URL_LENGTH) return buffer;
    return TIDEWELL_PROBE_ADDRESS;
}

DWORD InternetUtility::DefaultTimeout() {
    wchar_t buffer[16] = {};
    const DWORD length = ::GetEnvironmentVariableW(L"TIDEWELL_DOWNLOAD_TIMEOUT_MS", buffer, 16);
    ULONGLONG value = 0;
    if (length > 0 && length < 16 && ParseLength(buffer, &value) && value > 0 && value <= MAXDWORD)
        return static_cast<DWORD>(value);
    return kDefaultTimeoutMilliseconds;
}

// Runs the bound of one download or connection check from its start to its end.
class InternetUtility::DownloadClock {
public:
    explicit DownloadClock(InternetUtility& utility) : utility_(utility) {
        utility_.downloadRunning_ = true;
        utility_.downloadStart_ = ::GetTickCount64();
        utility_.downloadReceived_ = 0;
    }
    ~DownloadClock() { utility_.downloadRunning_ = false; }
    DownloadClock(const DownloadClock&) = delete;
    DownloadClock& operator=(const DownloadClock&) = delete;

private:
    InternetUtility& utility_;
};

InternetUtility::InternetUtility(const std::wstring& probeAddress, DWORD timeout)
    : probeAddress_(probeAddress), timeout_(timeout) {
    // The log goes beside the program until the runner names its own; it stays off until switched on.
    wchar_t module[MAX_PATH] = {};
    if (::GetModuleFileNameW(nullptr, module, MAX_PATH - 1) > 0) {
        logPath_ = module;
        if (Utility::RemoveFileSpec(&logPath_) && !Utility::PathAppendW(&logPath_, L"Update.log")) logPath_.clear();
    }
    AsyncRecord& async = Async();
    for (HANDLE event : {async.openHandleEvent, async.closeHandleEvent, async.requestCompleteEvent})
        ::ResetEvent(event);
    async.result = 0;
    async.error = 0;

    library_.reset(::LoadLibraryW(L"wininet.dll"));
    if (library_) OpenSession();
}

InternetUtility::~InternetUtility() {
    CloseFtp();
    CloseUrlConnection();
    CloseSession();
    // A call that was given up may still run inside WinInet, or end there later: the library stays loaded for the
    // rest of the process.
    if (keepLibrary_) static_cast<void>(library_.release());
}

void InternetUtility::SetLogPath(const std::wstring& path) { logPath_ = path.substr(0, MAX_PATH - 1); }

void InternetUtility::EnableLogging() { logOn_ = true; }

void InternetUtility::Log(const wchar_t* format, ...) {
    if (!logOn_ || logPath_.empty()) return;
    // Writing the line must not change the error that the caller reads after it.
    const struct KeepLastError {
        DWORD error = ::GetLastError();
        ~KeepLastError() { ::SetLastError(error); }
    } keep;
    // The message is cut to 998 characters; the whole line to 4095 bytes.
    wchar_t message[999] = {};
    va_list args;
    va_start(args, format);
    ::wvnsprintfW(message, 999, format, args);
    va_end(args);
    message[998] = L'\0';
    char ansi[3 * 999] = {};
    ::WideCharToMultiByte(CP_THREAD_ACP, 0, message, -1, ansi, sizeof ansi - 1, nullptr, nullptr);
    SYSTEMTIME now = {};
    ::GetLocalTime(&now);
    char line[4096] = {};
    const int length = std::snprintf(line, sizeof line, "%d/%d/%d - %d:%d:%d:%d - %s \r\n", now.wYear, now.wMonth,
                                     now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, ansi);
    if (length <= 0) return;
    const raii::UniqueFileHandle file{::CreateFileW(logPath_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                    OPEN_ALWAYS, FILE_FLAG_WRITE_THROUGH | FILE_ATTRIBUTE_NORMAL,
                                                    nullptr)};
    if (!file) return;
    ::SetFilePointer(file.get(), 0, nullptr, FILE_END);
    DWORD written = 0;
    ::WriteFile(file.get(), line, static_cast<DWORD>(std::min<int>(length, sizeof line - 1)), &written, nullptr);
}

ULONGLONG InternetUtility::DownloadTimeLeft() const {
    if (!downloadRunning_) return timeout_;
    const ULONGLONG allowed = timeout_ + downloadReceived_ * 1000 / kMinimumBytesPerSecond;
    const ULONGLONG elapsed = ::GetTickCount64() - downloadStart_;
    return elapsed >= allowed ? 0 : allowed - elapsed;
}

DWORD InternetUtility::Wait(HANDLE event, const wchar_t* what) {
    // WinInet's own time-outs do not fire everywhere: each wait, and the download it serves, ends here.
    const ULONGLONG start = ::GetTickCount64();
    bool downloadBound = false;
    for (;;) {
        const ULONGLONG elapsed = ::GetTickCount64() - start;
        ULONGLONG left = elapsed >= timeout_ ? 0 : timeout_ - elapsed;
        const ULONGLONG downloadLeft = DownloadTimeLeft();
        downloadBound = downloadRunning_ && downloadLeft <= left;
        left = std::min(left, downloadLeft);
        const DWORD wait = ::MsgWaitForMultipleObjects(1, &event, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) return ERROR_SUCCESS;
        if (wait != WAIT_OBJECT_0 + 1) break;
        MSG message;
        if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    Async().awaitedContext = 0;  // what ends late is nobody's answer
    waitTimedOut_ = true;
    if (downloadBound)
        Log(L"Wait - The download ran out of time waiting for %ls.", what);
    else
        Log(L"Wait - No notification for %ls within %lu ms.", what, timeout_);
    return tidewell::kDownloadTimedOut;
}

DWORD InternetUtility::Call(bool mayBlock, const wchar_t* what, InternetCall::Body body, InternetCall::Result* result,
                            InternetCall::Leftover leftover) {
    if (!mayBlock) {
        body(result);
        return ERROR_SUCCESS;
    }
    InternetCall call;
    if (const DWORD error = call.Start(std::move(body), std::move(leftover)); error != ERROR_SUCCESS) {
        Log(L"Call - Failed to start a thread for %ls. Error: %lu.", what, error);
        return error;
    }
    if (const DWORD waited = Wait(call.Ended(), what); waited != ERROR_SUCCESS) {
        call.GiveUp();
        keepLibrary_ = true;
        return waited;
    }
    *result = call.Take();
    return ERROR_SUCCESS;
}

DWORD InternetUtility::OpenSession() {
    if (!library_) return tidewell::kDownloadNoWinInet;
    session_ =
        ::InternetOpenW(TIDEWELL_USER_AGENT, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
    if (!session_) {
        const DWORD error = ::GetLastError();
        Log(L"OpenSession - InternetOpen failed. Error: %lu.", error);
        return error;
    }
    if (::InternetSetStatusCallbackW(session_, StatusCallback) == INTERNET_INVALID_STATUS_CALLBACK) {
        Log(L"OpenSession - InternetSetStatusCallback failed.  Callback function was invalid.");
        return tidewell::kDownloadNoStatusCallback;
    }
    for (const DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
          INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
        ::InternetSetOptionW(session_, option, &timeout_, sizeof timeout_);
    return ERROR_SUCCESS;
}

void InternetUtility::CloseInternetHandle(HINTERNET* handle, const wchar_t* op, const wchar_t* failedFormat,
                                          bool mayBlock) {
    if (!library_ || !*handle) return;
    ::ResetEvent(Async().closeHandleEvent);
    const HINTERNET closing = std::exchange(*handle, nullptr);
    InternetCall::Result closed;
    const DWORD ran = Call(
        mayBlock, L"the closing handle",
        [closing](InternetCall::Result* r) {
            // Only a close that WinInet itself leaves pending is waited for, never an error left by an earlier call.
            ::SetLastError(ERROR_SUCCESS);
            r->succeeded = ::InternetCloseHandle(closing);
            r->error = ::GetLastError();
        },
        &closed);
    if (ran != ERROR_SUCCESS) return;  // given up: the handle closes on its own
    if (!closed.succeeded) {
        Log(failedFormat, closed.error);
    } else if (closed.error == ERROR_IO_PENDING) {
        Log(L"%ls - InternetCloseHandle waiting for m_hCloseHandleEvent", op);
        Wait(Async().closeHandleEvent, L"the closing handle");
    } else {
        Log(L"%ls - InternetCloseHandle succeeded with error: %lu.", op, closed.error);
    }
}

void InternetUtility::CloseUrlConnection() {
    CloseInternetHandle(&url_, L"CloseUrlConnection", L"CloseUrlConnection - InternetCloseHandle failed. Error: %lu.",
                        false);
}

void InternetUtility::CloseFtp() {
    if (!ftp_) return;
    // Closing an FTP connection sends QUIT and reads the server's reply.
    CloseInternetHandle(&ftp_, L"CloseFtp", L"CloseFtp - InternetCloseHandle failed. Error: %lu", true);
    ::Sleep(2);
}

void InternetUtility::AbandonFtp() {
    if (!ftp_) return;
    const HINTERNET connection = std::exchange(ftp_, nullptr);
    keepLibrary_ = true;
    InternetCall closing;
    if (closing.Start([connection](InternetCall::Result*) { ::InternetCloseHandle(connection); }) != ERROR_SUCCESS) {
        Log(L"CloseFtp - The connection is given up and stays open.");
        return;
    }
    Log(L"CloseFtp - The connection is given up and closes on its own.");
    closing.GiveUp();
}

void InternetUtility::CloseSession() {
    if (!session_) return;
    // The session takes along an FTP connection that is still open.
    CloseInternetHandle(&session_, L"CloseSession", L"CloseSession - InternetCloseHandle failed. Error: %lu", true);
    ::Sleep(1);
}

DWORD InternetUtility::OpenUrlConnection(const std::wstring& address, DWORD flags) {
    if (!library_) return tidewell::kDownloadNoWinInet;
    if (!session_ || address.empty()) return tidewell::kDownloadBadRequest;
    Log(L"OpenUrlConnection - URL: %ls", Utility::WithoutCredentials(address).c_str());
    Log(L"OpenUrlConnection - Flags: %lu", flags);
    CloseUrlConnection();

    url_ = ::InternetOpenUrlW(session_, address.c_str(), nullptr, 0, flags, BeginOperation(nullptr));
    DWORD result =
        AwaitOpen(&url_, ::GetLastError(), L"OpenUrlConnection", L"InternetOpenUrl", L"result", L"the opened address");
    if (!url_) {
        Log(L"OpenUrlConnection - URL not retrieved.");
        result = result == tidewell::kDownloadTimedOut ? result : tidewell::kDownloadBadRequest;
    }
    Log(L"OpenUrlConnection - Result: %lu", result);
    return result;
}

DWORD InternetUtility::AwaitOpen(HINTERNET* handle, DWORD error, const wchar_t* op, const wchar_t* call,
                                 const wchar_t* resultLabel, const wchar_t* what) {
    AsyncRecord& async = Async();
    if (*handle) {
        Log(L"%ls - %ls waiting for m_hOpenHandleEvent", op, call);
        return Wait(async.openHandleEvent, what);
    }
    DWORD result = error;
    Log(L"%ls - %ls error code %lu.", op, call, result);
    if (result != ERROR_IO_PENDING) return result;
    Log(L"%ls - %ls waiting for m_hRequestCompleteEvent", op, call);
    result = Wait(async.requestCompleteEvent, what);
    if (result != ERROR_SUCCESS) return result;
    *handle = reinterpret_cast<HINTERNET>(async.result);
    Log(L"%ls - m_hRequestCompleteEvent %ls: %lu.", op, resultLabel, static_cast<DWORD>(async.result));
    Log(L"%ls - m_hRequestCompleteEvent Error code: %lu.", op, async.error);
    Log(L"%ls - InternetGetLastResponseInfo: %ls.", op, async.response);
    return ERROR_SUCCESS;
}

DWORD InternetUtility::CheckInternetConnection() {
    if (!library_) return tidewell::kDownloadNoWinInet;
    // Every component that downloads asks again; a check that failed would only cost each of them its wait.
    if (probeFailure_ != ERROR_SUCCESS) {
        Log(L"CheckInternetConnection - The check failed before in this run with %lu; not trying again.",
            probeFailure_);
        return probeFailure_;
    }
    const DownloadClock clock{*this};
    DWORD result = tidewell::kDownloadNotConnected;
    DWORD state = 0;
    if (::InternetGetConnectedState(&state, 0)) {
        // Any answer of the probe's server shows the connection; where it redirects to does not matter.
        const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
        result = OpenUrlConnection(probeAddress_, flags);
        if (result != ERROR_SUCCESS && result != tidewell::kDownloadTimedOut &&
            Async().error == ERROR_INTERNET_CONNECTION_RESET) {
            Log(L"CheckInternetConnection - Internet connection reset error so trying a second time.");
            result = OpenUrlConnection(probeAddress_, flags);
        }
        if (result == ERROR_SUCCESS) CloseUrlConnection();
    }
    probeFailure_ = result;
    Log(L"CheckInternetConnection - Result: %lu.", result);
    return result;
}

bool InternetUtility::AcceptRequest(const wchar_t* operation, const std::wstring& source, const std::wstring& target) {
    if (source.empty() || target.empty()) return false;
    Log(L"%ls - Source: %ls.", operation, Utility::WithoutCredentials(source).c_str());
    Log(L"%ls - Target: %ls.", operation, target.c_str());
    return true;
}

DWORD InternetUtility::DownloadUsingHTTP(const std::wstring& source, const std::wstring& target) {
    if (!AcceptRequest(L"DownloadUsingHTTP", source, target)) return tidewell::kDownloadBadRequest;
    const DownloadClock clock{*this};

    // A scheme is recognised in any letter case, and only where a scheme stands: at the start.
    const bool hasScheme = NoCase::StartsWith(source, L"http://") || NoCase::StartsWith(source, L"https://");
    const std::wstring requested = hasScheme ? source : L"http://" + source;
    // WinInet follows no redirect itself: each is decided here before its request, with its credentials, goes out.
    const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
    std::wstring address = requested;
    DWORD result = ERROR_SUCCESS;
    for (unsigned redirects = 0;; ++redirects) {
        result = OpenUrlConnection(address, flags);
        if (result != ERROR_SUCCESS) break;
        waitTimedOut_ = false;
        if (!AuthenticateUser()) {
            result = waitTimedOut_ ? tidewell::kDownloadTimedOut : tidewell::kDownloadNotAuthenticated;
            break;
        }
        std::wstring location;
        if (!RedirectLocation(&location)) {
            result = HttpGet(target);
            Log(L"DownloadUpdateDll - HttpGet result: %lu", result);
            break;
        }
        if (redirects == kMaxRedirects) {
            Log(L"DownloadUsingHTTP - Still redirected after %u redirects; giving up.", kMaxRedirects);
            result = tidewell::kDownloadTooManyRedirects;
            break;
        }
        std::wstring next;
        if (!DownloadAddress::FollowRedirect(requested, address, location, &next)) {
            Log(L"DownloadUsingHTTP - The redirect from '%ls' to '%ls' is refused.",
                Utility::WithoutCredentials(address).c_str(), Utility::WithoutCredentials(location).c_str());
            result = tidewell::kDownloadRedirectRefused;
            break;
        }
        Log(L"DownloadUsingHTTP - Redirected to '%ls'.", Utility::WithoutCredentials(next).c_str());
        address = next;
    }
    if (result == ERROR_SUCCESS) {
        const LONG size = GetFileSize(target);
        Log(L"DownloadUsingHTTP - GetFileSize result: %lu", static_cast<DWORD>(size));
        if (size <= 0) {
            Log(L"DownloadUsingHTTP - File from HTTP was invalid.");
            ::DeleteFileW(target.c_str());
            result = tidewell::kDownloadVanished;
        }
    }
    CloseUrlConnection();
    return result;
}

bool InternetUtility::AuthenticateUser() {
    if (!url_) return false;
    if (authenticationDone) {
        Log(L"AuthenticateUser - Authentication was already done.");
        return true;
    }
    AsyncRecord& async = Async();
    for (;;) {
        BeginOperation(url_);
        if (!::HttpSendRequestW(url_, nullptr, 0, nullptr, 0)) {
            const DWORD error = ::GetLastError();
            Log(L"AuthenticateUser - HttpSendRequest error code %lu.", error);
            if (error != ERROR_IO_PENDING) return false;
            Log(L"AuthenticateUser - HttpSendRequest waiting for m_hRequestCompleteEvent");
            if (Wait(async.requestCompleteEvent, L"the sent request") != ERROR_SUCCESS) return false;
            Log(L"AuthenticateUser - HttpSendRequest result %lu.", 0ul);
            if (!async.result) return false;
        }
        DWORD type = 0;
        DWORD size = sizeof type;
        if (!::InternetQueryOptionW(url_, INTERNET_OPTION_HANDLE_TYPE, &type, &size)) {
            Log(L"AuthenticateUser - InternetQueryOption error code %lu.", ::GetLastError());
            return false;
        }
        Log(L"AuthenticateUser - InternetQueryOption - HTTP handle type: %lu.", type);
        DWORD status = 0;
        if (type == INTERNET_HANDLE_TYPE_HTTP_REQUEST || type == INTERNET_HANDLE_TYPE_CONNECT_HTTP) {
            size = sizeof status;
            if (!::HttpQueryInfoW(url_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
                Log(L"AuthenticateUser - HttpQueryInfo error code %lu.", ::GetLastError());
                return false;
            }
            Log(L"AuthenticateUser - HttpQueryInfo - HTTP status code: %lu.", status);
        }
        if (status != HTTP_STATUS_DENIED && status != HTTP_STATUS_PROXY_AUTH_REQ) {
            Log(L"AuthenticateUser - Authentication done or not required.");
            break;
        }
        Log(L"AuthenticateUser - Reading all data from previous HttpSendRequest to clear the buffer.");
        ReadAll(url_, INVALID_HANDLE_VALUE, L"HttpGet", false);
        Log(L"AuthenticateUser - Prompting for username and password.");
        const DWORD answer = ::InternetErrorDlg(
            ::GetDesktopWindow(), url_, ERROR_INTERNET_INCORRECT_PASSWORD,
            FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS | FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
            nullptr);
        Log(L"AuthenticateUser - InternetErrorDlg result: %lu.", answer);
        if (answer != ERROR_INTERNET_FORCE_RETRY) {
            Log(L"AuthenticateUser - Authentication cancelled.");
            return false;
        }
        Log(L"AuthenticateUser - User entered username and password.");
    }
    authenticationDone = true;
    return true;
}

bool InternetUtility::RedirectLocation(std::wstring* location) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::HttpQueryInfoW(url_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        !IsRedirectStatus(status))
        return false;
    // An empty Location names the address itself.
    return QueryHeader(url_, HTTP_QUERY_LOCATION, location);
}

DWORD InternetUtility::CheckAnswer(ULONGLONG* announced) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!::HttpQueryInfoW(url_, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
        const DWORD error = ::GetLastError();
        Log(L"HttpGet - HttpQueryInfo error code %lu.", error);
        return error;
    }
    // Only a whole answer is a file: not 206 Partial Content, nor any other success that carries less.
    if (status != HTTP_STATUS_OK) {
        Log(L"HttpGet - The server answered with the HTTP status %lu.", status);
        return tidewell::kDownloadHttpStatus;
    }
    // Bytes without a status line read as an HTTP/0.9 answer: the file ends wherever the connection did.
    std::wstring version;
    if (!QueryHeader(url_, HTTP_QUERY_VERSION, &version) || !NoCase::StartsWith(version, L"HTTP/") ||
        NoCase::StartsWith(version, L"HTTP/0.")) {
        Log(L"HttpGet - The answer has no status line (HTTP version '%ls').", version.c_str());
        return tidewell::kDownloadUnverifiableAnswer;
    }
    // WinInet ends a chunked body that the connection cut short, even inside a chunk, as if its last chunk had
    // come, and one without a length ends with the connection: neither end can be told from a cut.
    std::wstring coding;
    std::wstring length;
    if (QueryHeader(url_, HTTP_QUERY_TRANSFER_ENCODING, &coding) ||
        !QueryHeader(url_, HTTP_QUERY_CONTENT_LENGTH, &length) || !ParseLength(length, announced)) {
        Log(L"HttpGet - The answer gives no length to check the download by (Transfer-Encoding '%ls', "
            L"Content-Length '%ls').",
            coding.c_str(), length.c_str());
        return tidewell::kDownloadUnverifiableAnswer;
    }
    return ERROR_SUCCESS;
}

DWORD InternetUtility::ReadAll(HINTERNET handle, HANDLE target, const wchar_t* op, bool mayBlock) {
    AsyncRecord& async = Async();
    DWORD error = ERROR_SUCCESS;
    do {
        // A server that keeps sending a little at a time never lets a single wait give up.
        if (DownloadTimeLeft() == 0) {
            Log(L"%ls - The download ran out of time after %ls bytes.", op, std::to_wstring(downloadReceived_).c_str());
            return tidewell::kDownloadTimedOut;
        }
        ReadState* read = read_.get();
        BeginOperation(handle);
        InternetCall::Result queried;
        error = Call(
            mayBlock, L"the available data",
            [handle, read](InternetCall::Result* r) {
                r->succeeded = ::InternetQueryDataAvailable(handle, &read->available, 0, 0);
                r->error = ::GetLastError();
            },
            &queried);
        if (error == ERROR_SUCCESS && queried.succeeded) {
            const DWORD chunk = std::min(read->available, kReadChunk);
            read->bytesRead = 0;
            BeginOperation(handle);
            InternetCall::Result received;
            error = Call(
                mayBlock, L"the read",
                [handle, read, chunk](InternetCall::Result* r) {
                    r->succeeded = ::InternetReadFile(handle, read->buffer, chunk, &read->bytesRead);
                    r->error = ::GetLastError();
                },
                &received);
            bool delivered = error == ERROR_SUCCESS && received.succeeded;
            if (error == ERROR_SUCCESS && !delivered) {
                error = received.error;
                Log(L"%ls - InternetReadFile error code %lu.", op, error);
                if (error == ERROR_IO_PENDING) {
                    Log(L"%ls - InternetReadFile waiting for m_hRequestCompleteEvent", op);
                    error = Wait(async.requestCompleteEvent, L"the read");
                    delivered = error == ERROR_SUCCESS && async.result;
                    if (error == ERROR_SUCCESS && !async.result) error = async.error ? async.error : ERROR_READ_FAULT;
                }
            }
            if (delivered) downloadReceived_ += read->bytesRead;
            if (delivered && read->bytesRead > 0 && target != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                if (!::WriteFile(target, read->buffer, read->bytesRead, &written, nullptr) &&
                    std::wcscmp(op, L"HttpGet") == 0)
                    Log(L"HttpGet - WriteFile error code %lu.", ::GetLastError());
            }
        } else if (error == ERROR_SUCCESS) {
            error = queried.error;
            Log(L"%ls - InternetQueryDataAvailable error code %lu.", op, error);
            if (error == ERROR_IO_PENDING) {
                Log(L"%ls - InternetQueryDataAvailable waiting for m_hRequestCompleteEvent", op);
                error = Wait(async.requestCompleteEvent, L"the available data");
                if (error == ERROR_SUCCESS) {
                    if (async.result) {
                        read->available = async.error;
                    } else {
                        error = async.error ? async.error : ERROR_READ_FAULT;
                    }
                }
            }
        }
        if (error == tidewell::kDownloadTimedOut) {
            // The query or read that gave up may still write its count or bytes here when it ends: its block
            // is left to it, never freed or used again.
            static_cast<void>(read_.release());
            read_ = std::make_unique<ReadState>();
            return error;
        }
    } while (error == ERROR_SUCCESS && read_->available > 0);
    return error;
}

DWORD InternetUtility::CheckContent(HANDLE target, const wchar_t* op) {
    LARGE_INTEGER size = {};
    const bool known = ::GetFileSizeEx(target, &size) != FALSE;
    Log(L"%ls - GetFileSize result: %d.", op, static_cast<int>(size.LowPart));
    if (!known || size.LowPart == 0) {
        Log(L"%ls - GetFileSize error code %lu.", op, ::GetLastError());
        return tidewell::kDownloadEmpty;
    }
    std::vector<char> text(static_cast<size_t>(size.LowPart) + 1, '\0');
    ::SetFilePointer(target, 0, nullptr, FILE_BEGIN);
    DWORD read = 0;
    const BOOL ok = ::ReadFile(target, text.data(), size.LowPart, &read, nullptr);
    Log(L"%ls - ReadFile result: %d. Bytes read: %lu.", op, ok ? 1 : 0, read);
    if (!ok) {
        Log(L"%ls - Failed to read from the file. Error: %lu.", op, ::GetLastError());
        return ERROR_SUCCESS;
    }
    // The text up to its first zero byte: a binary installer ends there within its first bytes. It is ANSI text of
    // the thread's code page, searched as the log shows it.
    const size_t length = std::strlen(text.data());
    const int wide = ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(length), nullptr, 0);
    std::wstring page(static_cast<size_t>(std::max(wide, 0)), L'\0');
    if (wide > 0) ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(length), page.data(), wide);
    if (NoCase::ToLower(page).find(L"<html") == std::wstring::npos) return ERROR_SUCCESS;

    Log(L"%ls - Downloaded file contained an <html> tag. Page may have been an error message.", op);
    Log(L"%ls - Contents: \n%ls", op, page.c_str());
    return tidewell::kDownloadHtmlPage;
}

DWORD InternetUtility::CheckLength(HANDLE target, ULONGLONG announced, const wchar_t* op) {
    LARGE_INTEGER received = {};
    if (!::GetFileSizeEx(target, &received)) return ::GetLastError();
    if (static_cast<ULONGLONG>(received.QuadPart) == announced) return ERROR_SUCCESS;
    Log(L"%ls - The server announced %ls bytes but sent %ls.", op, std::to_wstring(announced).c_str(),
        std::to_wstring(received.QuadPart).c_str());
    return tidewell::kDownloadCut;
}

DWORD InternetUtility::HttpGet(const std::wstring& target) {
    if (!library_) return tidewell::kDownloadNoWinInet;
    if (!url_ || target.empty()) return tidewell::kDownloadBadRequest;

    ULONGLONG announced = 0;
    DWORD result = CheckAnswer(&announced);
    if (result == ERROR_SUCCESS) {
        raii::UniqueFileHandle file = CreateTarget(target);
        if (!file) {
            const DWORD error = ::GetLastError();
            Log(L"HttpGet - Failed to create the target file. Error: %lu.", error);
            return tidewell::kDownloadTargetNotCreated;
        }
        result = ReadAll(url_, file.get(), L"HttpGet", false);
        ::FlushFileBuffers(file.get());
        if (result == ERROR_SUCCESS) result = CheckLength(file.get(), announced, L"HttpGet");
        if (result == ERROR_SUCCESS) result = CheckContent(file.get(), L"HttpGet");
    }
    Log(L"HttpGet - Result: %lu", result);
    return result;
}

DWORD InternetUtility::DownloadUsingFTP(const std::wstring& source, const std::wstring& target) {
    if (!AcceptRequest(L"DownloadUsingFTP", source, target)) return tidewell::kDownloadBadRequest;
    const DownloadClock clock{*this};

    // The remote path goes into commands of the control connection, where a line break would start another.
    if (std::any_of(source.begin(), source.end(), [](wchar_t c) { return c < L' ' || c == 0x7F; })) {
        Log(L"DownloadUsingFTP - The source address holds control characters.");
        return tidewell::kDownloadBadRequest;
    }
    // The scheme in any letter case; then the server (with an optional port) and the remote path.
    const std::wstring rest = NoCase::StartsWith(source, L"ftp://") ? source.substr(6) : source;
    const std::vector<std::wstring> pieces = Utility::Split(rest, L'/');
    std::wstring server = pieces.front().substr(0, 255);
    std::wstring remotePath;
    for (size_t i = 1; i < pieces.size(); ++i) remotePath += L"/" + pieces[i];
    remotePath = remotePath.substr(0, 1023);
    INTERNET_PORT port = INTERNET_DEFAULT_FTP_PORT;
    bool validServer = true;
    if (const auto colon = server.rfind(L':');
        colon != std::wstring::npos && server.find(L']', colon) == std::wstring::npos) {
        ULONGLONG number = 0;
        validServer = ParseLength(server.substr(colon + 1), &number) && number > 0 && number <= 65535;
        port = static_cast<INTERNET_PORT>(number);
        server.resize(colon);
    }
    // FTP downloads log in anonymously: a user name or password written before the host (and a password
    // holding "/" cuts the host off) names no server, and nothing of it goes to one.
    if (server.empty() || !validServer || server.find(L'@') != std::wstring::npos) {
        Log(L"DownloadUsingFTP - Could not extract the FTP server name from the source address.");
        return tidewell::kDownloadBadRequest;
    }
    if (remotePath.empty()) {
        Log(L"DownloadUsingFTP - Could not extract the remote file name from the source address.");
        return tidewell::kDownloadBadRequest;
    }

    // A kept connection that the server closed meanwhile (a 421 after it sat idle) or that broke otherwise is only
    // found out by the next command on it: before the file's first byte, one new connection puts that right.
    DWORD result = ERROR_SUCCESS;
    for (bool retried = false;; retried = true) {
        bool reused = false;
        result = OpenFtp(server, port, &reused);
        if (result != ERROR_SUCCESS) return result;
        Log(L"DownloadUsingFTP - Opened ftp connection.");
        bool brokenBeforeData = false;
        result = FtpGet(remotePath, target, &brokenBeforeData);
        if (result == ERROR_SUCCESS || !brokenBeforeData || !reused || retried) break;
        Log(L"DownloadUsingFTP - The kept connection was broken before the file came (%lu); connecting anew.", result);
    }
    Log(L"DownloadUsingFTP - FtpGet result: %lu", result);
    if (result != ERROR_SUCCESS) return result;

    const LONG size = GetFileSize(target);
    Log(L"DownloadUsingFTP - GetFileSize result: %lu", static_cast<DWORD>(size));
    if (size <= 0) {
        Log(L"DownloadUsingFTP - File from FTP was invalid.");
        ::DeleteFileW(target.c_str());
        return tidewell::kDownloadVanished;
    }
    return ERROR_SUCCESS;
}

DWORD InternetUtility::OpenFtp(const std::wstring& server, INTERNET_PORT port, bool* reused) {
    *reused = false;
    if (!library_) return tidewell::kDownloadNoWinInet;
    if (!session_ || server.empty()) return tidewell::kDownloadBadRequest;
    Log(L"OpenFtp - FTP server: %ls", server.c_str());
    if (ftp_ && port == lastFtpPort_ && NoCase::Equals(server, lastFtpServer_)) {
        Log(L"OpenFtp - Session previously opened.");
        *reused = true;
        return ERROR_SUCCESS;
    }
    lastFtpServer_ = server.substr(0, 255);
    lastFtpPort_ = port;
    CloseFtp();

    // The connection reads the server's greeting before it returns, however long that takes; one that comes
    // too late is closed where it was made.
    const HINTERNET session = session_;
    const std::wstring host = server;
    const DWORD_PTR context = BeginOperation(nullptr);
    InternetCall::Result connected;
    DWORD result = Call(
        true, L"the FTP connection",
        [session, host, port, context](InternetCall::Result* r) {
            r->handle = ::InternetConnectW(session, host.c_str(), port, L"anonymous", nullptr, INTERNET_SERVICE_FTP,
                                           INTERNET_FLAG_PASSIVE, context);
            r->error = ::GetLastError();
        },
        &connected, CloseLateHandle);
    if (result == ERROR_SUCCESS) {
        ftp_ = connected.handle;
        result = AwaitOpen(&ftp_, connected.error, L"OpenFtp", L"InternetConnect", L"Result", L"the FTP connection");
        // A connection that ended without a handle failed with its own error, never one of a later call on nothing.
        if (result == ERROR_SUCCESS && !ftp_) {
            result = ErrorOr(connected.error != ERROR_IO_PENDING ? connected.error : Async().error,
                             ERROR_INTERNET_CANNOT_CONNECT);
            Log(L"OpenFtp - InternetConnect gave no connection. Error: %lu.", result);
        }
    }
    if (result == tidewell::kDownloadTimedOut) AbandonFtp();
    Log(L"OpenFtp - Result: %lu", result);
    return result;
}

DWORD InternetUtility::FtpGet(const std::wstring& remotePath, const std::wstring& target, bool* brokenBeforeData) {
    *brokenBeforeData = false;
    if (!library_) return tidewell::kDownloadNoWinInet;
    if (!ftp_ || remotePath.empty() || target.empty()) return tidewell::kDownloadBadRequest;
    raii::UniqueFileHandle file = CreateTarget(target);
    if (!file) {
        Log(L"FtpGet - Failed to create the target file. Error: %lu.", ::GetLastError());
        return tidewell::kDownloadTargetNotCreated;
    }
    // A download that failed leaves its connection to nobody: closed when it is sound, let go when it is broken or
    // a given-up call may still be inside it.
    const auto failed = [this](DWORD result, bool broken) {
        if (broken || result == tidewell::kDownloadTimedOut)
            AbandonFtp();
        else
            CloseFtp();
        Log(L"FtpGet - Result: %lu", result);
        return result;
    };

    ULONGLONG announced = 0;
    bool sizeKnown = false;
    if (const DWORD asked = FtpAnnouncedSize(remotePath, &sizeKnown, &announced, brokenBeforeData);
        asked != ERROR_SUCCESS)
        return failed(asked, *brokenBeforeData);
    if (sizeKnown)
        Log(L"FtpGet - The server announced %ls bytes.", std::to_wstring(announced).c_str());
    else
        Log(L"FtpGet - The server announced no size.");

    AsyncRecord& async = Async();
    const HINTERNET connection = ftp_;
    const DWORD_PTR context = BeginOperation(ftp_);
    InternetCall::Result opened;
    const DWORD opening = Call(
        true, L"the remote file",
        [connection, remotePath, context](InternetCall::Result* r) {
            ::SetLastError(ERROR_SUCCESS);
            r->handle = ::FtpOpenFileW(connection, remotePath.c_str(), GENERIC_READ,
                                       FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, context);
            r->error = ::GetLastError();
        },
        &opened, CloseLateHandle);
    if (opening != ERROR_SUCCESS) return failed(opening, false);
    HINTERNET remote = opened.handle;
    DWORD openError = opened.error;
    // Some WinInet builds report a pending open with no error at all.
    if (!remote && (openError == ERROR_IO_PENDING || openError == ERROR_SUCCESS)) {
        Log(L"FtpGet - FtpOpenFile waiting for m_hRequestCompleteEvent");
        if (const DWORD waited = Wait(async.requestCompleteEvent, L"the remote file"); waited != ERROR_SUCCESS)
            return failed(waited, false);  // the open that gave up may still end on the connection
        remote = reinterpret_cast<HINTERNET>(async.result);
        openError = async.error;
    }
    if (!remote) {
        // The open's own error, never that of a read on no handle; WinInet's own time-out for a reply is 12002.
        openError = ErrorOr(openError, ERROR_FTP_DROPPED);
        Log(L"FtpGet - Failed to open the file for FTP read. Error: %lu.", openError);
        // WinInet opens the file on a thread of its own, where a reply that never came leaves an earlier one: the
        // status notifications of the open tell what came.
        *brokenBeforeData = FtpConnectionBroken(L"the opening of the remote file", async.replyAwaited, async.reply);
        return failed(openError, *brokenBeforeData);
    }

    DWORD result = ReadAll(remote, file.get(), L"FtpGet", true);
    ::FlushFileBuffers(file.get());
    // A read that gave up may still be inside the remote file: it goes with the connection.
    if (result == tidewell::kDownloadTimedOut) return failed(result, false);
    // Its close reads the server's reply to the transfer, on the thread that closes it. A data connection that
    // closed early ends the read like the end of the file: only that reply, or the size the server gave, tells the
    // two apart.
    InternetCall::Result closed;
    const DWORD closing = Call(
        true, L"the reply to the transfer",
        [remote](InternetCall::Result* r) {
            r->succeeded = ::InternetCloseHandle(remote);
            ReadLastResponse(&r->response);
        },
        &closed);
    if (closing != ERROR_SUCCESS) return failed(closing, false);
    // Without a reply to the transfer the control connection is out of step, if it is still there at all.
    const bool replied = ReplyCode(LastLine(closed.response)) != 0;
    if (result == ERROR_SUCCESS) result = CheckFtpTransfer(file.get(), closed.response, sizeKnown, announced);
    if (result == ERROR_SUCCESS) result = CheckContent(file.get(), L"FtpGet");
    file.reset();
    if (result != ERROR_SUCCESS || !replied) return failed(result, !replied);
    Log(L"FtpGet - Result: %lu", result);
    return result;
}

DWORD InternetUtility::FtpAnnouncedSize(const std::wstring& remotePath, bool* known, ULONGLONG* size, bool* broken) {
    *known = false;
    *broken = false;
    // SIZE counts bytes only in binary mode; the transfer asks for that mode again itself.
    std::wstring response;
    for (const std::wstring& command : {std::wstring(L"TYPE I"), L"SIZE " + remotePath}) {
        AsyncRecord& async = Async();
        const HINTERNET connection = ftp_;
        const DWORD_PTR context = BeginOperation(nullptr);
        InternetCall::Result sent;
        // The command reads its whole reply before it returns, a reply of many lines too.
        const DWORD ran = Call(
            true, L"the FTP command",
            [connection, command, context](InternetCall::Result* r) {
                r->succeeded =
                    ::FtpCommandW(connection, FALSE, FTP_TRANSFER_TYPE_BINARY, command.c_str(), context, nullptr);
                r->error = ::GetLastError();
                ReadLastResponse(&r->response);
            },
            &sent);
        if (ran != ERROR_SUCCESS) return ran;
        DWORD error = sent.error;
        if (sent.succeeded) {
            response = sent.response;
            continue;
        }
        // The reply as the command's own thread read it; a pending command's, as its completion carried it.
        bool replyAwaited = false;
        const wchar_t* reply = sent.response;
        if (error == ERROR_IO_PENDING) {
            if (const DWORD waited = Wait(async.requestCompleteEvent, L"the FTP command"); waited != ERROR_SUCCESS)
                return waited;
            if (async.result) {
                response = async.response;
                continue;
            }
            error = async.error;
            replyAwaited = async.replyAwaited;
            reply = async.reply;
        }
        // A refusal (such as 550 for a file of unknown size) leaves the size unknown; a connection that gave no
        // reply, or none that fits, serves no transfer.
        const std::wstring step = command.substr(0, command.find(L' '));
        if (!FtpConnectionBroken(step.c_str(), replyAwaited, reply)) return ERROR_SUCCESS;
        *broken = true;
        return ErrorOr(error, ERROR_FTP_DROPPED);
    }
    // "213 <size>" on the last line of the answer.
    const std::wstring line = LastLine(response);
    *known = line.size() > 4 && line.compare(0, 4, L"213 ") == 0 && ParseLength(line.substr(4), size);
    return ERROR_SUCCESS;
}

bool InternetUtility::FtpConnectionBroken(const wchar_t* step, bool replyAwaited, const wchar_t* reply) {
    const std::wstring line = LastLine(reply);
    const int code = ReplyCode(line);
    if (!replyAwaited && code >= 400 && code != 421) return false;
    if (replyAwaited || line.empty())
        Log(L"FtpGet - The connection is broken: no reply came to %ls.", step);
    else
        Log(L"FtpGet - The connection is broken: %ls was answered with '%ls'.", step, line.c_str());
    return true;
}

DWORD InternetUtility::CheckFtpTransfer(HANDLE target, const wchar_t* response, bool sizeKnown, ULONGLONG announced) {
    const std::wstring line = LastLine(response);
    const int code = ReplyCode(line);
    if (code >= 200 && code < 300) return sizeKnown ? CheckLength(target, announced, L"FtpGet") : ERROR_SUCCESS;
    if (code >= 400) {
        Log(L"FtpGet - The server ended the transfer with: %ls", line.c_str());
        return tidewell::kDownloadCut;
    }
    if (!line.empty()) {
        Log(L"FtpGet - The server's reply to the transfer confirms nothing: %ls", line.c_str());
        return tidewell::kDownloadCut;
    }
    if (!sizeKnown) {
        Log(L"FtpGet - No reply to the transfer came, and the server announced no size: the file may be cut.");
        return tidewell::kDownloadCut;
    }
    Log(L"FtpGet - No reply to the transfer came; the size the server announced decides.");
    return CheckLength(target, announced, L"FtpGet");
}

LONG InternetUtility::GetFileSize(const std::wstring& path) {
    if (path.empty()) return 0;
    Log(L"GetFileSize - File path is %ls", path.c_str());
    const raii::UniqueFileHandle file{::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr)};
    Log(L"GetFileSize - CreateFile result: %lu", static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(file.get())));
    Log(L"GetFileSize - CreateFile error code: %lu", ::GetLastError());
    if (!file) return 0;
    const DWORD size = ::GetFileSize(file.get(), nullptr);
    Log(L"GetFileSize - GetFileSize result: %lu", size);
    Log(L"GetFileSize - GetFileSize error code: %lu", ::GetLastError());
    return static_cast<LONG>(size);
}
