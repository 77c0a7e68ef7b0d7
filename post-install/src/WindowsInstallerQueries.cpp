// What Windows Installer knows: a package's Property table, the products related to an upgrade code and their
// installed versions, and the system facts the existence rules compare against.
#include "InstallUtility.h"

#include "FileVersion.h"
#include "common/NoCase.h"
#include "TidewellNames.h"
#include "Utility.h"

#include "common/Raii.h"

#include <msi.h>
#include <msiquery.h>

#include <cwchar>
#include <vector>

int InstallUtility::GetInstallerVersionState(const std::wstring& installerPath, const std::wstring& productCode,
                                             const std::wstring& upgradeCode) {
    if (installerPath.empty()) return kInstalledAbsent;
    // A package speaks for itself; a component section names no version of its own.
    if (NoCase::Contains(installerPath, L".msi") && Utility::PathExists(installerPath)) {
        std::wstring packageProduct, packageUpgrade, packageVersion;
        if (!GetPackageCodes(installerPath, &packageProduct, &packageUpgrade, &packageVersion)) return kInstalledAbsent;
        return CompareWithInstalledProduct(packageProduct, packageUpgrade, packageVersion);
    }
    return CompareWithInstalledProduct(productCode, upgradeCode, {});
}

bool InstallUtility::GetPackageCodes(const std::wstring& packagePath, std::wstring* productCode,
                                     std::wstring* upgradeCode, std::wstring* version) {
    productCode->clear();
    upgradeCode->clear();
    version->clear();
    raii::MsiHandle database;
    if (::MsiOpenDatabaseW(packagePath.c_str(), MSIDBOPEN_READONLY, database.put()) != ERROR_SUCCESS) return false;
    // A property the package lacks stays empty.
    GetPackageProperty(database.get(), L"UpgradeCode", upgradeCode);
    GetPackageProperty(database.get(), L"ProductCode", productCode);
    GetPackageProperty(database.get(), L"ProductVersion", version);
    return !upgradeCode->empty() && !productCode->empty();
}

UINT InstallUtility::GetPackageProperty(unsigned long database, const std::wstring& name, std::wstring* value) {
    if (!database || name.empty()) return ERROR_INVALID_PARAMETER;
    // The names are the few fixed property names above, never outside text.
    wchar_t query[255] = {};
    const int length =
        std::swprintf(query, 255, L"SELECT `Value` FROM `Property` WHERE `Property` = '%ls'", name.c_str());
    if (length < 0 || length >= 255) return ERROR_INVALID_PARAMETER;

    raii::MsiHandle view;
    UINT result = ::MsiDatabaseOpenViewW(database, query, view.put());
    if (result != ERROR_SUCCESS) return result;
    result = ::MsiViewExecute(view.get(), 0);
    if (result != ERROR_SUCCESS) return result;
    raii::MsiHandle record;
    result = ::MsiViewFetch(view.get(), record.put());
    if (result != ERROR_SUCCESS) return result;

    // The length is asked for with a real buffer of none: some implementations answer a null buffer with 0.
    wchar_t none[1] = {};
    DWORD size = 0;
    result = ::MsiRecordGetStringW(record.get(), 1, none, &size);
    if (result != ERROR_MORE_DATA) return result;
    std::vector<wchar_t> buffer(size + 2, L'\0');
    size = static_cast<DWORD>(buffer.size());
    result = ::MsiRecordGetStringW(record.get(), 1, buffer.data(), &size);
    if (result == ERROR_SUCCESS) *value = buffer.data();
    return result;
}

int InstallUtility::CompareWithInstalledProduct(const std::wstring& productCode, const std::wstring& upgradeCode,
                                                const std::wstring& expectedVersion) {
    if (productCode.empty() || upgradeCode.empty()) return kInstalledAbsent;
    int state = kInstalledAbsent;
    for (DWORD index = 0;; ++index) {
        wchar_t related[39] = {};
        if (::MsiEnumRelatedProductsW(upgradeCode.c_str(), 0, index, related) != ERROR_SUCCESS) return state;
        // Only the product itself counts, not another product under the same upgrade code.
        if (!NoCase::Equals(related, productCode)) continue;
        wchar_t installed[32] = {};
        DWORD size = 32;
        if (::MsiGetProductInfoW(related, INSTALLPROPERTY_VERSIONSTRING, installed, &size) != ERROR_SUCCESS) continue;
        state = CompareVersionStrings(expectedVersion, installed);
        if (state == kInstalledSame || state == kInstalledNewer) return state;
    }
}

int InstallUtility::CompareVersionStrings(const std::wstring& a, const std::wstring& b) {
    if (a.empty()) return b.empty() ? 0 : 1;
    if (b.empty()) return -1;
    return FileVersion(a).Compare(FileVersion(b));
}

bool InstallUtility::Is64BitWindows() {
    static const bool is64Bit = [] {
        SYSTEM_INFO info = {};
        ::GetNativeSystemInfo(&info);
        return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
    }();
    return is64Bit;
}

std::wstring InstallUtility::GetNetFramework4Version() {
    std::wstring version;
    Utility::ReadRegistryString(HKEY_LOCAL_MACHINE, tidewell::kNetFramework4Key, tidewell::kNetFramework4VersionValue,
                                KEY_WOW64_32KEY, &version);
    return version;
}
