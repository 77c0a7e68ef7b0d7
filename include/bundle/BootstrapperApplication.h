/*
 * Describes the binary contract between the bundle engine and the DLL it loads. The engine passes
 * a command record to the create export, receives an IBootstrapperApplication and calls back
 * through it in phases: detect, plan, then apply, which covers registration, caching and
 * execution. Callbacks returning int steer the engine with dialog-style ids such as IDOK or
 * IDCANCEL, those returning void just report, and the planning ones also write a requested state
 * through a pointer. Enum values, field order and slot order are all part of the contract.
 */
#pragma once
// The bootstrapper-application side of the bundle engine's interface: the callbacks the engine makes, the
// command record it hands over and the enums those carry. Slot for slot as the engine expects.
#include "bundle/BootstrapperEngine.h"
#include <msi.h>

// The numbers run from 0 to 4 and are not a scale of visibility: EMBEDDED is 1 and sorts below
// NONE at 2. Compare with named values when deciding whether to show a window.
enum BOOTSTRAPPER_DISPLAY {
    BOOTSTRAPPER_DISPLAY_UNKNOWN,
    BOOTSTRAPPER_DISPLAY_EMBEDDED,
    BOOTSTRAPPER_DISPLAY_NONE,
    BOOTSTRAPPER_DISPLAY_PASSIVE,
    BOOTSTRAPPER_DISPLAY_FULL,
};

// The restart policy asked for on the command line. Do not mix it up with
// BOOTSTRAPPER_APPLY_RESTART, which reports what happened: the value 1 means NEVER here but
// REQUIRED there.
enum BOOTSTRAPPER_RESTART {
    BOOTSTRAPPER_RESTART_UNKNOWN,
    BOOTSTRAPPER_RESTART_NEVER,
    BOOTSTRAPPER_RESTART_PROMPT,
    BOOTSTRAPPER_RESTART_AUTOMATIC,
    BOOTSTRAPPER_RESTART_ALWAYS,
};

// Tells why the bundle was started again. NONE is an ordinary first start, while ARP means a start
// from the installed-programs list, so a nonzero value does not by itself mean an interrupted run.
enum BOOTSTRAPPER_RESUME_TYPE {
    BOOTSTRAPPER_RESUME_TYPE_NONE,
    BOOTSTRAPPER_RESUME_TYPE_INVALID,
    BOOTSTRAPPER_RESUME_TYPE_INTERRUPTED,
    BOOTSTRAPPER_RESUME_TYPE_REBOOT_PENDING,
    BOOTSTRAPPER_RESUME_TYPE_REBOOT,
    BOOTSTRAPPER_RESUME_TYPE_SUSPEND,
    BOOTSTRAPPER_RESUME_TYPE_ARP,
};

// Selects how the arguments of OnError are to be read. The two HTTP values are requests for
// credentials, by a server or by a proxy, and not installation failures.
enum BOOTSTRAPPER_ERROR_TYPE {
    BOOTSTRAPPER_ERROR_TYPE_ELEVATE,
    BOOTSTRAPPER_ERROR_TYPE_WINDOWS_INSTALLER,
    BOOTSTRAPPER_ERROR_TYPE_EXE_PACKAGE,
    BOOTSTRAPPER_ERROR_TYPE_HTTP_AUTH_SERVER,
    BOOTSTRAPPER_ERROR_TYPE_HTTP_AUTH_PROXY,
    BOOTSTRAPPER_ERROR_TYPE_APPLY,
};

// What the engine concluded about a related bundle or package by comparing it with this one.
// DOWNGRADE means that the newer version is the one already on the machine.
enum BOOTSTRAPPER_RELATED_OPERATION {
    BOOTSTRAPPER_RELATED_OPERATION_NONE,
    BOOTSTRAPPER_RELATED_OPERATION_DOWNGRADE,
    BOOTSTRAPPER_RELATED_OPERATION_MINOR_UPDATE,
    BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE,
    BOOTSTRAPPER_RELATED_OPERATION_REMOVE,
    BOOTSTRAPPER_RELATED_OPERATION_INSTALL,
    BOOTSTRAPPER_RELATED_OPERATION_REPAIR,
};

