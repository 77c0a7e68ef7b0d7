/*
 * Describes the engine to a caller in plain binary terms: answer codes, enums passed as integers
 * and one abstract interface whose calls go through the engine's own vtable. Nothing here holds
 * state or has a body. A run goes Detect, then Plan with the chosen action, then Apply, and ends
 * with Quit; variables, sources and log lines are exchanged around those phases. Each later phase
 * builds on the result of the one before, so the order matters.
 */
#pragma once
// The bundle engine's interface, as it calls us and as we call it. Slot order, parameter types and enum values
// must match the engine exactly: on x86 a wrong parameter list corrupts the stack (stdcall callee cleanup).
#include <windows.h>
#include <objbase.h>

// Answer codes of the engine callbacks (beyond the IDOK..IDCONTINUE family of winuser.h).
#ifndef IDERROR
#define IDERROR -1
#endif
#ifndef IDNOACTION
// winuser.h button ids start at IDOK = 1, so a zero-initialised answer reads as no action rather
// than as a button.
#define IDNOACTION 0
#endif
// These four lie above IDCONTINUE (11), so one int can carry either a button id or an engine
// answer.
#define IDDOWNLOAD 101
#define IDRESTART 102
#define IDSUSPEND 103
#define IDRELOAD_BOOTSTRAPPER 104

// Values count up from 0 by position: INSTALL is 5, REPAIR 7. Inserting or moving a name silently
// renumbers those after it.
enum BOOTSTRAPPER_ACTION {
    BOOTSTRAPPER_ACTION_UNKNOWN,
    BOOTSTRAPPER_ACTION_HELP,
    BOOTSTRAPPER_ACTION_LAYOUT,
    BOOTSTRAPPER_ACTION_UNINSTALL,
    BOOTSTRAPPER_ACTION_CACHE,
    BOOTSTRAPPER_ACTION_INSTALL,
    BOOTSTRAPPER_ACTION_MODIFY,
    BOOTSTRAPPER_ACTION_REPAIR,
    BOOTSTRAPPER_ACTION_UPDATE_REPLACE,
    BOOTSTRAPPER_ACTION_UPDATE_REPLACE_EMBEDDED,
};

// Not interchangeable with BOOTSTRAPPER_ACTION: uninstall is 3 there but 1 here, so a cast between
// the two changes the meaning.
enum BOOTSTRAPPER_ACTION_STATE {
    BOOTSTRAPPER_ACTION_STATE_NONE,
    BOOTSTRAPPER_ACTION_STATE_UNINSTALL,
    BOOTSTRAPPER_ACTION_STATE_INSTALL,
    BOOTSTRAPPER_ACTION_STATE_ADMIN_INSTALL,
    BOOTSTRAPPER_ACTION_STATE_MODIFY,
    BOOTSTRAPPER_ACTION_STATE_REPAIR,
    BOOTSTRAPPER_ACTION_STATE_MINOR_UPGRADE,
    BOOTSTRAPPER_ACTION_STATE_MAJOR_UPGRADE,
    BOOTSTRAPPER_ACTION_STATE_PATCH,
};

// SUPERSEDED (5) sorts above PRESENT (4), so a test for "at least PRESENT" also takes in
// superseded packages.
enum BOOTSTRAPPER_PACKAGE_STATE {
    BOOTSTRAPPER_PACKAGE_STATE_UNKNOWN,
    BOOTSTRAPPER_PACKAGE_STATE_OBSOLETE,
    BOOTSTRAPPER_PACKAGE_STATE_ABSENT,
    BOOTSTRAPPER_PACKAGE_STATE_CACHED,
    BOOTSTRAPPER_PACKAGE_STATE_PRESENT,
    BOOTSTRAPPER_PACKAGE_STATE_SUPERSEDED,
};

// ABSENT, CACHE and PRESENT share the numbers 2 to 4 with the package states, but 1 and 5 differ:
// OBSOLETE against FORCE_ABSENT, SUPERSEDED against REPAIR. Map by name, not by cast.
enum BOOTSTRAPPER_REQUEST_STATE {
    BOOTSTRAPPER_REQUEST_STATE_NONE,
    BOOTSTRAPPER_REQUEST_STATE_FORCE_ABSENT,
    BOOTSTRAPPER_REQUEST_STATE_ABSENT,
    BOOTSTRAPPER_REQUEST_STATE_CACHE,
    BOOTSTRAPPER_REQUEST_STATE_PRESENT,
    BOOTSTRAPPER_REQUEST_STATE_REPAIR,
};

// These are not the INSTALLSTATE numbers of msi.h: absent is 1 here and 2 there. Translate between
// them case by case.
enum BOOTSTRAPPER_FEATURE_STATE {
    BOOTSTRAPPER_FEATURE_STATE_UNKNOWN,
    BOOTSTRAPPER_FEATURE_STATE_ABSENT,
    BOOTSTRAPPER_FEATURE_STATE_ADVERTISED,
    BOOTSTRAPPER_FEATURE_STATE_LOCAL,
    BOOTSTRAPPER_FEATURE_STATE_SOURCE,
};

enum BOOTSTRAPPER_FEATURE_ACTION {
    BOOTSTRAPPER_FEATURE_ACTION_NONE,
    BOOTSTRAPPER_FEATURE_ACTION_ADDLOCAL,
    BOOTSTRAPPER_FEATURE_ACTION_ADDSOURCE,
    BOOTSTRAPPER_FEATURE_ACTION_ADDDEFAULT,
    BOOTSTRAPPER_FEATURE_ACTION_REINSTALL,
    BOOTSTRAPPER_FEATURE_ACTION_ADVERTISE,
    BOOTSTRAPPER_FEATURE_ACTION_REMOVE,
};

