/*
 * Names the failures of the prerequisite user interface by HRESULT, so that a logged number leads
 * back to the layer and the call that failed. The constants are grouped by layer, and one event
 * can have codes in several groups: startup has 0x8A281002 in the first group and 0x8A28100C in
 * the last. Code makes each literal a compile-time constant, and inline lets several source files
 * share one definition. The literals have the top bit set, which marks failure in an HRESULT. The
 * numbers do not follow the order of the lines, and one is used twice.
 */
#pragma once
// Every result code of the prerequisite user interface (the 0x8A2810xx group), defined once.
#include "SetupErrors.h"

namespace primwick_errors {

using setup_errors::Code;

// UIBase: a notification before Initialize has succeeded.
inline constexpr HRESULT E_UI_SET_CALLBACK_NOT_INITIALIZED = Code(0x8A281001);
inline constexpr HRESULT E_UI_ON_STARTUP_NOT_INITIALIZED = Code(0x8A281002);
inline constexpr HRESULT E_UI_ON_PROGRESS_NOT_INITIALIZED = Code(0x8A281003);
inline constexpr HRESULT E_UI_ON_STATE_NOT_INITIALIZED = Code(0x8A281004);
inline constexpr HRESULT E_UI_ON_COMPONENT_NOT_INITIALIZED = Code(0x8A281005);
inline constexpr HRESULT E_UI_ON_ERROR_NOT_INITIALIZED = Code(0x8A281006);
inline constexpr HRESULT E_UI_ON_REBOOT_NOT_INITIALIZED = Code(0x8A281007);
inline constexpr HRESULT E_UI_ON_SHUTDOWN_NOT_INITIALIZED = Code(0x8A281008);
inline constexpr HRESULT E_UI_WAIT_CLOSED_NOT_INITIALIZED = Code(0x8A281009);
// This number and the next lie outside the run 0x8A281001 to 0x8A281009 above, so a range check on
// that run would miss two codes of the group.
inline constexpr HRESULT E_UI_ON_COMPLETE_NOT_INITIALIZED = Code(0x8A28101B);
inline constexpr HRESULT E_UI_ON_MESSAGE_NOT_INITIALIZED = Code(0x8A281038);

// UIThreadManager: the queue refused a job.
inline constexpr HRESULT E_UI_THREAD_ADD_JOB = Code(0x8A28101A);

// UIMTAThreadManager: each operation's "not ready" code (thread not running or no target), then "not queued".
inline constexpr HRESULT E_MTA_LOG_INFO_NOT_READY = Code(0x8A281020);
// The second code of a pair is the first plus one: 0x8A281020 for not ready, 0x8A281021 for not
// queued.
inline constexpr HRESULT E_MTA_LOG_INFO_NOT_QUEUED = Code(0x8A281021);
inline constexpr HRESULT E_MTA_LOG_ERROR_NOT_READY = Code(0x8A281022);
inline constexpr HRESULT E_MTA_LOG_ERROR_NOT_QUEUED = Code(0x8A281023);
inline constexpr HRESULT E_MTA_LOG_HR_NOT_READY = Code(0x8A281024);
inline constexpr HRESULT E_MTA_LOG_HR_NOT_QUEUED = Code(0x8A281025);
inline constexpr HRESULT E_MTA_LOG_HR_MESSAGE_NOT_READY = Code(0x8A281026);
inline constexpr HRESULT E_MTA_LOG_HR_MESSAGE_NOT_QUEUED = Code(0x8A281027);
inline constexpr HRESULT E_MTA_START_SETUP_NOT_READY = Code(0x8A281028);
inline constexpr HRESULT E_MTA_START_SETUP_NOT_QUEUED = Code(0x8A281029);
inline constexpr HRESULT E_MTA_END_SETUP_NOT_READY = Code(0x8A28102A);
inline constexpr HRESULT E_MTA_END_SETUP_NOT_QUEUED = Code(0x8A28102B);
inline constexpr HRESULT E_MTA_REBOOT_HANDLED_NOT_READY = Code(0x8A28102C);
inline constexpr HRESULT E_MTA_REBOOT_HANDLED_NOT_QUEUED = Code(0x8A28102D);
inline constexpr HRESULT E_MTA_ERROR_HANDLED_NOT_READY = Code(0x8A28102E);
inline constexpr HRESULT E_MTA_ERROR_HANDLED_NOT_QUEUED = Code(0x8A28102F);
// This pair lies outside the run, and here the not-ready code is the odd number, so odd or even
// does not tell the two kinds of failure apart.
inline constexpr HRESULT E_MTA_COMPLETE_HANDLED_NOT_READY = Code(0x8A28101D);
inline constexpr HRESULT E_MTA_COMPLETE_HANDLED_NOT_QUEUED = Code(0x8A28101E);
inline constexpr HRESULT E_MTA_ON_UI_ERROR_NOT_READY = Code(0x8A281030);
inline constexpr HRESULT E_MTA_ON_UI_ERROR_NOT_QUEUED = Code(0x8A281031);
inline constexpr HRESULT E_MTA_SET_PAUSE_NOT_READY = Code(0x8A281032);
inline constexpr HRESULT E_MTA_SET_PAUSE_NOT_QUEUED = Code(0x8A281033);

// UIManagerBase and UIManager.
inline constexpr HRESULT E_DIALOG_LIBRARY_PATH = Code(0x8A28100A);
inline constexpr HRESULT E_ERROR_LIBRARY_PATH = Code(0x8A28100B);
inline constexpr HRESULT E_ON_STARTUP_NOT_READY = Code(0x8A28100C);
inline constexpr HRESULT E_ON_STARTUP_NO_DATA = Code(0x8A28100D);
inline constexpr HRESULT E_ON_STATE_NOT_READY = Code(0x8A28100F);
inline constexpr HRESULT E_ON_COMPONENT_NOT_READY = Code(0x8A281010);
inline constexpr HRESULT E_ON_ERROR_NOT_READY = Code(0x8A281011);
inline constexpr HRESULT E_ON_REBOOT_NOT_READY = Code(0x8A281012);
inline constexpr HRESULT E_ON_COMPLETE_NOT_READY = Code(0x8A28101C);
// A new code needs a number that is free in the whole header, not just in its group: 0x8A28101A,
// for example, is missing here but taken by the thread manager's group.
inline constexpr HRESULT E_ON_PROGRESS_NOT_READY = Code(0x8A281040);
inline constexpr HRESULT E_ERROR_DIALOG_NOT_SHOWN = Code(0x8A281014);
inline constexpr HRESULT E_HELP_DIALOG_NOT_SHOWN = Code(0x8A281015);
inline constexpr HRESULT E_MORE_HELP_DIALOG_NOT_SHOWN = Code(0x8A281016);
inline constexpr HRESULT E_UI_ERROR_NO_CALLBACK = Code(0x8A281017);
inline constexpr HRESULT E_NO_ERROR_DESCRIPTION_FUNCTION = Code(0x8A281034);
inline constexpr HRESULT E_ERROR_DESCRIPTION_EMPTY = Code(0x8A281035);
// One code, two meanings: the HRESULT shown for "%hr" when the error gives none, and the setup dialog's refusal
// of a setup action other than install.
inline constexpr HRESULT E_NO_ERROR_CODE = Code(0x8A281036);
// Because both names have one value, a comparison with either matches both, and a switch with a
// case for each does not compile.
inline constexpr HRESULT E_UNSUPPORTED_SETUP_ACTION = Code(0x8A281036);
inline constexpr HRESULT E_SETUP_DIALOG_NOT_CREATED = Code(0x8A281041);
inline constexpr HRESULT E_END_SETUP_UI_NOT_INITIALIZED = Code(0x8A281042);
inline constexpr HRESULT E_SETUP_DIALOG_NOT_DESTROYED = Code(0x8A281043);

}  // namespace primwick_errors
