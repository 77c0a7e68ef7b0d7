/*
 * Gives each failure a compile-time constant, so that a number in a log or a return value leads
 * back to a check in one class. Nearly all pass an 0x8A28 literal through Code; the XML results
 * reuse Windows values instead. Those literals have the top bit set, which marks a failure in an
 * HRESULT. Several groups answer the same question at different layers, and then the ending of the
 * name tells them apart, such as NOT_PARSED, NOT_READ or NOT_PROCESSED. Numbers do not rise
 * steadily through the groups, so a neighbour's number does not show which one is free.
 */
#pragma once
// Every result code the setup framework raises itself, one name per code, grouped by the class that raises it.
// Codes that the host and the prerequisite user interface share with the framework are in SetupErrors.h.
#include <windows.h>

#include "SetupErrors.h"

namespace framework_errors {

using setup_errors::Code;

// StandardSetupApp: a callback arrived before the application was initialized (or without what it needs).
inline constexpr HRESULT E_GUARD_ON_STARTUP = Code(0x8A280003);
// The guards from here to E_GUARD_APPLY_COMPLETE name the callback, not the cause: the cause is
// the same for the whole block, and the code adds which callback found the application not ready.
inline constexpr HRESULT E_GUARD_DETECT_BEGIN = Code(0x8A28000A);
// Easily confused with the setup manager's guards for related bundles: this one is 0x8A280058,
// while E_GUARD_ADD_RELATED_BUNDLE is 0x8A280015 and E_GUARD_IS_RELATED_BUNDLE is 0x8A280160.
inline constexpr HRESULT E_GUARD_DETECT_RELATED_BUNDLE = Code(0x8A280058);
inline constexpr HRESULT E_GUARD_DETECT_PACKAGE_BEGIN = Code(0x8A280063);
inline constexpr HRESULT E_GUARD_DETECT_RELATED_MSI_PACKAGE = Code(0x8A280070);
inline constexpr HRESULT E_GUARD_DETECT_PACKAGE_COMPLETE = Code(0x8A280072);
inline constexpr HRESULT E_GUARD_DETECT_COMPLETE = Code(0x8A280050);
inline constexpr HRESULT E_GUARD_PLAN_PACKAGE = Code(0x8A280057);
inline constexpr HRESULT E_GUARD_PLAN_COMPLETE = Code(0x8A280051);
inline constexpr HRESULT E_GUARD_PROGRESS = Code(0x8A280054);
inline constexpr HRESULT E_GUARD_CACHE_OR_EXECUTE_BEGIN = Code(0x8A280055);
inline constexpr HRESULT E_GUARD_PACKAGE = Code(0x8A280056);
inline constexpr HRESULT E_GUARD_CACHE_ACQUIRE_BEGIN = Code(0x8A280131);
// The block is not sorted by number: this 0x8A280053 stands between the acquire guards 0x8A280131
// and 0x8A280132.
inline constexpr HRESULT E_GUARD_RESOLVE_SOURCE = Code(0x8A280053);
inline constexpr HRESULT E_GUARD_CACHE_ACQUIRE_COMPLETE = Code(0x8A280132);
// Equal in value to E_GUARD_VERIFY_OR_EXECUTE_ERROR below, so the two names cannot both be case
// labels of one switch, and a table from code to name can hold only one of them.
inline constexpr HRESULT E_GUARD_CACHE_VERIFY_COMPLETE = Code(0x8A280133);
inline constexpr HRESULT E_GUARD_CACHE_PACKAGE_COMPLETE = Code(0x8A280074);
inline constexpr HRESULT E_GUARD_FILES_IN_USE = Code(0x8A280068);
inline constexpr HRESULT E_GUARD_APPLY_COMPLETE = Code(0x8A280052);
// Phases that completed after the run had already failed, and a setup action without an engine action.
inline constexpr HRESULT E_DETECT_AFTER_FAILURE = Code(0x8A280186);
// The phases are listed as detect, plan, apply, but their numbers end in 186, 187 and 185, so a
// phase cannot be found by counting up from the first code.
inline constexpr HRESULT E_PLAN_AFTER_FAILURE = Code(0x8A280187);
inline constexpr HRESULT E_APPLY_AFTER_FAILURE = Code(0x8A280185);
inline constexpr HRESULT E_UNKNOWN_BURN_ACTION = Code(0x8A280007);

// StandardSetupManager: an operation called before Initialize (or without the part it needs).
inline constexpr HRESULT E_GUARD_HANDLE_CONFIGURATION = Code(0x8A280215);
// The E_GUARD_ prefix serves two classes. From E_GUARD_HANDLE_CONFIGURATION on, the guards belong
// to the setup manager; using one from the block above would point a log reader to the
// application's callbacks.
inline constexpr HRESULT E_GUARD_START_SETUP = Code(0x8A280013);
inline constexpr HRESULT E_GUARD_SHUTDOWN = Code(0x8A280014);
inline constexpr HRESULT E_GUARD_ADD_RELATED_BUNDLE = Code(0x8A280015);
inline constexpr HRESULT E_GUARD_RELATED_BUNDLE_STATE = Code(0x8A280016);
inline constexpr HRESULT E_GUARD_COMPONENT_STATE = Code(0x8A280017);
inline constexpr HRESULT E_GUARD_SET_PROGRESS = Code(0x8A280018);
inline constexpr HRESULT E_GUARD_SOURCE_RESOLUTION = Code(0x8A280019);
inline constexpr HRESULT E_GUARD_RELATED_MSI_PACKAGE = Code(0x8A280026);
inline constexpr HRESULT E_GUARD_COMPONENT_REBOOT = Code(0x8A280124);
inline constexpr HRESULT E_GUARD_SET_UI_STATE = Code(0x8A280125);
inline constexpr HRESULT E_GUARD_SET_CURRENT_COMPONENT = Code(0x8A280126);
inline constexpr HRESULT E_GUARD_HANDLE_ERROR = Code(0x8A280127);
inline constexpr HRESULT E_GUARD_COMPONENT_INSTALLED = Code(0x8A280128);
inline constexpr HRESULT E_GUARD_COMPONENT_ACQUIRE = Code(0x8A280129);
// Acquisition errors have a guard number of their own, unlike verification and execution errors,
// which share the next one.
inline constexpr HRESULT E_GUARD_ACQUIRE_ERROR = Code(0x8A280130);
// The same number as E_GUARD_CACHE_VERIFY_COMPLETE of the application: 0x8A280133 has three meanings (that guard,
// and the setup manager's guards of the verification and the execution errors), which a caller cannot tell apart
// by the code alone.
inline constexpr HRESULT E_GUARD_VERIFY_OR_EXECUTE_ERROR = Code(0x8A280133);
inline constexpr HRESULT E_GUARD_IS_RELATED_BUNDLE = Code(0x8A280160);
inline constexpr HRESULT E_GUARD_RELATED_BUNDLE_REBOOT = Code(0x8A280161);
inline constexpr HRESULT E_GUARD_SETUP_LANGUAGES = Code(0x8A280164);
inline constexpr HRESULT E_GUARD_VERIFY_MESSAGE = Code(0x8A280204);
// The configuration manager has its own codes for this operation: 0x8A280171 before processing and
// 0x8A280260 without a reader. This one means that the setup manager was not ready.
inline constexpr HRESULT E_GUARD_UPDATE_BURN_VARIABLES = Code(0x8A280273);
// Parts of the setup manager that could not be created.
inline constexpr HRESULT E_CREATE_CONFIG_MANAGER = Code(0x8A280307);
inline constexpr HRESULT E_CREATE_COMPONENT_MANAGER = Code(0x8A280306);
inline constexpr HRESULT E_CREATE_UI_DATA = Code(0x8A280006);
// The start's checks (each with its error object current).
inline constexpr HRESULT E_REQUIRED_OS = Code(0x8A280A12);
// Raised by a check at the start of setup. A platform value in Settings.ini that is itself
// unacceptable has the next number, E_REQUIRED_PLATFORM_INVALID (0x8A280A14).
inline constexpr HRESULT E_REQUIRED_PLATFORM = Code(0x8A280A13);
// As an error object is already current when one of these three codes comes back, a later
// KeepOrSetCurrentError returns Kept and leaves that object in place.
inline constexpr HRESULT E_REPAIR_NOT_INSTALLED = Code(0x8A280A21);
// The apply's restart handling and error objects without a current-error holder.
inline constexpr HRESULT E_UNKNOWN_REBOOT_TYPE = Code(0x8A280021);
// ErrorSites reports a lacking holder as ErrorSiteResult::NoHolder, which carries no HRESULT, so
// the kind of error has to select the code. Verification and execution have separate numbers here,
// 0x8A280183 and 0x8A280181, although they share one guard number above.
inline constexpr HRESULT E_NO_HOLDER_ACQUIRE = Code(0x8A280184);
inline constexpr HRESULT E_NO_HOLDER_VERIFY = Code(0x8A280183);
inline constexpr HRESULT E_NO_HOLDER_EXECUTE = Code(0x8A280181);
inline constexpr HRESULT E_NO_HOLDER_UNEXPECTED = Code(0x8A280180);
// The launch of the installed program.
inline constexpr HRESULT E_LAUNCH_EXE_MISSING = Code(0x8A280011);
// Opening and writing have separate codes, 0x8A280188 and 0x8A280189, so the number alone shows
// which of the two steps failed.
inline constexpr HRESULT E_RUN_ONCE_OPEN = Code(0x8A280188);
inline constexpr HRESULT E_RUN_ONCE_WRITE = Code(0x8A280189);
// The launch itself failed, as opposed to E_LAUNCH_EXE_MISSING (0x8A280011). The product layer has
// further launch codes, 0x8A280901 to 0x8A280903 and 0x8A280905 to 0x8A280907.
inline constexpr HRESULT E_LAUNCH_EXE_FAILED = Code(0x8A280022);
// The host addresses of a download address, for a log line.
inline constexpr HRESULT E_URL_NOT_SPLIT = Code(0x8A280235);
// Kept apart from E_URL_NOT_SPLIT because an address can be well formed and still name no host, as
// a file address with an empty host part does.
inline constexpr HRESULT E_URL_WITHOUT_HOST = Code(0x8A280236);

// StandardElevationManager.
inline constexpr HRESULT E_ELEVATION_NOT_INITIALIZED = Code(0x8A280195);

// StandardLogging: a line written before the engine was given.
inline constexpr HRESULT E_LOG_INFO_NOT_INITIALIZED = Code(0x8A280120);
// A logger without its engine has nowhere to write about its own failure, so each kind of line has
// a code, 0x8A280120 to 0x8A280123, that tells the caller which kind was lost.
inline constexpr HRESULT E_LOG_ERROR_NOT_INITIALIZED = Code(0x8A280121);
inline constexpr HRESULT E_LOG_HR_NOT_INITIALIZED = Code(0x8A280122);
inline constexpr HRESULT E_LOG_HR_MESSAGE_NOT_INITIALIZED = Code(0x8A280123);

// Command line.
inline constexpr HRESULT E_COMMAND_ALLOCATION = Code(0x8A280064);
// An earlier state than the NOT_PARSED codes below: those belong to accessors asked before
// parsing, this one to a command line object that was not initialized.
inline constexpr HRESULT E_COMMAND_LINE_NOT_INITIALIZED = Code(0x8A280116);
inline constexpr HRESULT E_COMMAND_NULL = Code(0x8A280061);
inline constexpr HRESULT E_COMMAND_LINE_SPLIT = Code(0x8A280062);
inline constexpr HRESULT E_REPLACE_SETTINGS_MISSING = Code(0x8A280A04);
inline constexpr HRESULT E_ADDITIONAL_SETTINGS_MISSING = Code(0x8A280A05);
inline constexpr HRESULT E_TYPE_MISSING = Code(0x8A280A06);
inline constexpr HRESULT E_EXTRACT_SETTINGS_MISSING = Code(0x8A280A07);
inline constexpr HRESULT E_LAYOUT_DIRECTORY_MISSING = Code(0x8A280A08);
// This range counts in hexadecimal: 0x8A280A10 comes directly after 0x8A280A0F, which belongs to
// the Settings.ini group.
inline constexpr HRESULT E_REPLACE_SETTINGS_ACCESS = Code(0x8A280A10);
inline constexpr HRESULT E_LANGUAGE_MISSING = Code(0x8A280A31);
// Language options have one code for a missing value and one for an invalid value: 0x8A280A31 and
// 0x8A280A32 here, 0x8A280A34 and 0x8A280A35 for the installer's user interface language.
inline constexpr HRESULT E_LANGUAGE_INVALID = Code(0x8A280A32);
inline constexpr HRESULT E_INSTALLER_UI_LANGUAGE_MISSING = Code(0x8A280A34);
inline constexpr HRESULT E_INSTALLER_UI_LANGUAGE_INVALID = Code(0x8A280A35);
inline constexpr HRESULT E_COMPONENT_REQUESTED_MISSING = Code(0x8A280A38);
inline constexpr HRESULT E_EXTRACT_ADDITIONAL_SETTINGS_MISSING = Code(0x8A280A39);

// Command line accessors asked before the command line was parsed.
inline constexpr HRESULT E_IS_HELP_NOT_PARSED = Code(0x8A280088);
inline constexpr HRESULT E_IS_MORE_HELP_NOT_PARSED = Code(0x8A280089);
// An option can have two codes, one for asking whether it was given and one for asking for its
// value: 0x8A280090 here, and 0x8A280100 for the file that goes with it.
inline constexpr HRESULT E_IS_EXTRACT_SETTINGS_NOT_PARSED = Code(0x8A280090);
inline constexpr HRESULT E_IS_EXTRACT_ADDITIONAL_SETTINGS_NOT_PARSED = Code(0x8A280194);
inline constexpr HRESULT E_IS_REPLACE_SETTINGS_NOT_PARSED = Code(0x8A280091);
inline constexpr HRESULT E_IS_ADDITIONAL_SETTINGS_NOT_PARSED = Code(0x8A280143);
inline constexpr HRESULT E_IS_SETUP_TYPE_NOT_PARSED = Code(0x8A280092);
inline constexpr HRESULT E_IS_SETUP_LANGUAGE_NOT_PARSED = Code(0x8A280401);
inline constexpr HRESULT E_IS_LAYOUT_NOT_PARSED = Code(0x8A280093);
// Four layers answer the silent question, and the code shows which one was asked too early:
// 0x8A280094 for the command line, 0x8A280078 for Settings.ini, 0x8A280140 for
// AdditionalSettings.ini and 0x8A280083 for the configuration manager.
inline constexpr HRESULT E_IS_SILENT_NOT_PARSED = Code(0x8A280094);
inline constexpr HRESULT E_IS_UNINSTALL_NOT_PARSED = Code(0x8A280095);
inline constexpr HRESULT E_IS_REPAIR_NOT_PARSED = Code(0x8A280096);
inline constexpr HRESULT E_IS_MODIFY_NOT_PARSED = Code(0x8A280097);
inline constexpr HRESULT E_IS_CACHE_NOT_PARSED = Code(0x8A280098);
inline constexpr HRESULT E_IS_INSTALLER_UI_LANGUAGE_NOT_PARSED = Code(0x8A280274);
inline constexpr HRESULT E_IS_DELETE_ON_COMPLETE_NOT_PARSED = Code(0x8A280276);
inline constexpr HRESULT E_IS_COMPONENT_REQUESTED_NOT_PARSED = Code(0x8A280277);
// The resume type has a GET code without an IS partner in this group; the same holds for the
// relation type.
inline constexpr HRESULT E_GET_RESUME_TYPE_NOT_PARSED = Code(0x8A280099);
// Numbers here step from 0x8A280099 to 0x8A280100 as if they were decimal. As hexadecimal values
// the two are 103 apart, so differences between codes say nothing about how many lie between them.
inline constexpr HRESULT E_GET_EXTRACT_SETTINGS_FILE_NOT_PARSED = Code(0x8A280100);
inline constexpr HRESULT E_GET_EXTRACT_ADDITIONAL_SETTINGS_FILE_NOT_PARSED = Code(0x8A280196);
inline constexpr HRESULT E_GET_REPLACE_SETTINGS_FILE_NOT_PARSED = Code(0x8A280101);
inline constexpr HRESULT E_GET_ADDITIONAL_SETTINGS_FILE_NOT_PARSED = Code(0x8A280144);
inline constexpr HRESULT E_GET_SETUP_TYPE_NOT_PARSED = Code(0x8A280102);
inline constexpr HRESULT E_GET_SETUP_LANGUAGE_NOT_PARSED = Code(0x8A280402);
inline constexpr HRESULT E_GET_RELATION_TYPE_NOT_PARSED = Code(0x8A280114);
inline constexpr HRESULT E_IS_PASS_THROUGH_NOT_PARSED = Code(0x8A280115);
inline constexpr HRESULT E_GET_INSTALLER_UI_LANGUAGE_NOT_PARSED = Code(0x8A280275);
inline constexpr HRESULT E_GET_COMPONENT_REQUESTED_NOT_PARSED = Code(0x8A280278);

// Settings.ini.
inline constexpr HRESULT E_SETTINGS_FILE_NOT_ACCESSIBLE = Code(0x8A280A0B);
inline constexpr HRESULT E_SETUP_TYPE_SECTION_MISSING = Code(0x8A280A0A);
// A section can be lacking in three ways, each with its own code: 0x8A280A0A for the setup type,
// 0x8A280A0C for the setup action and 0x8A280A0D for a component.
inline constexpr HRESULT E_SETUP_ACTION_HAS_NO_SECTION = Code(0x8A280A0C);
inline constexpr HRESULT E_COMPONENT_SECTION_MISSING = Code(0x8A280A0D);
inline constexpr HRESULT E_COMPONENT_LIST_MISSING = Code(0x8A280A0E);
// The same number as setup_errors::E_UI_ONLY_ACTION_DONE: 0x8A280A0F has both meanings, so a caller that tests
// for it must know which step returned it.
inline constexpr HRESULT E_COMPONENT_ID_MISSING = Code(0x8A280A0F);
// The INVALID codes of this group are about a value that is there but not acceptable; the MISSING
// codes are about something that is not there at all.
inline constexpr HRESULT E_REBOOT_INVALID = Code(0x8A280A11);
inline constexpr HRESULT E_REQUIRED_PLATFORM_INVALID = Code(0x8A280A14);
inline constexpr HRESULT E_MSI_PROPERTIES_INVALID = Code(0x8A280A16);
inline constexpr HRESULT E_REMOVE_SHARED_INVALID = Code(0x8A280A17);
inline constexpr HRESULT E_SETUP_ACTION_UNSUPPORTED = Code(0x8A280066);
// A copy that was tried and failed. One requested before initialization gives
// E_SETTINGS_COPY_NOT_INITIALIZED (0x8A280111), and the copy of component settings has 0x8A280071.
inline constexpr HRESULT E_SETTINGS_COPY_FAILED = Code(0x8A280065);
inline constexpr HRESULT E_COMPONENT_SETTINGS_COPY = Code(0x8A280071);
inline constexpr HRESULT E_SETTINGS_READ_BY_TYPE_NOT_INITIALIZED = Code(0x8A280109);
inline constexpr HRESULT E_SETTINGS_READ_BY_ACTION_NOT_INITIALIZED = Code(0x8A280110);
inline constexpr HRESULT E_SETTINGS_COPY_NOT_INITIALIZED = Code(0x8A280111);
// The two endings reflect the order of calls a reader needs: initialize, read, then ask. Reading
// too early gives a NOT_INITIALIZED code, asking too early a NOT_READ code.
inline constexpr HRESULT E_SETTINGS_IS_SILENT_NOT_READ = Code(0x8A280078);
inline constexpr HRESULT E_SETTINGS_SETUP_ACTION_NOT_READ = Code(0x8A280079);
inline constexpr HRESULT E_SETTINGS_PLATFORM_NOT_READ = Code(0x8A280080);
inline constexpr HRESULT E_SETTINGS_COMPONENTS_NOT_READ = Code(0x8A280081);
inline constexpr HRESULT E_SETTINGS_REMOVE_SHARED_NOT_READ = Code(0x8A280082);

// AdditionalSettings.ini.
inline constexpr HRESULT E_ADDITIONAL_READ_NOT_INITIALIZED = Code(0x8A280138);
// About a file without identifiers. A single empty identifier has a code in the configuration
// manager's group, E_ADDITIONAL_COMPONENT_ID_EMPTY (0x8A280146).
inline constexpr HRESULT E_ADDITIONAL_NO_IDS = Code(0x8A280139);
inline constexpr HRESULT E_ADDITIONAL_SILENT_NOT_READ = Code(0x8A280140);
inline constexpr HRESULT E_ADDITIONAL_COMPONENTS_NOT_READ = Code(0x8A280141);
inline constexpr HRESULT E_ADDITIONAL_REMOVE_SHARED_NOT_READ = Code(0x8A280148);
// Belongs to the reader of the file. The configuration manager has
// E_ADDITIONAL_SETTINGS_NOT_ACCESSIBLE (0x8A280A22) for a file it cannot reach, and the command
// line has E_ADDITIONAL_SETTINGS_MISSING (0x8A280A05).
inline constexpr HRESULT E_ADDITIONAL_OPEN_FAILED = Code(0x8A280149);
inline constexpr HRESULT E_ADDITIONAL_DISPLAY_REMOVE_USER_SETTINGS_NOT_READ = Code(0x8A280150);
inline constexpr HRESULT E_ADDITIONAL_COPY_NOT_INITIALIZED = Code(0x8A280200);
inline constexpr HRESULT E_ADDITIONAL_INSTALLER_UI_LANGUAGE_NOT_READ = Code(0x8A280400);
inline constexpr HRESULT E_ADDITIONAL_LANGUAGES_NOT_READ = Code(0x8A280403);
inline constexpr HRESULT E_ADDITIONAL_REBOOT_REQUESTED_NOT_READ = Code(0x8A280404);

// Bootstrapper-application data.
inline constexpr HRESULT E_RECORD_ALLOCATION = Code(0x8A280028);
inline constexpr HRESULT E_PACKAGE_NODES_UNAVAILABLE = Code(0x8A280067);
inline constexpr HRESULT E_COMPONENT_NODES_UNAVAILABLE = Code(0x8A280069);
inline constexpr HRESULT E_PREFIX_NODES_UNAVAILABLE = Code(0x8A280270);
// Close in name to E_ATTRIBUTE_NOT_TEXT below but a different value: this is a framework code,
// that one is DISP_E_TYPEMISMATCH, so a test for one does not catch the other.
inline constexpr HRESULT E_ATTRIBUTE_WITHOUT_TEXT = Code(0x8A280271);
inline constexpr HRESULT E_DATA_WIX_COMPONENTS_NOT_LOADED = Code(0x8A280103);
inline constexpr HRESULT E_DATA_PREREQUISITES_NOT_LOADED = Code(0x8A280104);
inline constexpr HRESULT E_DATA_COMPONENTS_NOT_LOADED = Code(0x8A280105);
inline constexpr HRESULT E_DATA_REQUIRED_OS_NOT_LOADED = Code(0x8A280106);
// Applies to the data object as a whole, while the NOT_LOADED codes around it each name the part
// that was asked for before it was loaded.
inline constexpr HRESULT E_DATA_NOT_INITIALIZED = Code(0x8A280107);
inline constexpr HRESULT E_DATA_PACKAGE_IDS_NOT_LOADED = Code(0x8A280145);
inline constexpr HRESULT E_DATA_GROUP_IDS_NOT_LOADED = Code(0x8A280163);
inline constexpr HRESULT E_DATA_UPGRADE_CONTROL_NOT_LOADED = Code(0x8A280168);
inline constexpr HRESULT E_DATA_PREFIXES_NOT_LOADED = Code(0x8A280272);

// XmlSupport: Windows results under names of their own.
// An attribute read when the attribute is not on the node.
inline constexpr HRESULT E_ATTRIBUTE_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);  // 0x80070490
// The attribute is there but its value is not text.
inline constexpr HRESULT E_ATTRIBUTE_NOT_TEXT = DISP_E_TYPEMISMATCH;
// The document file exists but is not well-formed XML, not the document expected, or carries a document type
// declaration.
inline constexpr HRESULT E_DOCUMENT_INVALID = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// The document file is larger than any document we read.
inline constexpr HRESULT E_DOCUMENT_TOO_LARGE = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

