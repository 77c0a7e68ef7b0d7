// The DLL doubles are loaded and let go with the libraries whose load cycles the tests count: what a double's load
// left behind would count as theirs. Loaded with nothing called, each must leave no memory behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "AsciiText.h"
#include "LoadCycles.h"
#include "ScratchFiles.h"
#include "common/Raii.h"

namespace {

struct LibraryDouble {
    const wchar_t* folder;  // of the doubles' build folder
    const wchar_t* file;
};

const LibraryDouble kDoubles[] = {
    {L"mbahost", L"mbahost.dll"},           {L"mbahost", L"MbaHostNoCreate.dll"}, {L"verbisk", L"Verbisk.dll"},
    {L"verbisk", L"VerbiskNoExport.dll"},   {L"panelkit", L"Panelkit.dll"},       {L"faultkit", L"Faultkit.dll"},
    {L"faultkit", L"FaultkitNoExport.dll"},
};

}  // namespace

// Fifty loads lie between the halves of the figures: a loss of 4 KB per load crosses the margin.
TEST(LibraryDoubles, BareLoadsLeaveNoMemoryBehind) {
    const std::wstring tests = test_support::ProgramFolder();
    const std::wstring doubles = tests.substr(0, tests.find_last_of(L'\\'));
    for (const auto& d : kDoubles) {
        const std::wstring path = doubles + L"\\" + d.folder + L"\\" + d.file;
        SCOPED_TRACE(test_support::Narrow(path));
        const auto growth = test_support::MeasureBareLoads(path, 101);
        ASSERT_TRUE(growth) << "a load failed";
        EXPECT_LE(growth->memory, test_support::kPrivateMemoryNoise) << test_support::DescribeMemory(*growth);
    }
}
