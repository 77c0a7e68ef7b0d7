// Fetches a component installer over HTTP, HTTPS or FTP into a local file, and tells beforehand whether the
// machine is on line. WinInet runs in asynchronous mode; every operation waits for the notification of its
// status callback, pumping the thread's messages meanwhile. Redirects are followed here, not by WinInet, so that
// each is decided before its request goes out: a bounded number of them, never off http and https (nor off https
// when the download began there), and the credentials written in the address go only to the scheme, host and port
// they were written for. Only a complete answer counts: HTTP status 200 with a length that the body matches (an
// answer that gives no length, chunked ones included, has no end that can be checked), or an FTP transfer that the
// server confirmed, by its positive reply to the transfer or, where no reply came, by the size it gave for the file
// beforehand; an empty file or an HTML page is refused too. Every wait, and each download as a whole, is bounded, also
// where WinInet's own time-outs never fire: a WinInet call that may block for ever (every FTP call, and the closing
// of a handle that may take an FTP connection with it) runs on a thread of its own (InternetCall) that the download
// gives up at its bound. An FTP connection serves the next download from its server only while it is sound: one
// that a failed download used, or that a given-up call may still use, is never used again, and a kept one that is
// found broken before the file's first byte (closed, reset, a 421) is replaced once within the same download. Keeps
// a log of its own (ANSI) beside Tidewell's.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "InternetCall.h"
#include "common/Raii.h"

#include <memory>
#include <string>

class InternetUtility {
public:
    // The address the connection check opens: the environment variable TIDEWELL_PROBE_ADDRESS when it is
    // set, else the product line's setting built in.
    static std::wstring DefaultProbeAddress();
    // The time-out in milliseconds: the environment variable TIDEWELL_DOWNLOAD_TIMEOUT_MS when it holds a number
    // above 0, else kDefaultTimeoutMilliseconds.
    static DWORD DefaultTimeout();
    static constexpr DWORD kDefaultTimeoutMilliseconds = 60000;
    // Redirects one download follows; one more fails it.
    static constexpr unsigned kMaxRedirects = 20;
    // A download may take longer than the time-out only by what its body brings at this rate: a server that
    // sends slower is treated like one that stalls, while a large file over a working line goes on.
    static constexpr ULONGLONG kMinimumBytesPerSecond = 16 * 1024;

    // `timeout` is WinInet's own connect, send and receive time-out, the bound of every wait for a notification
    // and of each download or connection check as a whole (see kMinimumBytesPerSecond).
    explicit InternetUtility(const std::wstring& probeAddress = DefaultProbeAddress(),
                             DWORD timeout = DefaultTimeout());
    ~InternetUtility();
    InternetUtility(const InternetUtility&) = delete;
    InternetUtility& operator=(const InternetUtility&) = delete;

    void SetLogPath(const std::wstring& path);
    void EnableLogging();

    // A check that failed once is not made again by this utility: its result stands for the rest of the run.
    DWORD CheckInternetConnection();
    // `source` may be a full http:// or https:// address or one without a scheme (http then).
    DWORD DownloadUsingHTTP(const std::wstring& source, const std::wstring& target);
    // `source` is an ftp:// address; a port may follow the host.
    DWORD DownloadUsingFTP(const std::wstring& source, const std::wstring& target);

    // The size of a file, 0 when it cannot be read.
    LONG GetFileSize(const std::wstring& path);

private:
    class DownloadClock;

    DWORD OpenSession();
    void CloseSession();
    DWORD OpenUrlConnection(const std::wstring& address, DWORD flags);
    void CloseUrlConnection();
    // `reused` tells whether the connection was kept from an earlier download.
    DWORD OpenFtp(const std::wstring& server, INTERNET_PORT port, bool* reused);
    void CloseFtp();
    // Lets go of an FTP connection that a given-up call may still be inside, or that is broken: it closes on a
    // thread of its own that nobody waits for, and the next download from that server connects anew.
    void AbandonFtp();
    DWORD HttpGet(const std::wstring& target);
    // One transfer over the open connection, which stays open only when it went well and the server confirmed it.
    // `brokenBeforeData` tells whether it failed because the connection broke before the file's first byte.
    DWORD FtpGet(const std::wstring& remotePath, const std::wstring& target, bool* brokenBeforeData);
    bool AuthenticateUser();
    // The Location of a redirect answer; false when the answer is no redirect or names no place.
    bool RedirectLocation(std::wstring* location);
    // Whether the answer is a download: a status line (no HTTP/0.9), status 200, no transfer coding and a length,
    // which goes to `announced`. 0 or the refusal's code.
    DWORD CheckAnswer(ULONGLONG* announced);
    // The size the FTP server gives for the remote file, asked in binary mode; `known` is false when it refuses to
    // give one. 0; kDownloadTimedOut when the server's answer did not come within the bound; or, with `broken`, the
    // error of a command that found the connection broken.
    DWORD FtpAnnouncedSize(const std::wstring& remotePath, bool* known, ULONGLONG* size, bool* broken);
    // Whether the FTP step that just failed (`step`) left its connection broken: the server's reply to it never came
    // (a connection closed, reset or silent: `replyAwaited`, or no `reply`), said 421 (the server closes it), or was
    // no refusal (out of step). Only a refusal (4xx, 5xx) leaves the connection fit for another download.
    bool FtpConnectionBroken(const wchar_t* step, bool replyAwaited, const wchar_t* reply);
    // Whether the transfer came whole by the server's word: its reply to the transfer (`response`, which WinInet
    // reads as the remote file's handle closes) is a positive completion, or no reply came and the file is the size
    // the server gave before (`sizeKnown`, `announced`). 0 or kDownloadCut.
    DWORD CheckFtpTransfer(HANDLE target, const wchar_t* response, bool sizeKnown, ULONGLONG announced);