// StandardConfigManager.
inline constexpr HRESULT E_CONFIG_NOT_INITIALIZED = Code(0x8A280112);
// Concerns the readers as a group; the NO_READER codes below are returned per call, when the
// reader which that one answer needs is absent.
inline constexpr HRESULT E_READERS_MISSING = Code(0x8A280250);
inline constexpr HRESULT E_SETTINGS_PATH = Code(0x8A280010);
inline constexpr HRESULT E_DEFAULT_ADDITIONAL_SETTINGS_PATH = Code(0x8A280147);
inline constexpr HRESULT E_ADDITIONAL_SETTINGS_NOT_ACCESSIBLE = Code(0x8A280A22);
// Not the failed platform check, which is E_REQUIRED_PLATFORM (0x8A280A13); this and the next code
// come from the configuration manager's handling of the platform value.
inline constexpr HRESULT E_UNKNOWN_REQUIRED_PLATFORM = Code(0x8A280073);
inline constexpr HRESULT E_REQUIRED_PLATFORM_STRING = Code(0x8A280119);
inline constexpr HRESULT E_ADDITIONAL_COMPONENT_ID_EMPTY = Code(0x8A280146);
// Differs from E_EXTRACT_SETTINGS_MISSING (0x8A280A07) of the command line group: here the
// extraction was not requested at all.
inline constexpr HRESULT E_EXTRACT_SETTINGS_NOT_REQUESTED = Code(0x8A280005);
inline constexpr HRESULT E_EXTRACT_ADDITIONAL_SETTINGS_NOT_REQUESTED = Code(0x8A280199);
inline constexpr HRESULT E_COMPONENT_REQUESTED_NOT_GIVEN = Code(0x8A280279);
// Asked before processing / without the reader the answer needs, per call.
inline constexpr HRESULT E_IS_SILENT_NOT_PROCESSED = Code(0x8A280083);
// Most questions have two codes: NOT_PROCESSED when asked too early, here 0x8A280405, and
// NO_READER when the source of the answer is absent, here 0x8A280251. The silent, setup action,
// required OS and required platform questions have only the first.
inline constexpr HRESULT E_IS_REBOOT_REQUESTED_NOT_PROCESSED = Code(0x8A280405);
inline constexpr HRESULT E_IS_REBOOT_REQUESTED_NO_READER = Code(0x8A280251);
inline constexpr HRESULT E_GET_RESUME_TYPE_NOT_PROCESSED = Code(0x8A280084);
inline constexpr HRESULT E_GET_RESUME_TYPE_NO_READER = Code(0x8A280252);
inline constexpr HRESULT E_GET_SETUP_ACTION_NOT_PROCESSED = Code(0x8A280085);
inline constexpr HRESULT E_IS_REQUIRED_OS_NOT_PROCESSED = Code(0x8A280086);
inline constexpr HRESULT E_IS_REQUIRED_PLATFORM_NOT_PROCESSED = Code(0x8A280087);
inline constexpr HRESULT E_IS_REMOVE_SHARED_NOT_PROCESSED = Code(0x8A280113);
inline constexpr HRESULT E_IS_REMOVE_SHARED_NO_READER = Code(0x8A280253);
inline constexpr HRESULT E_IS_STARTED_FROM_SETUP_APP_NOT_PROCESSED = Code(0x8A280117);
inline constexpr HRESULT E_IS_STARTED_FROM_SETUP_APP_NO_READER = Code(0x8A280254);
inline constexpr HRESULT E_GET_RELATION_TYPE_NOT_PROCESSED = Code(0x8A280118);
inline constexpr HRESULT E_GET_RELATION_TYPE_NO_READER = Code(0x8A280255);
inline constexpr HRESULT E_GET_REQUIRED_PLATFORM_STRING_NOT_PROCESSED = Code(0x8A280175);
inline constexpr HRESULT E_GET_REQUIRED_PLATFORM_STRING_NO_READER = Code(0x8A280256);
inline constexpr HRESULT E_GET_SETUP_LANGUAGES_NOT_PROCESSED = Code(0x8A280177);
inline constexpr HRESULT E_GET_SETUP_LANGUAGES_NO_READER = Code(0x8A280258);
// The command line accessor for the same question has 0x8A280276, so the number shows whether the
// command line or the configuration manager was asked too early.
inline constexpr HRESULT E_IS_DELETE_ON_COMPLETE_NOT_PROCESSED = Code(0x8A280292);
inline constexpr HRESULT E_IS_DELETE_ON_COMPLETE_NO_READER = Code(0x8A280293);
inline constexpr HRESULT E_DISPLAY_REMOVE_USER_SETTINGS_NOT_PROCESSED = Code(0x8A280176);
inline constexpr HRESULT E_DISPLAY_REMOVE_USER_SETTINGS_NO_READER = Code(0x8A280257);
inline constexpr HRESULT E_GET_INSTALLER_UI_LANGUAGE_NOT_PROCESSED = Code(0x8A280290);
inline constexpr HRESULT E_GET_INSTALLER_UI_LANGUAGE_NO_READER = Code(0x8A280291);
inline constexpr HRESULT E_UPDATE_COMPONENTS_NOT_PROCESSED = Code(0x8A280170);
inline constexpr HRESULT E_UPDATE_COMPONENTS_NO_READER = Code(0x8A280259);
inline constexpr HRESULT E_UPDATE_BURN_VARIABLES_NOT_PROCESSED = Code(0x8A280171);
inline constexpr HRESULT E_UPDATE_BURN_VARIABLES_NO_READER = Code(0x8A280260);
// Completes the set for extracting settings: 0x8A280005 means it was not requested, this one that
// processing had not happened yet, and the next that the reader was absent.
inline constexpr HRESULT E_EXTRACT_SETTINGS_NOT_PROCESSED = Code(0x8A280172);
inline constexpr HRESULT E_EXTRACT_SETTINGS_NO_READER = Code(0x8A280261);
inline constexpr HRESULT E_EXTRACT_ADDITIONAL_SETTINGS_NOT_PROCESSED = Code(0x8A280197);
inline constexpr HRESULT E_EXTRACT_ADDITIONAL_SETTINGS_NO_READER = Code(0x8A280198);
inline constexpr HRESULT E_GET_COMPONENT_REQUESTED_NOT_PROCESSED = Code(0x8A280178);
inline constexpr HRESULT E_GET_COMPONENT_REQUESTED_NO_READER = Code(0x8A280179);

