/*
 * Defines one reference-counted object that carries a setup run from configuration to shutdown.
 * Its parameters line up with the callbacks of IBootstrapperApplication: detection results go in,
 * requested states come out while the engine plans, and progress, restarts and errors go in while
 * it applies. Initialize is the one method that receives the engine, the command record, the user
 * interface and the logger, so whatever depends on them needs that call first. The later methods
 * deal with setup languages and optional selections, exchanging ordered lists and lookup sets of
 * language codes.
 */
#pragma once
// The interface through which the setup application drives the setup manager. Only the IUnknown slots are COM
// calls; everything after them is an ordinary member call that never leaves the library, so the caller and the
// implementation are always built by the same compiler.
//
// Slot numbers below are the logical slots. Slot 46 is the virtual destructor: g++ (Itanium ABI, which mingw
// uses) emits two vtable entries for it (complete-object and deleting destructor), so in the built vtable every
// method from Initialize on sits one entry later than its logical slot (Initialize is entry 48, ...,
// GetVerifySetupMessage entry 77). MSVC emits one entry. Nothing outside the library indexes this vtable, so
// only the order matters; the interface tests pin the entries as g++ lays them out.
#include <windows.h>
#include <objbase.h>
#include <set>
#include <string>
#include <vector>

#include "IAppInfo.h"
#include "IStandardLogging.h"
#include "IStandardUI.h"
#include "SetupAction.h"
#include "bundle/BootstrapperApplication.h"

// {E2A4B7C9-1D3F-4E58-9B6A-7C0D2F8E4A31}
inline constexpr IID IID_IStandardSetupManager = {
    0xE2A4B7C9, 0x1D3F, 0x4E58, {0x9B, 0x6A, 0x7C, 0x0D, 0x2F, 0x8E, 0x4A, 0x31}};

using LanguageList = std::vector<std::wstring>;  // ordered lower-case language codes
using LanguageSet = std::set<std::wstring>;      // lower-case language codes
using ComponentIdSet = std::set<std::wstring>;

