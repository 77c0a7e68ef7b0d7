#pragma once
// Owners for Windows Sockets resources, apart from Raii.h so that only the files that use sockets see their headers
// (the build's WIN32_LEAN_AND_MEAN keeps windows.h from pulling in the old winsock.h).
#include "common/Raii.h"
// (after windows.h)
#include <winsock2.h>
#include <ws2tcpip.h>

namespace raii {

// One WSAStartup, matched by WSACleanup when it succeeded.
class WinsockSession {
public:
    explicit WinsockSession(WORD version) noexcept {
        WSADATA data{};
        result_ = ::WSAStartup(version, &data);
    }
    ~WinsockSession() {
        if (result_ == 0) ::WSACleanup();
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    // 0 when started, else the Windows Sockets error.
    int result() const noexcept { return result_; }

private:
    int result_ = 0;
};

struct AddrInfoTraits {
    using Type = ADDRINFOW*;
    static Type Invalid() noexcept { return nullptr; }
    static void Close(Type list) noexcept { ::FreeAddrInfoW(list); }
};
using AddrInfoList = Unique<AddrInfoTraits>;  // GetAddrInfoW results

}  // namespace raii