// StandardComponentManager.
inline constexpr HRESULT E_COMPONENT_ID_NULL = Code(0x8A280008);
// Null and empty identifiers are told apart throughout this group, with the empty code one above
// the null code: 0x8A280008 and 0x8A280009 here, up to 0x8A280158 and 0x8A280159 for the group to
// iterate.
inline constexpr HRESULT E_COMPONENT_ID_EMPTY = Code(0x8A280009);
inline constexpr HRESULT E_GROUP_ID_NULL = Code(0x8A280152);
inline constexpr HRESULT E_GROUP_ID_EMPTY = Code(0x8A280153);
inline constexpr HRESULT E_GROUP_MEMBER_ID_NULL = Code(0x8A280154);
inline constexpr HRESULT E_GROUP_MEMBER_ID_EMPTY = Code(0x8A280155);
inline constexpr HRESULT E_GROUP_TO_ADD_TO_NULL = Code(0x8A280156);
inline constexpr HRESULT E_GROUP_TO_ADD_TO_EMPTY = Code(0x8A280157);
inline constexpr HRESULT E_GROUP_TO_ITERATE_NULL = Code(0x8A280158);
inline constexpr HRESULT E_GROUP_TO_ITERATE_EMPTY = Code(0x8A280159);
// The only code of this group that is not about a null or empty identifier: the identifier is
// present but does not name a component group.
inline constexpr HRESULT E_NOT_A_COMPONENT_GROUP = Code(0x8A280A23);

