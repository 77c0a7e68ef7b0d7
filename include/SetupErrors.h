#pragma once
// Result codes shared across the setup engine, the host and the prerequisite user interface.
// Own failures are 0x8A28xxxx, one per call site or guard, each named once: the codes that several libraries
// produce or test are here (the 0x8A280Axx group names outcomes of the setup flow), each library's own codes in
// one header of its own (the framework's: errors/FrameworkErrors.h).
#include <windows.h>

namespace setup_errors {

// Spells a code as the logs print it: unsigned hexadecimal.
constexpr HRESULT Code(unsigned long value) { return static_cast<HRESULT>(value); }

// Own success codes.
inline constexpr HRESULT S_UI_SUPPRESSED = Code(0x0A280001);      // silent run: UI not called
inline constexpr HRESULT S_ALREADY_INSTALLED = Code(0x0A280002);  // silent run, nothing to do

// Outcomes of the setup flow.
inline constexpr HRESULT E_USER_CANCELLED = Code(0x8A280A01);
inline constexpr HRESULT E_SETUP_ENDED_BY_UI = Code(0x8A280A02);
inline constexpr HRESULT E_UI_CLOSED = Code(0x8A280A03);
inline constexpr HRESULT E_NOT_A_COMPONENT = Code(0x8A280A09);
// Also framework_errors::E_COMPONENT_ID_MISSING: 0x8A280A0F has both meanings, so a caller that tests for it
// must know which step returned it.
inline constexpr HRESULT E_UI_ONLY_ACTION_DONE = Code(0x8A280A0F);
inline constexpr HRESULT E_OTHER_SETUP_RUNNING = Code(0x8A280A15);

// Windows results the flow tests for.
inline constexpr HRESULT E_INSTALL_USEREXIT = Code(0x80070642);       // the user ended the run
inline constexpr HRESULT E_ELEVATED_START_FAILED = Code(0x800700E8);  // elevated child not started
inline constexpr HRESULT E_MOREDATA_HR = Code(0x800700EA);
inline constexpr HRESULT E_NOTFOUND_HR = Code(0x80070490);

// Codes that select an error type of their own when they reach the user interface with no current error.
inline constexpr HRESULT E_RESTART_REQUIRED_NO_ACTION = Code(0x8007015E);  // Windows error 350
inline constexpr HRESULT E_NEWER_VERSION_INSTALLED = Code(0x8A280A19);
inline constexpr HRESULT E_SAVED_LANGUAGES_MISSING = Code(0x8A280A33);
inline constexpr HRESULT E_INSTALLER_LANGUAGE_INVALID = Code(0x8A280A36);
inline constexpr HRESULT E_EXAMPLE_SETTINGS_COPY_FAILED = Code(0x8A280A40);
inline constexpr HRESULT E_SEVERAL_SETUP_LANGUAGES = Code(0x8A280A41);

}  // namespace setup_errors
