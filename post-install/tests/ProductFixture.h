// The product each program test runs Tidewell.exe against: a product name of its own, so that its data folder
// under ProgramData and its registry keys belong to the test alone; both are removed at the end.
#pragma once

#include "support/TestFiles.h"
#include "support/TidewellProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tidewell_test {

inline std::wstring Quote(const std::wstring& text) { return L"\"" + text + L"\""; }

// The version of Tidewell.exe's own version resource and its major number.
inline const std::wstring OwnVersion = Widen(TIDEWELL_VERSION);
inline const std::wstring OwnMajor = OwnVersion.substr(0, OwnVersion.find(L'.'));

// The test prefix's folders.
inline const std::wstring ProgramData = L"C:\\ProgramData";
inline const std::wstring ProgramFiles = L"C:\\Program Files";
inline const std::wstring Absent = L"<absent>";

class ProductFixture : public ::testing::Test {
protected:
    ProductFixture() {
        MakeFolders(source);
        CopyFile((DataFolder() + L"\\AdditionalSettings.ini").c_str(), settings.c_str(), FALSE);
        CopyTree(DataFolder() + L"\\ProductData", dataRoot);
    }

    ~ProductFixture() override {
        RemoveTree(productRoot);
        DeleteKeyTree(L"SOFTWARE\\Orinthal\\" + product);
    }

    // The usual bundle command line for this product.
    std::wstring Arguments(const std::wstring& mode, const std::wstring& more = {}) const {
        return L"--mode " + mode + L" --product " + product + L" --version " + version + L" --fullversion " +
               OwnVersion + L" --log " + Quote(log) + L" --installinfo " + Quote(info) + L" " + more;
    }

    std::vector<std::wstring> Messages() const { return LogMessages(log); }

    ScratchFolder temp;
    const std::wstring product = UniqueName(L"TidewellTest");
    const std::wstring version = OwnMajor;
    const std::wstring productRoot = ProgramData + L"\\Orinthal\\" + product;
    const std::wstring dataRoot = productRoot + L"\\" + version;
    const std::wstring source = temp / L"Source";
    const std::wstring settings = source + L"\\AdditionalSettings.ini";
    const std::wstring log = temp / L"Logs\\Setup_Tidewell.log";
    const std::wstring info = temp / L"Information\\Product-2020";
    const std::wstring componentsKey = L"SOFTWARE\\Orinthal\\" + product + L"\\" + version + L"\\Components";
    const std::wstring appConfigurationKey =
        L"SOFTWARE\\Orinthal\\" + product + L"\\" + version + L"\\AppConfiguration";
};

}  // namespace tidewell_test
