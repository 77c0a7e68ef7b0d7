#pragma once
// The process environment as the doubles use it to hear from a test (and to leave a record that outlives a
// library the host unloads).
#include <string>

// The variable's value; empty when it is not set.
std::wstring EnvironmentValue(const wchar_t* name);