    // Waits for a handle that an open call returned (its creation notice) or left pending (the completion,
    // which carries it; `error` is the call's last error); `op` and `call` name them in the log, `resultLabel` is
    // how `op` spells its result.
    DWORD AwaitOpen(HINTERNET* handle, DWORD error, const wchar_t* op, const wchar_t* call, const wchar_t* resultLabel,
                    const wchar_t* what);
    // Runs `body` (one WinInet call) on this thread, or, when WinInet may block in it for ever (`mayBlock`), on a
    // thread of its own that is waited for like a notification and given up like one: 0 with its result, or
    // kDownloadTimedOut (the call runs on alone, and `leftover` runs after it), or the error that kept its thread
    // from starting.
    DWORD Call(bool mayBlock, const wchar_t* what, InternetCall::Body body, InternetCall::Result* result,
               InternetCall::Leftover leftover = {});
    // Waits for `event`, dispatching the thread's messages; 0, or kDownloadTimedOut past the time-out or past
    // what is left of the running download's bound.
    DWORD Wait(HANDLE event, const wchar_t* what);
    // Milliseconds left of the running download's bound; the time-out when no download runs.
    ULONGLONG DownloadTimeLeft() const;
    // Reads everything `handle` delivers into `target` (or discards it when `target` is INVALID_HANDLE_VALUE);
    // 0 or the error that ended it. `op` names the caller in the log; `mayBlock` runs each query and read where
    // the bound can give it up (see Call). The target is written on this thread only.
    DWORD ReadAll(HINTERNET handle, HANDLE target, const wchar_t* op, bool mayBlock);
    // Whether the body came whole: exactly as long as announced. A connection that closed early ends the read
    // as if the body were complete, and one that sends more than it announced is no more trusted.
    DWORD CheckLength(HANDLE target, ULONGLONG announced, const wchar_t* op);
    // The size, empty-file and HTML-page checks on the still open target.
    DWORD CheckContent(HANDLE target, const wchar_t* op);
    // Closes one WinInet handle with the waits and log lines of `op`; `mayBlock` as for Call.
    void CloseInternetHandle(HINTERNET* handle, const wchar_t* op, const wchar_t* failedFormat, bool mayBlock);
    void Log(const wchar_t* format, ...);
    // False for an empty source or target; else logs both (the source without its credentials) under the
    // operation's name.
    bool AcceptRequest(const wchar_t* operation, const std::wstring& source, const std::wstring& target);

    raii::Library library_;     // the reference taken on wininet.dll, released after the handles are closed
    bool keepLibrary_ = false;  // a given-up call may still run inside WinInet: the reference is kept for good
    HINTERNET session_ = nullptr;
    HINTERNET url_ = nullptr;
    HINTERNET ftp_ = nullptr;
    bool logOn_ = false;
    std::wstring logPath_;
    std::wstring lastFtpServer_;
    INTERNET_PORT lastFtpPort_ = 0;
    std::wstring probeAddress_;
    DWORD timeout_ = kDefaultTimeoutMilliseconds;
    bool waitTimedOut_ = false;           // set by a wait that gave up: a stalled server, not a refusal
    DWORD probeFailure_ = ERROR_SUCCESS;  // what the connection check met, once it failed
    // The running download: when it began and what its body brought so far.
    bool downloadRunning_ = false;
    ULONGLONG downloadStart_ = 0;
    ULONGLONG downloadReceived_ = 0;
    // What a query of the available data or a read writes into, also when it completes later or on a call's
    // thread: one block, abandoned (never freed) when a wait for it gave up, since the operation may still end.
    static constexpr DWORD kReadChunk = 64 * 1024;
    struct ReadState {
        DWORD available = 0;
        DWORD bytesRead = 0;
        char buffer[kReadChunk];
    };
    std::unique_ptr<ReadState> read_ = std::make_unique<ReadState>();
};
