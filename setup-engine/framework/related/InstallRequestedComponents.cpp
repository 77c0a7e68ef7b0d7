/*
 * Stores, reads back and deletes the list of requested component Ids under a registry key named
 * after the bundle. All three operations get the key from BundleKeyPath, so an empty bundle name
 * stops them before the registry is touched. Writing joins the Ids with a separator and reading
 * splits them into a set, which drops order and duplicates. Deleting removes the value first and
 * then the bundle's key, if that is left empty.
 */
#include "related/InstallRequestedComponents.h"

#include <vector>

#include "BundleVariables.h"
#include "common/Raii.h"
#include "components/StandardComponentManager.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"
#include "process/BundleStrings.h"

using namespace framework_errors;

namespace {

constexpr wchar_t kInstallerKey[] = L"Software\\Orinthal\\Installer";
constexpr wchar_t kValueName[] = L"InstallRequestedComponents";
constexpr wchar_t kSeparator = L'|';

// Both codes count as absence, which the reader turns into its own error and the deletion into
// S_FALSE.
bool IsNotFound(LSTATUS status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_NOT_FOUND; }

// The bundle's subkey path, after reading its name.
HRESULT BundleKeyPath(IBootstrapperEngine* engine, std::wstring* name, std::wstring* path) {
    const HRESULT hr = ReadBundleName(engine, name);
    if (FAILED(hr)) return hr;
    *path = std::wstring(kInstallerKey) + L"\\" + *name;
    return S_OK;
}

}  // namespace

HRESULT ReadBundleName(IBootstrapperEngine* engine, std::wstring* name) {
    if (!engine || !name) return E_INVALIDARG;
    std::wstring value;
    const HRESULT hr = GetStringVariable(engine, bundle_variables::kWixBundleName, &value);
    if (FAILED(hr)) return hr;
    if (value.empty()) return E_BUNDLE_NAME_EMPTY;
    *name = std::move(value);
    return S_OK;
}

HRESULT WriteInstallRequestedComponents(StandardComponentManager* components, IBootstrapperEngine* engine) {
    if (!components || !engine) return E_INVALIDARG;
    std::wstring joined;
    // The list is complete before the registry is opened, so a failed iteration leaves the stored
    // value as it was.
    HRESULT hr = components->IterateComponents([&](const std::wstring& id, const StandardComponentInfo& info) {
        // An installed component that blocks updates is not installed again by a repair either.
        if (!info.requested || (info.alreadyInstalled && info.blockUpdate)) return S_OK;
        // The separator goes before every Id but the first: "A" and "B" give "A|B", with nothing
        // trailing.
        if (!joined.empty()) joined += kSeparator;
        joined += id;
        return S_OK;
    });
    if (FAILED(hr)) return hr;

    std::wstring name, path;
    hr = BundleKeyPath(engine, &name, &path);
    if (FAILED(hr)) return hr;
    raii::RegKey key;
    LSTATUS status = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_WRITE | KEY_WOW64_64KEY, nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    // REG_SZ data must count its terminator: "A|B" takes 8 bytes. An empty list is still written,
    // as 2 bytes, so that the reader can tell it from a value that was never stored.
    const DWORD bytes = static_cast<DWORD>((joined.size() + 1) * sizeof(wchar_t));
    status = ::RegSetValueExW(key.get(), kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(joined.c_str()), bytes);
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT ReadInstallRequestedComponents(IBootstrapperEngine* engine, std::set<std::wstring>* ids) {
    if (!engine || !ids) return E_INVALIDARG;
    ids->clear();
    std::wstring name, path;
    HRESULT hr = BundleKeyPath(engine, &name, &path);
    if (FAILED(hr)) return hr;

    // A missing key and a missing value give the same answer; other results keep their Win32 code.
    const auto failure = [](LSTATUS status) {
        return IsNotFound(status) ? E_NO_STORED_REQUESTED_COMPONENTS : HRESULT_FROM_WIN32(status);
    };
    raii::RegKey key;
    LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.put());
    if (status != ERROR_SUCCESS) return failure(status);
    DWORD type = REG_NONE;
    DWORD bytes = 0;
    status = ::RegQueryValueExW(key.get(), kValueName, nullptr, &type, nullptr, &bytes);
    if (status != ERROR_SUCCESS) return failure(status);
    // An odd size such as 7 bytes cannot be whole characters and is refused before the buffer is
    // sized from it.
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes % sizeof(wchar_t) != 0)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    if (bytes == 0) return S_FALSE;  // stored without even a terminator: nothing stored in it

    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t));
    status = ::RegQueryValueExW(key.get(), kValueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes);
    if (status != ERROR_SUCCESS) return failure(status);
    // The value may have changed since the size query, so type and size are checked again. The
    // registry does not guarantee a terminator, and the string built below from the bare pointer
    // would run past the buffer without one.
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || bytes % sizeof(wchar_t) != 0 || bytes == 0 ||
        buffer[bytes / sizeof(wchar_t) - 1] != L'\0')
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

    const std::wstring text(buffer.data());  // up to the first terminator
    if (text.empty()) return S_FALSE;
    // The set was emptied on entry, so it holds Ids from this read only.
    for (auto& id : config::SplitSkippingEmpty(text, kSeparator)) ids->insert(std::move(id));
    return S_OK;
}

HRESULT DeleteInstallRequestedComponents(IBootstrapperEngine* engine) {
    if (!engine) return E_INVALIDARG;
    std::wstring name, path;
    const HRESULT hr = BundleKeyPath(engine, &name, &path);
    if (FAILED(hr)) return hr;

    const auto result = [](LSTATUS status) { return IsNotFound(status) ? S_FALSE : HRESULT_FROM_WIN32(status); };
    raii::RegKey key;
    LSTATUS status =
        ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WRITE | KEY_WOW64_64KEY, key.put());
    if (status != ERROR_SUCCESS) return result(status);
    // A value already gone is no reason to stop: an empty key may still be left to remove.
    status = ::RegDeleteValueW(key.get(), kValueName);
    if (status != ERROR_SUCCESS && !IsNotFound(status)) return HRESULT_FROM_WIN32(status);
    // Remembers whether the value existed, so removing just an empty key still returns S_FALSE.
    const HRESULT deleted = status == ERROR_SUCCESS ? S_OK : S_FALSE;

    DWORD subkeys = 0;
    DWORD values = 0;
    status = ::RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return result(status);
    // Closed before the deletion below, because a deleted key lingers until its last handle is
    // closed.
    key.reset();
    if (values != 0 || subkeys != 0) return deleted;  // someone else's data lives there too

    raii::RegKey installer;
    status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kInstallerKey, 0, KEY_WRITE | KEY_WOW64_64KEY, installer.put());
    if (status != ERROR_SUCCESS) return result(status);
    // The name is relative to the installer key, so only the bundle's own subkey goes and the
    // parent stays.
    status = ::RegDeleteKeyExW(installer.get(), name.c_str(), KEY_WOW64_64KEY, 0);
    if (status != ERROR_SUCCESS) return result(status);
    return deleted;
}