// Tells where a payload comes from: a local or network copy, a download, or an attached or
// separate container.
enum BOOTSTRAPPER_CACHE_OPERATION {
    BOOTSTRAPPER_CACHE_OPERATION_COPY,
    BOOTSTRAPPER_CACHE_OPERATION_DOWNLOAD,
    BOOTSTRAPPER_CACHE_OPERATION_EXTRACT,
};

// REQUIRED means that a restart is still to be made, INITIATED that one is already under way, so
// the second leaves no time for further work.
enum BOOTSTRAPPER_APPLY_RESTART {
    BOOTSTRAPPER_APPLY_RESTART_NONE,
    BOOTSTRAPPER_APPLY_RESTART_REQUIRED,
    BOOTSTRAPPER_APPLY_RESTART_INITIATED,
};

enum BOOTSTRAPPER_RELATION_TYPE {
    BOOTSTRAPPER_RELATION_NONE,
    BOOTSTRAPPER_RELATION_DETECT,
    BOOTSTRAPPER_RELATION_UPGRADE,
    BOOTSTRAPPER_RELATION_ADDON,
    BOOTSTRAPPER_RELATION_PATCH,
    BOOTSTRAPPER_RELATION_DEPENDENT,
    BOOTSTRAPPER_RELATION_UPDATE,
};

// The engine fills this record, so the field order and sizes must match its own. With four-byte
// enums, a 64-bit build has the three leading enums in bytes 0 to 11, four bytes of padding and
// wzCommandLine at offset 16; wzLayoutDirectory is at 48 and the record takes 56 bytes. Moving or
// inserting a field would make later ones read the wrong memory.
struct BOOTSTRAPPER_COMMAND {
    BOOTSTRAPPER_ACTION action;
    BOOTSTRAPPER_DISPLAY display;
    BOOTSTRAPPER_RESTART restart;
    // May be null when there are no extra arguments, as may wzLayoutDirectory when no layout
    // folder was given.
    LPWSTR wzCommandLine;
    int nCmdShow;
    BOOTSTRAPPER_RESUME_TYPE resumeType;
    HWND hwndSplashScreen;
    BOOTSTRAPPER_RELATION_TYPE relationType;
    BOOL fPassthrough;
    LPWSTR wzLayoutDirectory;
};

// {53C31D56-49C0-426B-AB06-099D717C67FE}
inline constexpr IID IID_IBootstrapperApplication = {
    0x53C31D56, 0x49C0, 0x426B, {0xAB, 0x06, 0x09, 0x9D, 0x71, 0x7C, 0x67, 0xFE}};