// The numbers are not a severity scale: ERROR is 4, above DEBUG at 3, so a "level <= threshold"
// filter set to STANDARD would drop errors.
enum BOOTSTRAPPER_LOG_LEVEL {
    BOOTSTRAPPER_LOG_LEVEL_NONE,
    BOOTSTRAPPER_LOG_LEVEL_STANDARD,
    BOOTSTRAPPER_LOG_LEVEL_VERBOSE,
    BOOTSTRAPPER_LOG_LEVEL_DEBUG,
    BOOTSTRAPPER_LOG_LEVEL_ERROR,
};

enum BOOTSTRAPPER_UPDATE_HASH_TYPE {
    BOOTSTRAPPER_UPDATE_HASH_TYPE_NONE,
    BOOTSTRAPPER_UPDATE_HASH_TYPE_SHA1,
};

// {6480D616-27A0-44D7-905B-81512C29C2FB}
inline constexpr IID IID_IBootstrapperEngine = {
    0x6480D616, 0x27A0, 0x44D7, {0x90, 0x5B, 0x81, 0x51, 0x2C, 0x29, 0xC2, 0xFB}};

// IUnknown fills slots 0 to 2, hence numbering from 3. A virtual destructor would add slots of its
// own and shift the table, so lifetime goes through Release only.
struct IBootstrapperEngine : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPackageCount(DWORD* pcPackages) = 0;                                       // 3
    virtual HRESULT STDMETHODCALLTYPE GetVariableNumeric(LPCWSTR wzVariable, LONGLONG* pllValue) = 0;               // 4
    // The count is in wide characters, not bytes: for wchar_t[64] pass 64, not sizeof, which is
    // 128.
    virtual HRESULT STDMETHODCALLTYPE GetVariableString(LPCWSTR wzVariable, LPWSTR wzValue, DWORD* pcchValue) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE GetVariableVersion(LPCWSTR wzVariable, DWORD64* pqwValue) = 0;                // 6
    virtual HRESULT STDMETHODCALLTYPE FormatString(LPCWSTR wzIn, LPWSTR wzOut, DWORD* pcchOut) = 0;                 // 7
    virtual HRESULT STDMETHODCALLTYPE EscapeString(LPCWSTR wzIn, LPWSTR wzOut, DWORD* pcchOut) = 0;                 // 8
    // The HRESULT tells whether evaluation worked, *pf what it gave; a false condition is not a
    // failure. BOOL is four bytes, so a bool's address won't do.
    virtual HRESULT STDMETHODCALLTYPE EvaluateCondition(LPCWSTR wzCondition, BOOL* pf) = 0;                         // 9
    virtual HRESULT STDMETHODCALLTYPE Log(BOOTSTRAPPER_LOG_LEVEL level, LPCWSTR wzMessage) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE SendEmbeddedError(DWORD dwErrorCode, LPCWSTR wzMessage, DWORD dwUIHint,
                                                        int* pnResult) = 0;  // 11
    virtual HRESULT STDMETHODCALLTYPE SendEmbeddedProgress(DWORD dwProgressPercentage,
                                                           DWORD dwOverallProgressPercentage, int* pnResult) = 0;  // 12
    // cbHash is the byte length of rgbHash; a SHA1 digest has 20.
    virtual HRESULT STDMETHODCALLTYPE SetUpdate(LPCWSTR wzLocalSource, LPCWSTR wzDownloadSource, DWORD64 qwSize,
                                                BOOTSTRAPPER_UPDATE_HASH_TYPE hashType, BYTE* rgbHash,
                                                DWORD cbHash) = 0;  // 13
    virtual HRESULT STDMETHODCALLTYPE SetLocalSource(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                                     LPCWSTR wzPath) = 0;  // 14
    virtual HRESULT STDMETHODCALLTYPE SetDownloadSource(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                                        LPCWSTR wzUrl, LPCWSTR wzUser, LPCWSTR wzPassword) = 0;  // 15
    virtual HRESULT STDMETHODCALLTYPE SetVariableNumeric(LPCWSTR wzVariable, LONGLONG llValue) = 0;              // 16
    virtual HRESULT STDMETHODCALLTYPE SetVariableString(LPCWSTR wzVariable, LPCWSTR wzValue) = 0;                // 17
    virtual HRESULT STDMETHODCALLTYPE SetVariableVersion(LPCWSTR wzVariable, DWORD64 qwValue) = 0;               // 18
    virtual HRESULT STDMETHODCALLTYPE CloseSplashScreen() = 0;                                                   // 19
    // The default argument is filled in at the call site from the pointer's static type and does
    // not alter the slot's signature.
    virtual HRESULT STDMETHODCALLTYPE Detect(HWND hwndParent = nullptr) = 0;                                     // 20
    virtual HRESULT STDMETHODCALLTYPE Plan(BOOTSTRAPPER_ACTION action) = 0;                                      // 21
    virtual HRESULT STDMETHODCALLTYPE Elevate(HWND hwndParent) = 0;                                              // 22
    // Unlike Detect, there is no default window here, so the caller has to pass one explicitly.
    virtual HRESULT STDMETHODCALLTYPE Apply(HWND hwndParent) = 0;                                                // 23
    virtual HRESULT STDMETHODCALLTYPE Quit(DWORD dwExitCode) = 0;                                                // 24
    // The program is chosen by an id, not a path.
    virtual HRESULT STDMETHODCALLTYPE LaunchApprovedExe(HWND hwndParent, LPCWSTR wzApprovedExeForElevationId,
                                                        LPCWSTR wzArguments,
                                                        DWORD dwWaitForInputIdleTimeout) = 0;  // 25
};
