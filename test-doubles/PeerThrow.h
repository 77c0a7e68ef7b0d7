#pragma once
// A peer that breaks the rules: in place of failing with an HRESULT, its method throws a C++ exception into the
// caller. The doubles of the bundle engine and of the managed user interface do so on demand, so that a test can
// make each boundary of the system meet one.
#include <string>

enum class PeerThrow {
    Allocation,  // std::bad_alloc
    Error,       // std::runtime_error
};

[[noreturn]] void ThrowAsPeer(PeerThrow kind);

// "<Method>" (an allocation failure) or "<Method>:error"; false for an empty method or another kind.
bool ParsePeerThrow(const std::wstring& text, std::wstring* method, PeerThrow* kind);
