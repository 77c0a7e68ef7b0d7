/*
 * Gives the UI bridge a distinct failure HRESULT per operation and reason, so that a returned or
 * logged number leads back to a single forwarder or wait. Code turns each literal into an HRESULT
 * at compile time, and the inline constants can be included by many sources without clashing
 * definitions.
 */
#pragma once
// Result codes raised by the user-interface bridge (StandardUIManager, StandardUICallback).
#include <windows.h>

namespace ui_codes {

// The cast is needed because a literal such as 0x8A280020 does not fit a signed 32-bit HRESULT. It
// comes out as -1977090016, and the set top bit is what makes FAILED() true.
constexpr HRESULT Code(unsigned long value) { return static_cast<HRESULT>(value); }

inline constexpr HRESULT E_CALLBACK_CREATION = Code(0x8A280020);

// A forwarder to IStandardUI or IStandardUIConfig called before Initialize.
inline constexpr HRESULT E_ON_STARTUP_NOT_INITIALIZED = Code(0x8A280030);
inline constexpr HRESULT E_ON_PROGRESS_CHANGE_NOT_INITIALIZED = Code(0x8A280033);
inline constexpr HRESULT E_ON_STATE_CHANGE_NOT_INITIALIZED = Code(0x8A280034);
inline constexpr HRESULT E_ON_CURRENT_COMPONENT_CHANGE_NOT_INITIALIZED = Code(0x8A280035);
inline constexpr HRESULT E_ON_ERROR_NOT_INITIALIZED = Code(0x8A280036);
inline constexpr HRESULT E_ON_REBOOT_NOT_INITIALIZED = Code(0x8A280037);
// Numbers do not follow the list order: 0x8A280037 is followed here by 0x8A280135 and then
// 0x8A280047. Give a new code an unused value and compare by name, not by range.
inline constexpr HRESULT E_ON_COMPLETE_NOT_INITIALIZED = Code(0x8A280135);
inline constexpr HRESULT E_ON_SHUTDOWN_NOT_INITIALIZED = Code(0x8A280047);
inline constexpr HRESULT E_WAIT_FOR_UI_CLOSED_NOT_INITIALIZED = Code(0x8A280048);
inline constexpr HRESULT E_WAIT_FOR_UI_CLOSED_NO_UI = Code(0x8A280049);
inline constexpr HRESULT E_ON_VERIFY_SETUP_MESSAGE_NOT_INITIALIZED = Code(0x8A280286);
inline constexpr HRESULT E_DISPLAY_REMOVE_USER_SETTINGS_NOT_INITIALIZED = Code(0x8A280151);
inline constexpr HRESULT E_SET_UI_LANGUAGE_NOT_INITIALIZED = Code(0x8A280210);
inline constexpr HRESULT E_ENABLE_LANGUAGE_SELECTION_NOT_INITIALIZED = Code(0x8A280211);
inline constexpr HRESULT E_ENABLE_NARV2018_NOT_INITIALIZED = Code(0x8A280212);
inline constexpr HRESULT E_DISPLAY_PRIMARY_LANGUAGE_NOT_INITIALIZED = Code(0x8A280213);
inline constexpr HRESULT E_ENABLE_NARV2019_NOT_INITIALIZED = Code(0x8A280214);

// Each wait: called before Initialize, and ended by anything but one of its events.
inline constexpr HRESULT E_WAIT_START_NOT_INITIALIZED = Code(0x8A280038);
// In each pair the second code is the first plus one, here 0x8A280038 and 0x8A280039.
inline constexpr HRESULT E_WAIT_START_FAILED = Code(0x8A280039);
inline constexpr HRESULT E_WAIT_ERROR_NOT_INITIALIZED = Code(0x8A280041);
inline constexpr HRESULT E_WAIT_ERROR_FAILED = Code(0x8A280042);
inline constexpr HRESULT E_WAIT_REBOOT_NOT_INITIALIZED = Code(0x8A280043);
inline constexpr HRESULT E_WAIT_REBOOT_FAILED = Code(0x8A280044);
inline constexpr HRESULT E_WAIT_END_NOT_INITIALIZED = Code(0x8A280045);
inline constexpr HRESULT E_WAIT_END_FAILED = Code(0x8A280046);
inline constexpr HRESULT E_WAIT_PAUSED_NOT_INITIALIZED = Code(0x8A280075);
inline constexpr HRESULT E_WAIT_PAUSED_FAILED = Code(0x8A280076);
inline constexpr HRESULT E_WAIT_COMPLETE_NOT_INITIALIZED = Code(0x8A280136);
inline constexpr HRESULT E_WAIT_COMPLETE_FAILED = Code(0x8A280137);

}  // namespace ui_codes
