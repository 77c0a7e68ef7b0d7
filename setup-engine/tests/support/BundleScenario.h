#pragma once
// Whole runs of a bundle against the real Corvane.dll for the tests: a scenario is a bundle script (the format of
// samples/bundle/README.md) added to the chain of a data folder (its Bundle.ini, next to the Settings.ini and
// BootstrapperApplicationData.xml that Corvane reads), played on a copy of Corvane of its own in a bundle folder of
// its own, and it must come to what its [expect] section says.
#include <string>

#include "CorvaneHost.h"

namespace setup_test {

// A stored value of requested components that cannot be read as the list.
enum class DamagedStore { None, WrongType, OddByteCount, Unterminated };

struct Scenario {
    const char* name;
    const wchar_t* script;                  // added to the chain (Bundle.ini of the data folder); {bundle} names
                                            // the scenario's bundle folder
    const char* additionalSettings = "";    // AdditionalSettings.ini next to the bundle (none when empty)
    const wchar_t* storedBefore = nullptr;  // requested components stored by an earlier install
    bool otherSetupRunning = false;         // another setup holds the single-instance mutex during the run
    bool prerequisite = false;              // the prerequisite road: the framework's application over a
                                            // NARVSetupManagerBase with the prerequisite flag, in this process
    DamagedStore damagedStore = DamagedStore::None;  // stored before the run instead of storedBefore
};

// Plays the scenario on the chain and configuration of the data folder; its failures are the test's.
void PlayScenario(const Scenario& scenario, const std::wstring& dataFolder);

// Lays out a copy of Corvane of the run's own in "<program>-runs\<name>" next to this program, with the
// configuration of configFolder (PrepareCorvaneFolder).
bool PrepareRunFolder(const std::wstring& name, const std::wstring& configFolder, std::wstring* corvanePath,
                      std::wstring* error);

// What a run did, for a failure message: its problems, callbacks, log and the user interface's calls.
std::wstring Report(const SampleRun& run);

// Requests stored under a bundle name by an earlier install, and their removal.
void StoreRequests(const std::wstring& bundleName, const std::wstring& ids);
void StoreDamagedRequests(const std::wstring& bundleName, DamagedStore damage);
void ForgetRequests(const std::wstring& bundleName);

}  // namespace setup_test
