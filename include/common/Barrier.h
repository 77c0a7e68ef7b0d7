#pragma once
// Nothing thrown crosses a boundary that the bundle engine, the managed host, the user interface or a thread
// calls through. Every such entry wraps its body once:
//   HRESULT STDMETHODCALLTYPE Thing::Call(...) {
//       return Barrier(log_, L"Call", [&] { return CallBody(...); });          // thrown -> logged HRESULT
//   }
//   int STDMETHODCALLTYPE App::OnPlanBegin(DWORD count) {
//       return Barrier(log_, L"OnPlanBegin", [&] { return PlanBegin(count); },
//                      [&](HRESULT hr) { return EndRun(hr); });                  // the caller's own answer
//   }
// Anything thrown becomes an HRESULT (E_OUTOFMEMORY for an allocation failure, the Win32 code of a
// std::system_error, E_UNEXPECTED for anything else), logged as "Failed to complete <where>: ..." at the error
// level. The logging itself never throws out of the barrier: under memory pressure the line may be lost, the
// HRESULT never is. The handler given for the thrown case must not throw; it runs while the exception is being
// handled, so it may describe it again (DescribeCurrentException) for a log of its own.
// An entry whose body cannot throw at all (it copies numbers, sets events or hands out BSTRs) is declared noexcept
// instead. Below the entries nothing catches, except where the code must go on after the failure: each such catch
// says why.
#include <windows.h>
#include <cwchar>
#include <exception>
#include <new>
#include <system_error>
#include <utility>
#include "common/FailureLog.h"

namespace barrier {

// The HRESULT for the exception being handled; call only inside a catch block.
inline HRESULT ResultOfCurrentException() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const std::system_error& e) {
        const int code = e.code().value();
        return code > 0 ? HRESULT_FROM_WIN32(static_cast<DWORD>(code)) : E_UNEXPECTED;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// The exception's own text, for the log line; a fixed text when it has none.
inline const char* WhatOfCurrentException() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        const char* what = e.what();
        return what ? what : "";
    } catch (...) {
        return "not a standard exception";
    }
}

// The log line of the exception being handled, without allocating; call only inside a catch block.
inline void DescribeCurrentException(const wchar_t* where, wchar_t (&line)[512]) noexcept {
    _snwprintf(line, _countof(line), L"Failed to complete %ls: it threw an exception (%hs)", where ? where : L"",
               WhatOfCurrentException());
    line[_countof(line) - 1] = L'\0';
}

// Logs the exception being handled without allocating and hands its HRESULT back.
inline HRESULT LogCurrentException(const FailureLog& log, const wchar_t* where) noexcept {
    const HRESULT hr = ResultOfCurrentException();
    if (IStandardLogging* logging = log.get()) {
        wchar_t line[512];
        DescribeCurrentException(where, line);
        try {
            logging->LogHRMessage(hr, line);
        } catch (...) {
            // A logger that throws has nowhere left to report to; the HRESULT still goes back.
        }
    }
    return hr;
}

}  // namespace barrier

template <typename Body, typename OnThrown>
auto Barrier(const FailureLog& log, const wchar_t* where, Body&& body, OnThrown&& onThrown) noexcept
    -> decltype(body()) {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return std::forward<OnThrown>(onThrown)(barrier::LogCurrentException(log, where));
    }
}

// A body that returns an HRESULT: the thrown case returns the exception's HRESULT.
template <typename Body>
HRESULT Barrier(const FailureLog& log, const wchar_t* where, Body&& body) noexcept {
    return Barrier(log, where, std::forward<Body>(body), [](HRESULT hr) noexcept { return hr; });
}