// The related-bundle registry and the stored requested components.
inline constexpr HRESULT E_RELATED_BUNDLE_NOT_FOUND = Code(0x8A280A18);
inline constexpr HRESULT E_BUNDLE_NAME_EMPTY = Code(0x8A280987);
// Concerns stored requested components; a request absent from the current configuration is
// E_COMPONENT_REQUESTED_NOT_GIVEN (0x8A280279).
inline constexpr HRESULT E_NO_STORED_REQUESTED_COMPONENTS = Code(0x8A280A20);

// The user-interface bridge (StandardUIManager, StandardUICallback).
inline constexpr HRESULT E_CALLBACK_CREATION = Code(0x8A280020);

// A forwarder to IStandardUI or IStandardUIConfig called before Initialize.
inline constexpr HRESULT E_ON_STARTUP_NOT_INITIALIZED = Code(0x8A280030);
inline constexpr HRESULT E_ON_PROGRESS_CHANGE_NOT_INITIALIZED = Code(0x8A280033);
inline constexpr HRESULT E_ON_STATE_CHANGE_NOT_INITIALIZED = Code(0x8A280034);
inline constexpr HRESULT E_ON_CURRENT_COMPONENT_CHANGE_NOT_INITIALIZED = Code(0x8A280035);
inline constexpr HRESULT E_ON_ERROR_NOT_INITIALIZED = Code(0x8A280036);
inline constexpr HRESULT E_ON_REBOOT_NOT_INITIALIZED = Code(0x8A280037);
inline constexpr HRESULT E_ON_COMPLETE_NOT_INITIALIZED = Code(0x8A280135);
inline constexpr HRESULT E_ON_SHUTDOWN_NOT_INITIALIZED = Code(0x8A280047);
inline constexpr HRESULT E_WAIT_FOR_UI_CLOSED_NOT_INITIALIZED = Code(0x8A280048);
// Separate from the code before it because an initialized forwarder can still have no user
// interface to wait for.
inline constexpr HRESULT E_WAIT_FOR_UI_CLOSED_NO_UI = Code(0x8A280049);
inline constexpr HRESULT E_ON_VERIFY_SETUP_MESSAGE_NOT_INITIALIZED = Code(0x8A280286);
// The same question has a code at each layer: 0x8A280150 in the AdditionalSettings.ini reader,
// 0x8A280176 and 0x8A280257 in the configuration manager, and this one in the user-interface
// bridge.
inline constexpr HRESULT E_DISPLAY_REMOVE_USER_SETTINGS_NOT_INITIALIZED = Code(0x8A280151);
inline constexpr HRESULT E_SET_UI_LANGUAGE_NOT_INITIALIZED = Code(0x8A280210);
inline constexpr HRESULT E_ENABLE_LANGUAGE_SELECTION_NOT_INITIALIZED = Code(0x8A280211);
inline constexpr HRESULT E_ENABLE_NARV2018_NOT_INITIALIZED = Code(0x8A280212);
inline constexpr HRESULT E_DISPLAY_PRIMARY_LANGUAGE_NOT_INITIALIZED = Code(0x8A280213);
inline constexpr HRESULT E_ENABLE_NARV2019_NOT_INITIALIZED = Code(0x8A280214);

