// Fetches a component installer over HTTP, HTTPS or FTP into a local file, and tells beforehand whether the
// machine is on line. WinInet runs in asynchronous mode; every operation waits for the notification of its
// status callback, pumping the thread's messages meanwhile. A download that is empty, shorter than announced,
// an HTML page, an HTTP answer other than success, or one that redirects led away from http and https (or, asked for over https,
// away from https at any step) is refused. Keeps a log of its own (ANSI) beside Tidewell's.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <memory>
#include <string>

class InternetUtility {
public:
    // The address the connection check opens: the environment variable TIDEWELL_PROBE_ADDRESS when it is
    // set, else the product line's setting built in.
    static std::wstring DefaultProbeAddress();
    // WinInet's connect, send and receive time-outs unless SetTimeout says otherwise.
    static constexpr DWORD DefaultTimeoutMilliseconds = 60000;

    explicit InternetUtility(const std::wstring& probeAddress = DefaultProbeAddress());
    ~InternetUtility();
    InternetUtility(const InternetUtility&) = delete;
    InternetUtility& operator=(const InternetUtility&) = delete;

    void SetLogPath(const std::wstring& path);
    void EnableLogging();
    // WinInet's time-outs for a connection, a request and an answer; every wait for a notification is bounded
    // by three times this, in case WinInet's own time-out never comes.
    void SetTimeout(DWORD milliseconds);

    DWORD CheckInternetConnection();
    // `source` may be a full http:// or https:// address or one without a scheme (http then).
    DWORD DownloadUsingHTTP(const std::wstring& source, const std::wstring& target);
    // `source` is an ftp:// address; a port may follow the host.
    DWORD DownloadUsingFTP(const std::wstring& source, const std::wstring& target);

    // The size of a file, 0 when it cannot be read.
    LONG GetFileSize(const std::wstring& path);

    // Whether an answer that `requested` led to at `answered` may be kept: it came over http or https, and a
    // request over https stayed on https, at the end and at every redirect on the way (`leftHttpsOnTheWay`).
    // The host may change.
    static bool AcceptsAnswerFrom(const std::wstring& requested, const std::wstring& answered, bool leftHttpsOnTheWay);

private:
    DWORD OpenSession();
    void CloseSession();
    DWORD OpenUrlConnection(const std::wstring& address, DWORD flags);
    void CloseUrlConnection();
    DWORD OpenFtp(const std::wstring& server, INTERNET_PORT port);
    void CloseFtp();
    DWORD HttpGet(const std::wstring& target);
    DWORD FtpGet(const std::wstring& remotePath, const std::wstring& target);
    bool AuthenticateUser();
    // Whether the answer is a success and came where AcceptsAnswerFrom allows; 0 or the refusal's code.
    DWORD CheckAnswer();

    // Waits for a handle that an open call returned (its creation notice) or left pending (the completion,
    // which carries it); `op` and `call` name them in the log, `resultLabel` is how `op` spells its result.
    DWORD AwaitOpen(HINTERNET& handle, const wchar_t* op, const wchar_t* call, const wchar_t* resultLabel,
                    const wchar_t* what);
    // Waits for `event`, dispatching the thread's messages; 0, or DownloadTimedOut past the bound.
    DWORD Wait(HANDLE event, const wchar_t* what);
    // Reads everything `handle` delivers into `target` (or discards it when `target` is INVALID_HANDLE_VALUE);
    // 0 or the error that ended it. `op` names the caller in the log.
    DWORD ReadAll(HINTERNET handle, HANDLE target, const wchar_t* op);
    // Whether the body came whole: as long as the answer announced, when it announced a length. A connection
    // that closed early ends the read as if the body were complete.
    DWORD CheckLength(HANDLE target);
    // The size, empty-file and HTML-page checks on the still open target.
    DWORD CheckContent(HANDLE target, const wchar_t* op);
    // Closes one WinInet handle with the waits and log lines of `op`.
    void CloseInternetHandle(HINTERNET& handle, const wchar_t* op, const wchar_t* failedFormat);
    void Log(const wchar_t* format, ...);

    HMODULE library_ = nullptr;  // the reference taken on wininet.dll
    HINTERNET session_ = nullptr;
    HINTERNET url_ = nullptr;
    HINTERNET ftp_ = nullptr;
    bool logOn_ = false;
    std::wstring logPath_;
    std::wstring lastFtpServer_;
    INTERNET_PORT lastFtpPort_ = 0;
    std::wstring probeAddress_;
    std::wstring requestedAddress_;
    DWORD timeout_ = DefaultTimeoutMilliseconds;
    bool waitTimedOut_ = false;  // set by a wait that gave up: a stalled server, not a refusal
    // What a query of the available data or a read writes into, also when it completes later: one block,
    // abandoned (never freed) when a wait for it gave up, since the operation may still end.
    static constexpr DWORD ReadChunk = 64 * 1024;
    struct ReadState {
        DWORD available = 0;
        DWORD bytesRead = 0;
        char buffer[ReadChunk];
    };
    std::unique_ptr<ReadState> read_ = std::make_unique<ReadState>();
};