// The engine calls by position, so a method may not be inserted, removed or reordered. The slots
// run from 3 to 56, which with the three of IUnknown makes 57 entries. There is no virtual
// destructor, since its entries would push the following slots out of place. Where nRecommendation
// is passed, it is the answer the engine suggests, and returning it keeps the engine's default
// behavior.
struct IBootstrapperApplication : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnStartup() = 0;                                            // 3
    virtual int STDMETHODCALLTYPE OnShutdown() = 0;                                               // 4
    // dwEndSession is a set of bits, as in the lParam of WM_QUERYENDSESSION, so test it with a
    // mask: a critical logoff is 0x80000000 | 0x40000000 = 0xC0000000 and equals neither flag.
    virtual int STDMETHODCALLTYPE OnSystemShutdown(DWORD dwEndSession, int nRecommendation) = 0;  // 5
    // fInstalled tells whether this very bundle is already registered on the machine, as opposed
    // to the related bundles reported later in the phase.
    virtual int STDMETHODCALLTYPE OnDetectBegin(BOOL fInstalled, DWORD cPackages) = 0;            // 6
    virtual int STDMETHODCALLTYPE OnDetectForwardCompatibleBundle(LPCWSTR wzBundleId,
                                                                  BOOTSTRAPPER_RELATION_TYPE relationType,
                                                                  LPCWSTR wzBundleTag, BOOL fPerMachine,
                                                                  DWORD64 dw64Version,
                                                                  int nRecommendation) = 0;                // 7
    virtual int STDMETHODCALLTYPE OnDetectUpdateBegin(LPCWSTR wzUpdateLocation, int nRecommendation) = 0;  // 8
    virtual int STDMETHODCALLTYPE OnDetectUpdate(LPCWSTR wzUpdateLocation, DWORD64 dw64Size, DWORD64 dw64Version,
                                                 LPCWSTR wzTitle, LPCWSTR wzSummary, LPCWSTR wzContentType,
                                                 LPCWSTR wzContent, int nRecommendation) = 0;               // 9
    virtual void STDMETHODCALLTYPE OnDetectUpdateComplete(HRESULT hrStatus, LPCWSTR wzUpdateLocation) = 0;  // 10
    // Called once for each related bundle found, so results have to be collected by bundle id and
    // not kept in one variable.
    virtual int STDMETHODCALLTYPE OnDetectRelatedBundle(LPCWSTR wzBundleId, BOOTSTRAPPER_RELATION_TYPE relationType,
                                                        LPCWSTR wzBundleTag, BOOL fPerMachine, DWORD64 dw64Version,
                                                        BOOTSTRAPPER_RELATED_OPERATION operation) = 0;  // 11
    virtual int STDMETHODCALLTYPE OnDetectPackageBegin(LPCWSTR wzPackageId) = 0;                        // 12
    virtual int STDMETHODCALLTYPE OnDetectCompatiblePackage(LPCWSTR wzPackageId,
                                                            LPCWSTR wzCompatiblePackageId) = 0;  // 13
    virtual int STDMETHODCALLTYPE OnDetectRelatedMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode,
                                                            BOOL fPerMachine, DWORD64 dw64Version,
                                                            BOOTSTRAPPER_RELATED_OPERATION operation) = 0;  // 14
    virtual int STDMETHODCALLTYPE OnDetectTargetMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode,
                                                           BOOTSTRAPPER_PACKAGE_STATE patchState) = 0;  // 15
    virtual int STDMETHODCALLTYPE OnDetectMsiFeature(LPCWSTR wzPackageId, LPCWSTR wzFeatureId,
                                                     BOOTSTRAPPER_FEATURE_STATE state) = 0;  // 16
    // Check hrStatus before relying on state: after a failed detection the state says nothing
    // dependable about the package.
    virtual void STDMETHODCALLTYPE OnDetectPackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                           BOOTSTRAPPER_PACKAGE_STATE state) = 0;  // 17
    virtual void STDMETHODCALLTYPE OnDetectComplete(HRESULT hrStatus) = 0;                         // 18
    virtual int STDMETHODCALLTYPE OnPlanBegin(DWORD cPackages) = 0;                                // 19
    // The pointer works both ways: on entry it holds the state the engine has chosen, and leaving
    // it untouched accepts that choice. The other planning callbacks with pRequestedState follow
    // the same pattern.
    virtual int STDMETHODCALLTYPE OnPlanRelatedBundle(LPCWSTR wzBundleId,
                                                      BOOTSTRAPPER_REQUEST_STATE* pRequestedState) = 0;  // 20
    virtual int STDMETHODCALLTYPE OnPlanPackageBegin(LPCWSTR wzPackageId,
                                                     BOOTSTRAPPER_REQUEST_STATE* pRequestedState) = 0;  // 21
    virtual int STDMETHODCALLTYPE OnPlanCompatiblePackage(LPCWSTR wzPackageId,
                                                          BOOTSTRAPPER_REQUEST_STATE* pRequestedState) = 0;  // 22
    virtual int STDMETHODCALLTYPE OnPlanTargetMsiPackage(LPCWSTR wzPackageId, LPCWSTR wzProductCode,
                                                         BOOTSTRAPPER_REQUEST_STATE* pRequestedState) = 0;  // 23
    virtual int STDMETHODCALLTYPE OnPlanMsiFeature(LPCWSTR wzPackageId, LPCWSTR wzFeatureId,
                                                   BOOTSTRAPPER_FEATURE_STATE* pRequestedState) = 0;  // 24
    // Shows the gap between wish and decision: requested is what the planning callbacks settled
    // on, while execute and rollback are the actions planned from it. A package already in the
    // requested state can have no action to execute.
    virtual void STDMETHODCALLTYPE OnPlanPackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                         BOOTSTRAPPER_PACKAGE_STATE state,
                                                         BOOTSTRAPPER_REQUEST_STATE requested,
                                                         BOOTSTRAPPER_ACTION_STATE execute,
                                                         BOOTSTRAPPER_ACTION_STATE rollback) = 0;         // 25
    virtual void STDMETHODCALLTYPE OnPlanComplete(HRESULT hrStatus) = 0;                                  // 26
    virtual int STDMETHODCALLTYPE OnApplyBegin() = 0;                                                     // 27
    // Caching and execution each report their own progress from 0 to 100, so one combined bar
    // needs this count: with two phases, caching at 100 and execution at 50 give (100 + 50) / 2 =
    // 75.
    virtual void STDMETHODCALLTYPE OnApplyPhaseCount(DWORD dwPhaseCount) = 0;                             // 28
    // Comes before the elevated process is started, which makes it the point to prepare a window
    // for the Windows elevation prompt.
    virtual int STDMETHODCALLTYPE OnElevate() = 0;                                                        // 29
    virtual int STDMETHODCALLTYPE OnProgress(DWORD dwProgressPercentage, DWORD dwOverallPercentage) = 0;  // 30
    // The array rgwzData has cData entries and may be absent when cData is 0. The answer has to be
    // one that fits the buttons described by uiFlags.
    virtual int STDMETHODCALLTYPE OnError(BOOTSTRAPPER_ERROR_TYPE errorType, LPCWSTR wzPackageId, DWORD dwCode,
                                          LPCWSTR wzError, DWORD uiFlags, DWORD cData, LPCWSTR* rgwzData,
                                          int nRecommendation) = 0;           // 31
    virtual int STDMETHODCALLTYPE OnRegisterBegin() = 0;                      // 32
    virtual void STDMETHODCALLTYPE OnRegisterComplete(HRESULT hrStatus) = 0;  // 33
    // Caching can run in parallel with execution, so the cache callbacks may be interleaved with
    // the execute callbacks. State touched by both groups needs protection, and a cache callback
    // must not assume that execution has not begun.
    virtual int STDMETHODCALLTYPE OnCacheBegin() = 0;                         // 34
    virtual int STDMETHODCALLTYPE OnCachePackageBegin(LPCWSTR wzPackageId, DWORD cCachePayloads,
                                                      DWORD64 dw64PackageCacheSize) = 0;  // 35
    // The payload id is null when a whole container is acquired, and the package or container id
    // is null for a payload that belongs just to the layout. Test both before using them as keys.
    virtual int STDMETHODCALLTYPE OnCacheAcquireBegin(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                                      BOOTSTRAPPER_CACHE_OPERATION operation,
                                                      LPCWSTR wzSource) = 0;  // 36
    // Sizes are 64-bit because a payload can exceed a DWORD: 5 GiB is 5368709120 bytes, above the
    // limit of 4294967295. A percentage computed from the two values must handle a total of 0
    // before dividing.
    virtual int STDMETHODCALLTYPE OnCacheAcquireProgress(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                                         DWORD64 dw64Progress, DWORD64 dw64Total,
                                                         DWORD dwOverallPercentage) = 0;  // 37
    // Asked when the payload is not found at its local source. IDDOWNLOAD makes the engine use the
    // download source, and IDRETRY makes it look again, for instance after a new local source has
    // been set.
    virtual int STDMETHODCALLTYPE OnResolveSource(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                                  LPCWSTR wzLocalSource, LPCWSTR wzDownloadSource) = 0;  // 38
    virtual int STDMETHODCALLTYPE OnCacheAcquireComplete(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                                         HRESULT hrStatus, int nRecommendation) = 0;            // 39
    virtual int STDMETHODCALLTYPE OnCacheVerifyBegin(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId) = 0;  // 40
    // A verification failure arrives through hrStatus, separately from an acquisition failure, so
    // a payload can be acquired successfully and still fail here.
    virtual int STDMETHODCALLTYPE OnCacheVerifyComplete(LPCWSTR wzPackageOrContainerId, LPCWSTR wzPayloadId,
                                                        HRESULT hrStatus, int nRecommendation) = 0;  // 41
    virtual int STDMETHODCALLTYPE OnCachePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                         int nRecommendation) = 0;                             // 42
    virtual void STDMETHODCALLTYPE OnCacheComplete(HRESULT hrStatus) = 0;                                      // 43
    virtual int STDMETHODCALLTYPE OnExecuteBegin(DWORD cExecutingPackages) = 0;                                // 44
    // A false fExecute means that the package is being rolled back, so the same package id can
    // begin twice in one run, first forward and then in reverse.
    virtual int STDMETHODCALLTYPE OnExecutePackageBegin(LPCWSTR wzPackageId, BOOL fExecute) = 0;               // 45
    virtual int STDMETHODCALLTYPE OnExecutePatchTarget(LPCWSTR wzPackageId, LPCWSTR wzTargetProductCode) = 0;  // 46
    virtual int STDMETHODCALLTYPE OnExecuteProgress(LPCWSTR wzPackageId, DWORD dwProgressPercentage,
                                                    DWORD dwOverallPercentage) = 0;  // 47
    // mt uses the Windows Installer message kinds, which is why msi.h is included. The strings in
    // rgwzData are the message's separate fields, cData of them, while wzMessage is the formatted
    // text.
    virtual int STDMETHODCALLTYPE OnExecuteMsiMessage(LPCWSTR wzPackageId, INSTALLMESSAGE mt, UINT uiFlags,
                                                      LPCWSTR wzMessage, DWORD cData, LPCWSTR* rgwzData,
                                                      int nRecommendation) = 0;                                    // 48
    virtual int STDMETHODCALLTYPE OnExecuteFilesInUse(LPCWSTR wzPackageId, DWORD cFiles, LPCWSTR* rgwzFiles) = 0;  // 49
    // The restart value concerns this one package; OnApplyComplete later gives the result for the
    // whole run. A success code does not exclude a restart, so hrStatus and restart are read
    // independently.
    virtual int STDMETHODCALLTYPE OnExecutePackageComplete(LPCWSTR wzPackageId, HRESULT hrStatus,
                                                           BOOTSTRAPPER_APPLY_RESTART restart,
                                                           int nRecommendation) = 0;                          // 50
    virtual void STDMETHODCALLTYPE OnExecuteComplete(HRESULT hrStatus) = 0;                                   // 51
    virtual void STDMETHODCALLTYPE OnUnregisterBegin() = 0;                                                   // 52
    virtual void STDMETHODCALLTYPE OnUnregisterComplete(HRESULT hrStatus) = 0;                                // 53
    // The last callback of the apply phase. Its int can ask for a restart, unlike the void
    // completions of detection and planning, which take no answer.
    virtual int STDMETHODCALLTYPE OnApplyComplete(HRESULT hrStatus, BOOTSTRAPPER_APPLY_RESTART restart) = 0;  // 54
    virtual int STDMETHODCALLTYPE OnLaunchApprovedExeBegin() = 0;                                             // 55
    // The process id is meaningful just when hrStatus reports success.
    virtual void STDMETHODCALLTYPE OnLaunchApprovedExeComplete(HRESULT hrStatus, DWORD dwProcessId) = 0;      // 56
};

// Exports of a bootstrapper application DLL that the engine (or a host in front of it) looks up by name.
using PFN_BOOTSTRAPPER_APPLICATION_CREATE = HRESULT(WINAPI*)(IBootstrapperEngine* pEngine,
                                                             const BOOTSTRAPPER_COMMAND* pCommand,
                                                             IBootstrapperApplication** ppApplication);
using PFN_BOOTSTRAPPER_APPLICATION_DESTROY = void(WINAPI*)();
