// Applies a generated AdditionalSettings.ini of [Configuration Changes] entries to three product languages
// (processing, with the log on and off) and makes the same profile writes bare, so the times can be set side
// by side. The three phases alternate over several rounds, each round in another order, so that neither a
// warming cache nor a slowing disk favours one of them; the report gives each phase's median and spread and
// the ratio of processing to the bare writes of the same round.
// Every phase must have written what the file asks for (read back at the end of each phase: the first and last
// entry of every language); when one did not, the benchmark says so, prints no figures and exits with 1.
//   tidewell_bench.exe [--short]     (--short: 100 entries, one round, to prove that it still works)
// Everything it makes lies under a product name of its own in ProgramData and in the temporary folder, and
// is removed at the end.
#include "AdditionalSettingsFile.h"
#include "Environment.h"
#include "Logger.h"
#include "ScratchFiles.h"
#include "Spread.h"
#include "Utility.h"

#include "common/Raii.h"

#include <shlobj.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

using test_support::RemoveTree;

namespace {

constexpr int kFileCount = 20;
const wchar_t* const kLanguages[] = {L"deu", L"fra", L"enu"};

struct Write {
    std::wstring file;
    std::wstring section;
    std::wstring key;
    std::wstring value;
};

double Seconds(LARGE_INTEGER start, LARGE_INTEGER end) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now;
}

// Makes empty language folders so that both passes start from the same state.
void ResetLanguageFolders(const std::wstring& settingsRoot) {
    RemoveTree(settingsRoot);
    for (const wchar_t* lang : kLanguages)
        ::SHCreateDirectoryExW(nullptr, (settingsRoot + L"\\" + lang).c_str(), nullptr);
}

struct Options {
    int entries = 2000;
    int rounds = 7;
};

// Whether the profile files hold the first and the last write of every language.
bool Written(const std::vector<Write>& writes) {
    const size_t languages = sizeof(kLanguages) / sizeof(kLanguages[0]);
    for (size_t i = 0; i < writes.size(); ++i) {
        if (i >= languages && i < writes.size() - languages) continue;
        const Write& write = writes[i];
        wchar_t value[64] = {};
        ::GetPrivateProfileStringW(write.section.c_str(), write.key.c_str(), L"", value, 64, write.file.c_str());
        if (write.value != value) return false;
    }
    return true;
}

