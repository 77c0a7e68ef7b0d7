#pragma once
// A bundle run described by a script file (samples/bundle/README.md documents the format): the bundle the engine
// double plays, its variables and conditions, the engine's command record, the user interface's answers and what
// the run must come to. Used by the sample run and by the integration tests.
#include "BundleEngineDouble.h"
#include "ManagedUIDouble.h"
#include "ProductDouble.h"
#include "ScriptFile.h"
#include <optional>
#include <string>
#include <vector>

// The engine's command record with the strings it points to.
struct BundleCommandRecord {
    BOOTSTRAPPER_ACTION action = BOOTSTRAPPER_ACTION_INSTALL;
    BOOTSTRAPPER_DISPLAY display = BOOTSTRAPPER_DISPLAY_FULL;
    BOOTSTRAPPER_RESTART restart = BOOTSTRAPPER_RESTART_PROMPT;
    std::wstring commandLine;
    int nCmdShow = SW_SHOWNORMAL;
    BOOTSTRAPPER_RESUME_TYPE resumeType = BOOTSTRAPPER_RESUME_TYPE_NONE;
    BOOTSTRAPPER_RELATION_TYPE relationType = BOOTSTRAPPER_RELATION_NONE;
    bool passthrough = false;
    std::wstring layoutDirectory;

    // Points into this record: keep the record alive (and unchanged) while the command is in use.
    BOOTSTRAPPER_COMMAND Get();
};

// What the run must come to. Unset parts are not checked.
struct RunExpectation {
    std::optional<DWORD> exitCode = 0;
    std::optional<std::wstring> shutdown;               // "none", "restart" or "reload"
    std::optional<std::vector<std::wstring>> executed;  // in execution order
    std::optional<std::vector<std::wstring>> failed;
    std::optional<std::vector<std::wstring>> rolledBack;
    std::optional<std::vector<int>> uiStates;  // every OnStateChange state, in order
    // "<id>:<requested state>" of every related bundle and package of the last plan, in the engine's order.
    std::optional<std::vector<std::wstring>> planned;
    std::vector<std::pair<std::wstring, std::wstring>> variables;  // bundle variables (string form) after the run
    // The stored requested components of the run's bundle (WixBundleName): the "|" list, or unset for none.
    std::optional<std::optional<std::wstring>> storedRequests;
    // Whether the bundle's key of stored requested components (HKLM Software\Orinthal\Installer\<name>) exists.
    std::optional<bool> storedKey;
    std::optional<bool> pendingDelete;  // the bundle file is (or is not) marked for deletion at the next restart
    std::vector<std::pair<std::wstring, size_t>> uiCalls;  // how often the user interface saw a call: "Name" or
                                                           // "Name(args)"
    std::vector<std::wstring> logContains;                 // each must be part of some log line
    std::vector<std::wstring> logLacks;                    // none may be part of any log line
    std::vector<std::wstring> logOnce;                     // each must be part of exactly one log line
    // The programs the run started, as ProductDouble::Programs gives them.
    std::optional<std::vector<std::wstring>> programs;
    // The command under HKCU RunOnce that starts the product after a restart, or unset for none.
    std::optional<std::optional<std::wstring>> runOnce;
    // Whether the running product was asked to close and went (the sample run, with [product] running).
    std::optional<bool> productClosed;
};

struct SampleBundle {
    BundleScript script;
    BundleCommandRecord command;
    UIScript ui;
    std::vector<std::pair<std::wstring, std::wstring>> strings;
    std::vector<std::pair<std::wstring, LONGLONG>> numbers;
    std::vector<std::pair<std::wstring, DWORD64>> versions;
    std::vector<std::pair<std::wstring, bool>> conditions;
    // The engine's refusals of reads ([engine] getVariable, condition); those of requests and writes are the
    // script's.
    std::vector<std::pair<std::wstring, HRESULT>> variableReadFailures;
    std::vector<std::pair<std::wstring, HRESULT>> conditionFailures;
    RunExpectation expect;
    ProductScript product;
    DWORD timeoutMs = BundleEngineDouble::kDefaultRunTimeoutMs;
    // The managed host finds no managed runtime: Primwick's run comes first, then the reload (CorvaneHost.h).
    bool managedRuntimeMissing = false;
    // Not from the script: the name under which the run saves Primwick's setup dialog as a PNG (none when empty).
    std::wstring prerequisiteScreenshot;

    // Reads the script; false with a message on an unknown section, key or value.
    static bool Load(const ScriptFile& file, SampleBundle* bundle, std::wstring* error);
    static bool LoadFile(const std::wstring& path, SampleBundle* bundle, std::wstring* error);

    // Hands the script, variables and conditions to the engine (before Start).
    void ApplyTo(BundleEngineDouble& engine) const;
};

// The differences between the expectation and the run; empty when the run came out as expected. A run whose user
// interface was not the double (Primwick's own dialogs) passes no ui: what the double records (uiStates, uiCalls)
// cannot then be expected. Whatever is expected, a run must end, no peer's failed out-parameter may have been
// used, and a run that ends with a failing exit code must have a line of the application that names it.
std::vector<std::wstring> CheckRun(const RunExpectation& expect, const BundleEngineDouble& engine,
                                   const ManagedUIDouble* ui);
inline std::vector<std::wstring> CheckRun(const RunExpectation& expect, const BundleEngineDouble& engine,
                                          const ManagedUIDouble& ui) {
    return CheckRun(expect, engine, &ui);
}
// Whether a line of the application ("SetupApp: ...") names the exit code as 0x%08lX.
bool LogNamesExitCode(const BundleEngineDouble& engine, DWORD exitCode);
// The differences in what the run did to the product: the programs it started and the RunOnce entry.
std::vector<std::wstring> CheckProduct(const RunExpectation& expect, const std::vector<std::wstring>& programs,
                                       const std::optional<std::wstring>& runOnce);
// Whether the file is marked for deletion at the next restart (Session Manager's PendingFileRenameOperations);
// Unmark removes the mark again, so that a test leaves nothing for the next start of the prefix.
bool IsMarkedForDeletion(const std::wstring& path);
void UnmarkForDeletion(const std::wstring& path);

// A few lines: exit code, shut-down outcome, the plan, what was cached, executed, failed, rolled back, and the UI
// states when the user interface was the double.
std::wstring RunSummary(const BundleEngineDouble& engine, const ManagedUIDouble* ui);
inline std::wstring RunSummary(const BundleEngineDouble& engine, const ManagedUIDouble& ui) {
    return RunSummary(engine, &ui);
}
