#pragma once
// What the bundle engine does with a package that it runs for real: a Windows Installer package through the
// system's msiexec (its state detected by Windows Installer), an exe package with its command line. The engine
// double uses these for the packages of a script that name a file (ScriptedPackage::msi, ::exe).
#include "bundle/BootstrapperApplication.h"
#include <string>

// "<system folder>\msiexec.exe": the full path, never a search along PATH.
std::wstring MsiexecPath();

// The msiexec command line of an action on the package: install (/i), repair (/i with REINSTALL=ALL) or
// uninstall (/x), quiet, without a restart, with a verbose log; properties follow as given.
std::wstring MsiCommandLine(const std::wstring& package, BOOTSTRAPPER_ACTION_STATE action, const std::wstring& log,
                            const std::wstring& properties);

// Starts the command line (hidden, no window), waits for its end at most timeoutMs and gives its exit code.
// A program that outlives the wait is ended. A failure to start or wait is the HRESULT.
HRESULT RunProcess(const std::wstring& commandLine, DWORD timeoutMs, DWORD* exitCode);

// What the engine makes of a package's exit code: 0 success, 3010 success with a restart required, 1641 success
// with a restart initiated, 1602 the user's cancel, anything else a failure carrying that code.
HRESULT ResultOfExitCode(DWORD exitCode, BOOTSTRAPPER_APPLY_RESTART* restart);

// The machine's state of the product in the package (its ProductCode through Windows Installer): present or absent.
// The failure when the package cannot be read.
HRESULT DetectMsiPackage(const std::wstring& package, BOOTSTRAPPER_PACKAGE_STATE* state, std::wstring* productCode);