// The time of one processing; negative when it failed.
double TimeProcess(const std::wstring& settingsRoot, const std::wstring& sourceDir, const std::wstring& settingsFile,
                   const ProductInfo& productInfo, const std::wstring& logOption) {
    ResetLanguageFolders(settingsRoot);
    Environment environment;
    Logger logger;
    if (!logOption.empty()) logger.Init(logOption);
    environment.Initialize(sourceDir, settingsFile, productInfo.product, productInfo.version);
    AdditionalSettingsFile additionalSettings{environment, logger};
    const LARGE_INTEGER start = Now();
    const bool ok = additionalSettings.Process(L"install", sourceDir, settingsFile, productInfo);
    const LARGE_INTEGER end = Now();
    if (!ok) std::printf("  the processing failed\n");
    return ok ? Seconds(start, end) : -1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) != L"--short") {
            std::printf("usage: tidewell_bench.exe [--short]\n");
            return 2;
        }
        options = {100, 1};
    }
    wchar_t tempBuffer[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, tempBuffer);
    const std::wstring work = std::wstring(tempBuffer) + L"tidewell-bench-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring sourceDir = work + L"\\Source";
    const std::wstring settingsFile = sourceDir + L"\\AdditionalSettings.ini";
    ::SHCreateDirectoryExW(nullptr, sourceDir.c_str(), nullptr);

    const std::wstring product = L"TidewellBench" + std::to_wstring(::GetCurrentProcessId());
    const ProductInfo productInfo{product, L"2020", L"deu|fra|enu", work + L"\\Information"};
    const std::wstring productRoot = Utility::GetProgramDataPath() + L"\\Orinthal\\" + product;
    const std::wstring settingsRoot = productRoot + L"\\2020\\Settings";

    // The generated file and the list of writes it stands for.
    std::string text = "[Configuration Changes]\r\n";
    std::vector<Write> writes;
    for (int i = 0; i < options.entries; ++i) {
        const std::string file = "Config" + std::to_string(i % kFileCount) + ".ini";
        const std::string section = "Section" + std::to_string(i % 7);
        const std::string key = "Key" + std::to_string(i);
        const std::string value = "Value " + std::to_string(i);
        text += "Entry" + std::to_string(i) + "=" + file + "|" + section + "|" + key + "|" + value + "\r\n";
        for (const wchar_t* lang : kLanguages)
            writes.push_back({settingsRoot + L"\\" + lang + L"\\" + std::wstring(file.begin(), file.end()),
                              std::wstring(section.begin(), section.end()), std::wstring(key.begin(), key.end()),
                              std::wstring(value.begin(), value.end())});
    }
    {
        raii::UniqueFileHandle file{::CreateFileW(settingsFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr)};
        DWORD written = 0;
        ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

    const auto bareWrites = [&] {
        ResetLanguageFolders(settingsRoot);
        const LARGE_INTEGER start = Now();
        for (const auto& write : writes)
            ::WritePrivateProfileStringW(write.section.c_str(), write.key.c_str(), write.value.c_str(),
                                         write.file.c_str());
        return Seconds(start, Now());
    };
    enum Phase { kWithLog, kWithoutLog, kBare, kPhaseCount };
    const char* const names[kPhaseCount] = {"processing, log on", "processing, log off", "bare profile writes"};
    std::array<std::vector<double>, kPhaseCount> seconds;
    int failures = 0;
    for (int round = 0; round < options.rounds; ++round) {
        for (int step = 0; step < kPhaseCount; ++step) {
            const int phase = (round + step) % kPhaseCount;
            double time = -1;
            if (phase == kWithLog)
                time = TimeProcess(settingsRoot, sourceDir, settingsFile, productInfo, work + L"\\Logs\\Bench.log");
            else if (phase == kWithoutLog)
                time = TimeProcess(settingsRoot, sourceDir, settingsFile, productInfo, L"");
            else
                time = bareWrites();
            if (time < 0 || !Written(writes)) {
                std::printf("round %d: %s did not end as expected (%s)\n", round + 1, names[phase],
                            time < 0 ? "it failed" : "the settings files lack entries it was to write");
                ++failures;
            }
            seconds[phase].push_back(time);
        }
    }

    std::printf("entries: %d, languages: 3, profile writes per phase: %zu, rounds: %d\n", options.entries,
                writes.size(), options.rounds);
    if (failures == 0) {
        std::printf("%-22s %9s %9s %9s\n", "phase", "median s", "min s", "max s");
        for (int phase = 0; phase < kPhaseCount; ++phase) {
            const Spread spread = SpreadOf(seconds[phase]);
            std::printf("%-22s %9.3f %9.3f %9.3f\n", names[phase], spread.median, spread.min, spread.max);
        }
        std::printf("%-22s %9s %9s %9s\n", "ratio to bare writes", "median", "min", "max");
        for (int phase : {kWithLog, kWithoutLog}) {
            std::vector<double> ratios;
            for (int round = 0; round < options.rounds; ++round)
                ratios.push_back(seconds[phase][round] / seconds[kBare][round]);
            const Spread spread = SpreadOf(ratios);
            std::printf("%-22s %9.2f %9.2f %9.2f\n", names[phase], spread.median, spread.min, spread.max);
        }
    } else {
        std::printf("no figures: %d of %d phase runs did not end as expected\n", failures,
                    options.rounds * kPhaseCount);
    }

    RemoveTree(productRoot);
    RemoveTree(work);
    return failures == 0 ? 0 : 1;
}