// Each wait: called before Initialize, and ended by anything but one of its events.
inline constexpr HRESULT E_WAIT_START_NOT_INITIALIZED = Code(0x8A280038);
// In each pair the failed wait is one above the uninitialized one, from 0x8A280038 and 0x8A280039
// here to 0x8A280136 and 0x8A280137 at the end.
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

// Setup languages (the framework's language steps).
inline constexpr HRESULT E_EXCLUSIVE_LANGUAGES_EMPTY = Code(0x8A280230);
// A list with nothing in it and a list holding an empty combination are different mistakes, so
// they have different codes.
inline constexpr HRESULT E_EXCLUSIVE_LANGUAGES_EMPTY_COMBINATION = Code(0x8A280231);
inline constexpr HRESULT E_NO_DEFINED_SETUP_LANGUAGES = Code(0x8A280232);  // and no selection either
inline constexpr HRESULT E_INCOMPATIBLE_SETUP_LANGUAGES = Code(0x8A280A25);
inline constexpr HRESULT E_UNSUPPORTED_SETUP_LANGUAGES = Code(0x8A280A30);

// The product's stored languages (NARVSetupManagerBase).
inline constexpr HRESULT E_SAVED_LANGUAGES_NOT_FOUND = Code(0x8A280A24);
// Open, size and read have consecutive codes, 0x8A280911 to 0x8A280913, so a logged number shows
// how far the access came. The not-found code lies apart at 0x8A280A24 and can be handled as a
// case of its own.
inline constexpr HRESULT E_SAVED_LANGUAGES_OPEN = Code(0x8A280911);
inline constexpr HRESULT E_SAVED_LANGUAGES_SIZE = Code(0x8A280912);
inline constexpr HRESULT E_SAVED_LANGUAGES_READ = Code(0x8A280913);
inline constexpr HRESULT E_SAVED_INSTALLER_UI_LANGUAGE_NOT_FOUND = Code(0x8A280A37);
inline constexpr HRESULT E_SAVED_INSTALLER_UI_LANGUAGE_OPEN = Code(0x8A280918);
inline constexpr HRESULT E_SAVED_INSTALLER_UI_LANGUAGE_SIZE = Code(0x8A280919);
inline constexpr HRESULT E_SAVED_INSTALLER_UI_LANGUAGE_READ = Code(0x8A280920);