// On 32-bit Windows the methods below use the compiler's default member-call convention, not
// stdcall, and several pass std::wstring, std::set or std::vector, whose layout belongs to the
// standard library in use. A client built with another toolchain could neither call them reliably
// nor read their arguments. Add a new method after the last one, because an insertion shifts every
// later entry.
struct IStandardSetupManager : public IUnknown {
    // Two results come back here and in StartSetup: the HRESULT tells whether the step failed, the
    // flag whether the caller has to go on. Test the HRESULT first, then the flag.
    virtual HRESULT HandleConfiguration(bool* exit, bool bundleInstalled) = 0;  // 3
    virtual HRESULT StartSetup(bool* complete, bool bundleInstalled) = 0;       // 4
    // Two flags are needed because ending, restarting Windows and reloading the bootstrapper are
    // different outcomes, which the engine's OnShutdown callback has to fold into a single int.
    virtual HRESULT Shutdown(bool* restart, bool* reloadBootstrapper) = 0;      // 5
    virtual HRESULT AddRelatedBundle(LPCWSTR bundleId, BOOTSTRAPPER_RELATED_OPERATION operation,
                                     BOOTSTRAPPER_RELATION_TYPE relationType, DWORD64 version) = 0;  // 6
    virtual HRESULT HandleRelatedMsiPackage(LPCWSTR packageId, LPCWSTR productCode, BOOL perMachine, DWORD64 version,
                                            BOOTSTRAPPER_RELATED_OPERATION operation) = 0;                        // 7
    // Counterpart of AddRelatedBundle in the planning phase: the state type is the one
    // OnPlanRelatedBundle hands back to the engine, as GetComponentRequestedState does for
    // OnPlanPackageBegin.
    virtual HRESULT GetRelatedBundleRequestedState(LPCWSTR bundleId, BOOTSTRAPPER_REQUEST_STATE* state) = 0;      // 8
    virtual HRESULT GetComponentRequestedState(LPCWSTR packageId, BOOTSTRAPPER_REQUEST_STATE* state) = 0;         // 9
    // The array carries no terminator, so fileCount is its only bound. The retry flag is an answer
    // of its own and does not replace the HRESULT.
    virtual HRESULT HandleFilesInUse(LPCWSTR packageId, DWORD fileCount, LPCWSTR* files, bool* retry) = 0;        // 10
    virtual HRESULT SetProgress(int percent) = 0;                                                                 // 11
    // The flag separates "fetch it from downloadSource" from other outcomes, so the caller can
    // turn it into the int that OnResolveSource must return.
    virtual HRESULT ResolveSource(LPCWSTR id, LPCWSTR localSource, LPCWSTR downloadSource, bool* download) = 0;   // 12
    virtual HRESULT UpdateBurnVariables() = 0;                                                                    // 13
    virtual HRESULT SetComponentInstalled(LPCWSTR packageId, BOOTSTRAPPER_PACKAGE_STATE state) = 0;               // 14
    // NONE, REQUIRED and INITIATED all arrive through this one parameter, so a call does not by
    // itself mean that a restart is due. Packages and related bundles have separate methods;
    // IsRelatedBundle tells which kind an id is.
    virtual HRESULT HandleComponentReboot(LPCWSTR packageId, BOOTSTRAPPER_APPLY_RESTART restart) = 0;             // 15
    virtual HRESULT HandleRelatedBundleReboot(LPCWSTR bundleId, BOOTSTRAPPER_APPLY_RESTART restart) = 0;          // 16
    virtual HRESULT SetComponentAcquire(LPCWSTR id, BOOTSTRAPPER_CACHE_OPERATION operation, LPCWSTR source) = 0;  // 17
    virtual HRESULT HandleSetupLanguages() = 0;                                                                   // 18
    virtual HRESULT HandleInstallerUILanguage() = 0;                                                              // 19
    virtual HRESULT HandleVerifySetupMessage() = 0;                                                               // 20
    // Returned through a pointer so that a failed lookup stays distinct from "no"; the plain bool
    // queries further down have no way to report a failure.
    virtual HRESULT IsRelatedBundle(LPCWSTR id, bool* result) = 0;                                                // 21
    virtual HRESULT CreateAcquireError(LPCWSTR id, HRESULT hr) = 0;                                               // 22
    virtual HRESULT CreateVerifyError(LPCWSTR id, HRESULT hr) = 0;                                                // 23
    virtual HRESULT CreateExecuteError(LPCWSTR id, HRESULT hr) = 0;                                               // 24
    virtual HRESULT CreateUnexpectedError(HRESULT hr) = 0;                                                        // 25
    // The state numbers are those of StandardUIState, for example 4 for applying. OnStateChange
    // takes a VARIANT_BOOL, where true is -1, while a C++ true converts to 1, so the flag has to
    // be mapped and not just passed on.
    virtual HRESULT SetUIState(int state, bool clearCurrentComponent) = 0;                                        // 26
    virtual HRESULT SetCurrentComponent(LPCWSTR packageId) = 0;                                                   // 27
    virtual HRESULT HandleError(HRESULT hr, LPCWSTR text) = 0;                                                    // 28
    // This is the engine's action enum, which is separate from SetupAction; the two need an
    // explicit mapping, never a cast.
    virtual BOOTSTRAPPER_ACTION GetBurnAction() = 0;                                                              // 29
    virtual bool IsImmediateRebootPending() = 0;                                                                  // 30
    // Cancellation has no setter in this interface, unlike the execute, failed, rollback and
    // apply-completed flags, which the caller both sets and reads.
    virtual bool IsCancelled() = 0;                                                                               // 31
    virtual void SetExecuteStarted(bool value) = 0;                                                               // 32
    virtual bool IsExecuteStarted() = 0;                                                                          // 33
    virtual void SetFailed(bool value) = 0;                                                                       // 34
    virtual bool IsFailed() = 0;                                                                                  // 35
    virtual bool IsErrorShown() = 0;                                                                              // 36
    virtual void SetRollback(bool value) = 0;                                                                     // 37
    virtual bool IsRollback() = 0;                                                                                // 38
    virtual bool IsPrereq() = 0;                                                                                  // 39
    virtual bool ShouldIgnoreLocalNotFound(LPCWSTR id, HRESULT hr) = 0;                                           // 40
    virtual bool WasBundleInstalled() = 0;                                                                        // 41
    virtual void SetApplyCompleted(bool value) = 0;                                                               // 42
    virtual bool IsApplyCompleted() = 0;                                                                          // 43
    // Pure virtual like the rest, so an implementation has to define it even though it is just a
    // placeholder; otherwise the class stays abstract.
    virtual void Reserved44() = 0;               // 44: keeps 45.. in place
    virtual HWND GetWindowHandle() = 0;          // 45
    // IUnknown declares no virtual destructor. This one makes a delete through an
    // IStandardSetupManager pointer run the implementation's destructor, which a delete through an
    // IUnknown pointer would not do.
    virtual ~IStandardSetupManager() = default;  // 46 (two entries under g++)
    virtual HRESULT Initialize(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command, IStandardUI* ui,
                               IAppInfo* appInfo, IStandardLogging* logging, bool prerequisiteMode) = 0;  // 47
    // Ends the use of the object, not its lifetime: references are still governed by AddRef and
    // Release, and callers holding one must still release it.
    virtual void Uninitialize() = 0;                                                                      // 48
    virtual bool ShouldLaunchExeOnInstall() = 0;                                                          // 49
    virtual HRESULT GetLaunchExeOnInstallInfo(std::wstring* exePath, std::wstring* runOnceName) = 0;      // 50
    virtual HRESULT LaunchExeOnInstall(bool runOnce) = 0;                                                 // 51
    virtual HRESULT InitializeComponents() = 0;                                                           // 52
    // The ids are compared as exact, case-sensitive strings by the set, so stored ids must be
    // spelled as the component ids are.
    virtual HRESULT UpdateRequestedComponents(const ComponentIdSet& storedComponentIds) = 0;              // 53
    virtual bool AreSetupLanguagesSupported() = 0;                                                        // 54
    virtual HRESULT GetSupportedSetupLanguages(std::wstring* languages) = 0;                              // 55
    // Takes a list because order matters here: a LanguageSet holding "fr" and "de" iterates as
    // "de", "fr" and would lose which language came first.
    virtual HRESULT SaveSetupLanguages(const LanguageList& languages) = 0;                                // 56
    virtual HRESULT GetSavedSetupLanguages(LanguageList* languages) = 0;                                  // 57
    virtual HRESULT IsProductInstalled(bool* installed) = 0;                                              // 58
    virtual HRESULT OnUpdatedSetupLanguages(const LanguageSet& setupLanguages) = 0;                       // 59
    virtual HRESULT IsExclusiveSetupLanguageMatch(LPCWSTR componentId, const LanguageSet& setupLanguages,
                                                  bool* match) = 0;           // 60
    virtual HRESULT GetDefinedSetupLanguages(LanguageList* languages) = 0;    // 61
    // Has two answers: the return value says whether languages can be chosen at all, allowSeveral
    // whether more than one may be. They match the two arguments of EnableSetupLanguageSelection.
    virtual bool IsSetupLanguageSelectionEnabled(bool* allowSeveral) = 0;     // 62
    // The list is passed by pointer so that it can be changed in place, unlike the const lists of
    // the Verify methods.
    virtual HRESULT EnsureEnglishSetupLanguage(LanguageList* languages) = 0;  // 63
    // The set serves as a lookup table for the listed codes. Its lookup is case-sensitive, so "EN"
    // is not found where "en" is stored; codes need to be lower case before they get here.
    virtual HRESULT VerifySelectedSetupLanguages(const LanguageList& languages,
                                                 const LanguageSet& supported) = 0;                              // 64
    virtual HRESULT VerifySavedSetupLanguages(const LanguageList& languages, const LanguageSet& supported) = 0;  // 65
    virtual HRESULT VerifyInstallerUILanguage(const std::wstring& language, const LanguageSet& supported) = 0;   // 66
    virtual HRESULT SaveInstallerUILanguage(const std::wstring& language) = 0;                                   // 67
    virtual HRESULT GetSavedInstallerUILanguage(std::wstring* language) = 0;                                     // 68
    virtual bool ShouldDisplayPrimaryLanguageInfo() = 0;                                                         // 69
    // Offered and selected by default are separate questions, followed by a call that stores the
    // user's choice; the 2019 trio works the same way.
    virtual bool IsNARV2018SelectionOffered() = 0;                                                               // 70
    virtual bool IsNARV2018SelectedByDefault() = 0;                                                              // 71
    virtual void StoreNARV2018Selection(bool selected) = 0;                                                      // 72
    virtual bool IsNARV2019SelectionOffered() = 0;                                                               // 73
    virtual bool IsNARV2019SelectedByDefault() = 0;                                                              // 74
    virtual void StoreNARV2019Selection(bool selected) = 0;                                                      // 75
    virtual HRESULT GetVerifySetupMessage(std::wstring* message) = 0;                                            // 76
};
