#pragma once
// INI reads shared by the Settings.ini and AdditionalSettings.ini readers. They go through the Windows profile
// functions, so section and key names compare without regard to case. They log nothing.
#include <windows.h>
#include <functional>
#include <string>
#include "config/RebootType.h"

namespace config {

// True when the section holds at least one line.
bool IniSectionExists(const wchar_t* file, const wchar_t* section);

// Reads a value into a buffer of maxChars characters (a longer value is cut to maxChars - 1). The out text is
// first set to the default (empty for none); a missing key yields the default.
HRESULT ReadIniString(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                      DWORD maxChars, std::wstring* value);

// Reads a number; the out value is first set to the default, which a missing key also yields.
// A null out-pointer gives E_INVALIDARG.
HRESULT ReadIniInt(const wchar_t* file, const wchar_t* section, const wchar_t* key, int defaultValue, int* value);

// The reboot type of a name, without regard to case; REBOOT_TYPE_INVALID for an empty or unknown name.
RebootType ParseRebootType(const std::wstring& text);

// "Name=Value|Name=Value": S_FALSE for an empty text, S_OK when every pair was handed to the callback, or
// E_MSI_PROPERTIES_INVALID at the first pair without a name or a value (the pairs before it were handed on).
using MSIPropertySink = std::function<void(const std::wstring& name, const std::wstring& value)>;
HRESULT ParseMSIProperties(const std::wstring& text, const MSIPropertySink& sink);

}  // namespace config
