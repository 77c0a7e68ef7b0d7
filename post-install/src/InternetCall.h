// One WinInet call that may block its thread for ever, run on a Win32 thread of its own so that the download
// utility can stop waiting for it at the download's bound. Under Wine, WinInet's FTP calls (the connection with
// its greeting, a command and its reply, the wait for data on the data connection, the close that reads the
// transfer's reply) block in the calling thread whatever the session's asynchronous mode, and a server that
// sends a line every few seconds never lets its socket time-outs fire.
//
// What the call leaves is written on its thread and read by the caller only after the call has ended and been
// taken. A call that was given up keeps its state to itself: when it ends, if ever, it runs its leftover (which
// closes what it opened too late to be used) on its own thread and touches nothing of the caller's. Its thread
// is never ended by force; the process ends it at exit.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <functional>
#include <memory>

class InternetCall {
public:
    // What a call reports, written on its thread.
    struct Result {
        BOOL succeeded = FALSE;
        HINTERNET handle = nullptr;
        DWORD error = ERROR_SUCCESS;  // the thread's last error right after the call
        wchar_t response[260] = {};   // the server's last answer as WinInet keeps it for that thread
    };
    using Body = std::function<void(Result*)>;
    using Leftover = std::function<void(const Result&)>;

    InternetCall() = default;
    ~InternetCall();  // a call neither taken nor given up is given up
    InternetCall(const InternetCall&) = delete;
    InternetCall& operator=(const InternetCall&) = delete;

    // Starts `body` on a thread of its own; `leftover` runs there after it only when the call was given up.
    // 0, or the error that kept the thread from starting (the call did not run).
    DWORD Start(Body body, Leftover leftover = {});
    // Signalled once the call has ended.
    HANDLE Ended() const;
    // The call's result, once Ended is signalled.
    Result Take();
    // The caller waits no longer; the call runs on to its end by itself.
    void GiveUp();

private:
    struct State;
    static DWORD WINAPI Run(void* parameter);
    void Decide(bool taken);

    std::shared_ptr<State> state_;
    bool decided_ = true;
};
