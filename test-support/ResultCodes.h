#pragma once
// Result codes as tests write and print them.
#include <windows.h>

#include <string>

#include "common/Format.h"

namespace test_support {

// A code written as its unsigned hexadecimal value (0x8A280404), which HRESULT, a signed type, takes only by a cast.
constexpr HRESULT H(unsigned long value) { return static_cast<HRESULT>(value); }

// "0x8A280404": the code as logs and failure messages print it.
inline std::wstring Hex(HRESULT hr) { return fmt::Format(L"0x%08lX", static_cast<unsigned long>(hr)); }

}  // namespace test_support
