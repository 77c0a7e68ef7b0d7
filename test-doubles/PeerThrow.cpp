/*
 * Throws the C++ exception a script asks for, and reads that request from a method name with an
 * optional kind after the first colon.
 */
#include "PeerThrow.h"

#include <new>
#include <stdexcept>

#include "ScriptFile.h"

void ThrowAsPeer(PeerThrow kind) {
    if (kind == PeerThrow::Error) throw std::runtime_error("a peer's own error");
    throw std::bad_alloc();
}

bool ParsePeerThrow(const std::wstring& text, std::wstring* method, PeerThrow* kind) {
    const size_t colon = text.find(L':');
    *method = config::Trim(text.substr(0, colon));
    *kind = PeerThrow::Allocation;
    if (colon != std::wstring::npos) {
        const std::wstring what = config::Trim(text.substr(colon + 1));
        if (NoCase::Equals(what, L"error"))
            *kind = PeerThrow::Error;
        else if (!NoCase::Equals(what, L"alloc"))
            return false;
    }
    // ":error" has a valid kind but fails here for want of a method.
    return !method->empty();
}
