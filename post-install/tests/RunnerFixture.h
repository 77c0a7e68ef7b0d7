// What the component-runner tests share: the component-installer double, the test packages, the double's
// record of its starts, and a runner that logs into a file of the test's own.
#pragma once

#include "CustomInstallUtility.h"
#include "Environment.h"
#include "Logger.h"

#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell_test {

inline std::wstring InstallerDouble() {
    return BuildFolder() + L"\\test-doubles\\component-installer\\ComponentInstaller.exe";
}

inline std::wstring Package(const std::wstring& name) { return DataFolder() + L"\\" + name + L".msi"; }

// One start of the component-installer double as it recorded it.
struct InstallerCall {
    std::wstring program;
    std::wstring folder;
    std::wstring arguments;
};

inline std::vector<InstallerCall> InstallerCalls(const std::wstring& recordFile) {
    std::vector<InstallerCall> calls;
    const std::wstring text = ReadUtf8(recordFile);
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find(L"\r\n", start);
        const std::wstring line = text.substr(start, end - start);
        if (line.starts_with(L"program: ")) calls.push_back({line.substr(9), {}, {}});
        if (line.starts_with(L"folder: ") && !calls.empty()) calls.back().folder = line.substr(8);
        if (line.starts_with(L"call: ") && !calls.empty()) calls.back().arguments = line.substr(6);
        start = end == std::wstring::npos ? text.size() : end + 2;
    }
    return calls;
}

// A source folder with a settings file, a runner over them with the program's environment and log, and the
// double's record file, named through COMPONENT_INSTALLER_CALLS for every double started from here.
class RunnerFixture : public ::testing::Test {
protected:
    RunnerFixture() {
        MakeFolders(source);
        MakeFolders(logs);
        WriteBytes(settings, "");
        ::SetEnvironmentVariableW(L"COMPONENT_INSTALLER_CALLS", calls.c_str());
        environment.Initialize(source, settings, L"NARV", L"2020");
        logger.Init(logs + L"\\Tidewell.log");
    }
    ~RunnerFixture() override { ::SetEnvironmentVariableW(L"COMPONENT_INSTALLER_CALLS", nullptr); }

    // A runner set up the way the settings step sets it up.
    std::unique_ptr<CustomInstallUtility> Runner() {
        auto runner = std::make_unique<CustomInstallUtility>(environment, logger);
        runner->SetSourceDir(source);
        runner->SetSettingsFilePath(settings);
        runner->SetLogDirectoryPath(logs);
        return runner;
    }

    void WriteSettings(const std::string& text) { WriteBytes(settings, text); }
    std::vector<std::wstring> Messages() const { return LogMessages(logs + L"\\Tidewell.log"); }
    std::vector<InstallerCall> Calls() const { return InstallerCalls(calls); }

    ScratchFolder temp;
    const std::wstring source = temp / L"Source";
    const std::wstring settings = source + L"\\AdditionalSettings.ini";
    const std::wstring logs = temp / L"Logs";
    const std::wstring calls = temp / L"calls.txt";
    Environment environment;
    Logger logger;
};

}  // namespace tidewell_test