// The primary language and the product languages.
inline constexpr HRESULT E_PRODUCT_LANGUAGE_PARTS_MISSING = Code(0x8A280908);
inline constexpr HRESULT E_PRIMARY_PROPERTY_PARTS_MISSING = Code(0x8A280930);
inline constexpr HRESULT E_LANGUAGE_MEMBER_CODE_EMPTY = Code(0x8A280922);
inline constexpr HRESULT E_START_MEMBER_CODE_EMPTY = Code(0x8A280923);
// A primary language must be found in two groups; 0x8A280924 stands for the language group and
// 0x8A280925 for the start group.
inline constexpr HRESULT E_PRIMARY_LANGUAGE_NOT_IN_LANGUAGE_GROUP = Code(0x8A280924);
inline constexpr HRESULT E_PRIMARY_LANGUAGE_NOT_IN_START_GROUP = Code(0x8A280925);
inline constexpr HRESULT E_SAVED_PRIMARY_LANGUAGE_NOT_FOUND = Code(0x8A280D02);
inline constexpr HRESULT E_SAVED_PRIMARY_LANGUAGE_OPEN = Code(0x8A280931);
inline constexpr HRESULT E_SAVED_PRIMARY_LANGUAGE_SIZE = Code(0x8A280932);
inline constexpr HRESULT E_SAVED_PRIMARY_LANGUAGE_READ = Code(0x8A280933);
// No primary language in this run; the caller treats both as success.
inline constexpr HRESULT E_NO_PRIMARY_LANGUAGE_AT_UNINSTALL = Code(0x8A280D03);
// Although success to the caller, both codes are failures by their top bit, so they have to be
// compared by value before a general FAILED test.
inline constexpr HRESULT E_NO_PRIMARY_LANGUAGE_AT_LAYOUT = Code(0x8A280D04);

