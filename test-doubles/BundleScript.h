#pragma once
// The scripted bundle that BundleEngineDouble plays: its packages and related bundles with their detected states,
// what caching and executing each one does, and how elevation turns out. Plain data; tests fill it in code,
// the sample run reads it from a script file (SampleBundle.h).
#include "PeerThrow.h"
#include "bundle/BootstrapperApplication.h"
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct ScriptedPackage {
    std::wstring id;
    BOOTSTRAPPER_PACKAGE_STATE state = BOOTSTRAPPER_PACKAGE_STATE_ABSENT;
    HRESULT detectResult = S_OK;  // status of OnDetectPackageComplete
    bool vital = true;            // a failure of a non-vital package does not fail the apply
    DWORD64 size = 1024;

    // Caching.
    bool sourceMissing = false;    // OnResolveSource before acquiring; IDDOWNLOAD downloads, IDRETRY asks again
    HRESULT acquireResult = S_OK;  // status of OnCacheAcquireComplete
    HRESULT verifyResult = S_OK;   // status of OnCacheVerifyComplete
    int cacheFailures = 0;         // attempts that fail before one succeeds; 0: every attempt fails

    // Executing.
    HRESULT executeResult = S_OK;  // status of OnExecutePackageComplete
    int executeFailures = 0;       // attempts that fail before one succeeds; 0: every attempt fails
    BOOTSTRAPPER_ERROR_TYPE errorType = BOOTSTRAPPER_ERROR_TYPE_WINDOWS_INSTALLER;
    DWORD errorCode = 0;     // code of OnError for a failed execute; 0: the low word of executeResult
    std::wstring errorText;  // text of OnError; empty: no OnError before OnExecutePackageComplete
    BOOTSTRAPPER_APPLY_RESTART restart = BOOTSTRAPPER_APPLY_RESTART_NONE;
    std::vector<std::wstring> filesInUse;  // OnExecuteFilesInUse before the package runs

    // Run for real (PackageProcess.h) when a file is named; a scripted execute failure still stands instead.
    // A relative file lies in the script's payload folder.
    std::wstring msi;            // a Windows Installer package: msiexec runs it, Windows Installer detects it
    std::wstring msiProperties;  // formatted from bundle variables, appended to every msiexec command line
    std::wstring exe;            // an exe package, run with the command of its action, formatted likewise
    std::wstring installCommand, repairCommand, uninstallCommand;

    bool RunsForReal() const { return !msi.empty() || !exe.empty(); }
};

struct ScriptedRelatedBundle {
    std::wstring id;
    BOOTSTRAPPER_RELATION_TYPE relation = BOOTSTRAPPER_RELATION_UPGRADE;
    std::wstring tag;
    bool perMachine = true;
    DWORD64 version = 0;  // four 16-bit fields, major first
    BOOTSTRAPPER_RELATED_OPERATION operation = BOOTSTRAPPER_RELATED_OPERATION_MAJOR_UPGRADE;
    HRESULT executeResult = S_OK;
};

// An engine method that throws into the application (PeerThrow.h) every time it is called: from any thread, or
// only from threads other than the engine's own (the application's elevation watcher).
struct ScriptedThrow {
    std::wstring method;  // "Plan", "Log", "GetVariableNumeric", ...
    PeerThrow kind = PeerThrow::Allocation;
    bool offEngineThreadOnly = false;
};

// What an Elevate request leads to.
enum class ElevationOutcome {
    Elevated,  // OnElevate, then WixBundleElevated becomes 1
    Declined,  // OnElevate, then OnError(ELEVATE, 1602): the user said no to the prompt
    Error,     // OnElevate, then OnError(ELEVATE, elevationError)
    Refused,   // the Elevate call itself fails with elevationError; nothing is queued
    Pending,   // OnElevate, then nothing: WixBundleElevated stays as it is
};

struct BundleScript {
    bool installed = false;                 // fInstalled of OnDetectBegin
    bool perMachine = true;                 // apply elevates first (OnElevate) while WixBundleElevated is not 1
    std::vector<ScriptedPackage> packages;  // in chain order
    std::vector<ScriptedRelatedBundle> relatedBundles;

    ElevationOutcome elevation = ElevationOutcome::Elevated;
    HRESULT elevationError = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    int applyLaunchFailures = 0;      // apply attempts whose elevated process cannot start (0x800700E8)
    std::wstring payloadFolder;       // where the files of packages run for real lie, when not given in full
    DWORD packageTimeoutMs = 120000;  // a package run for real that takes longer is ended and fails

    // A failing result makes the request fail at once and queues nothing (S_OK: accepted).
    HRESULT detectRequestResult = S_OK;
    HRESULT planRequestResult = S_OK;
    HRESULT applyRequestResult = S_OK;
    HRESULT quitRequestResult = S_OK;

    std::vector<ScriptedThrow> throws;
    // Callbacks the engine calls twice in a row with the same arguments each time it comes to them ("OnStartup",
    // "OnDetectComplete", ...), as an engine that breaks the rules might.
    std::vector<std::wstring> repeatedCallbacks;
    // Variables the engine refuses to set: SetVariableString and SetVariableNumeric fail with the HRESULT.
    std::vector<std::pair<std::wstring, HRESULT>> variableWriteFailures;
};

// The bundle engine's enum values with their names: the words of the sample script and the texts of the engine
// double's log and records. NamesOf is defined for the enums declared below.
template <typename T>
struct EnumName {
    T value;
    const wchar_t* name;
};

template <typename T>
std::span<const EnumName<T>> NamesOf();
template <>
std::span<const EnumName<BOOTSTRAPPER_PACKAGE_STATE>> NamesOf();
template <>
std::span<const EnumName<BOOTSTRAPPER_REQUEST_STATE>> NamesOf();
template <>
std::span<const EnumName<BOOTSTRAPPER_ACTION_STATE>> NamesOf();
template <>
std::span<const EnumName<BOOTSTRAPPER_ACTION>> NamesOf();
template <>
std::span<const EnumName<BOOTSTRAPPER_APPLY_RESTART>> NamesOf();
template <>
std::span<const EnumName<BOOTSTRAPPER_RELATION_TYPE>> NamesOf();
template <>
std::span<const EnumName<BOOTSTRAPPER_RELATED_OPERATION>> NamesOf();
template <>
std::span<const EnumName<BOOTSTRAPPER_ERROR_TYPE>> NamesOf();

template <typename T>
const wchar_t* NameOf(T value) {
    for (const auto& n : NamesOf<T>())
        if (n.value == value) return n.name;
    return L"?";
}

// "1.2.3.4" from the packed version (four 16-bit fields, major first), and back: "v1.2" and fewer fields are
// read too; false when the text is no version.
std::wstring VersionText(DWORD64 version);
bool ParseVersion(const std::wstring& text, DWORD64* version);

// The name of an answer code ("IDCANCEL"); "(other)" for a code the engine does not know.
const wchar_t* AnswerName(int answer);
