#pragma once
// Reading a string variable and formatting a string through the bundle engine, both over the engine's
// two-call protocol (ask for the size, then fill a buffer of exactly that size). The out string changes only
// on success.
#include <string>

#include "bundle/BootstrapperEngine.h"

HRESULT GetStringVariable(IBootstrapperEngine* engine, LPCWSTR name, std::wstring* value);
HRESULT FormatBundleString(IBootstrapperEngine* engine, LPCWSTR text, std::wstring* formatted);