// The product layer (NARVSetupManager): the edition check, the stop program and the product's launch.
inline constexpr HRESULT E_OSTRELLO_EDITION_INSTALLED = Code(0x8A280D00);      // installed has it, this has not
inline constexpr HRESULT E_OSTRELLO_EDITION_NOT_INSTALLED = Code(0x8A280D01);  // installed lacks it, this has it
inline constexpr HRESULT E_OSTRELLO_KEY_OPEN = Code(0x8A280909);
inline constexpr HRESULT E_OSTRELLO_SIZE = Code(0x8A280910);
// Does not follow the size code directly: 0x8A280911 to 0x8A280913 belong to the stored languages.
inline constexpr HRESULT E_OSTRELLO_READ = Code(0x8A280914);
inline constexpr HRESULT E_STOP_NO_APP_INFO = Code(0x8A280900);
// Lies inside the launch numbers but belongs to the stop program, so the range 0x8A280901 to
// 0x8A280907 cannot be tested as launch failures.
inline constexpr HRESULT E_STOP_PROGRAM_START = Code(0x8A280904);
inline constexpr HRESULT E_LAUNCH_KEY_OPEN = Code(0x8A280901);
inline constexpr HRESULT E_LAUNCH_TARGET_SIZE = Code(0x8A280902);
inline constexpr HRESULT E_LAUNCH_TARGET_READ = Code(0x8A280903);
inline constexpr HRESULT E_LAUNCH_NO_ENGINE = Code(0x8A280905);
inline constexpr HRESULT E_LAUNCH_PATH_TOO_LONG = Code(0x8A280906);
inline constexpr HRESULT E_LAUNCH_PATH_APPEND = Code(0x8A280907);  // also a folder that is no full path

}  // namespace framework_errors
