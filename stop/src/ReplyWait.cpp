#include "ReplyWait.h"

#include "ProductWindowProtocol.h"
#include "common/Raii.h"

namespace quellit {

bool WaitForReply(HWND window, DWORD seconds) {
    const DWORD start = ::GetTickCount();
    const DWORD limit = seconds * 1000;
    const UINT reply = ::RegisterWindowMessageA(kReplyMessageName);
    // Nothing ever signals this event: each wait ends on input or at its time-out.
    const raii::UniqueHandle never{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    const HANDLE handle = never.get();
    // Without the event, wait on input alone rather than spin on a wait that fails at once.
    const DWORD count = handle ? 1 : 0;

    while (::GetTickCount() - start < limit) {
        if (::MsgWaitForMultipleObjects(count, &handle, FALSE, limit, QS_ALLINPUT) != WAIT_OBJECT_0 + count) continue;
        // A zero message number would make the filter take any message for the reply.
        MSG message;
        if (reply != 0 && ::PeekMessageA(&message, window, reply, reply, PM_REMOVE)) return true;
    }
    return false;
}

}  // namespace quellit
