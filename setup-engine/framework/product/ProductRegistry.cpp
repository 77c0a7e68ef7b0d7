/*
 * Builds the product's versioned registry key path and reads string values below it. The path
 * comes from a bundle variable and is shared through a cache under cacheLock, or built afresh on
 * request. A value read runs through ReadString, which reports the step it reached, and the
 * caller's failure table turns that step and the Win32 result into a log line and a return code.
 */
#include "product/ProductRegistry.h"

#include "BundleVariables.h"
#include "common/Raii.h"
#include "process/BundleStrings.h"

namespace {

raii::CriticalSection cacheLock;
std::wstring cachedKeyPath;  // empty until the first successful read

// The values index the rows of ProductValueFailures, so their order must match that table: open 0,
// size 1, read 2.
enum Step { kOpen, kSize, kRead };

// ERROR_SUCCESS, or the Win32 result of the step that failed.
LSTATUS ReadString(const std::wstring& keyPath, const wchar_t* valueName, std::wstring* value, Step* step) {
    *step = kOpen;
    raii::RegKey key;
    LSTATUS status = ::RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, key.put());
    if (status != ERROR_SUCCESS) return status;

    *step = kSize;
    DWORD bytes = 0;
    status = ::RegGetValueW(key.get(), nullptr, valueName, RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
    if (status != ERROR_SUCCESS) return status;

    *step = kRead;
    // The size includes the terminator: "1.2" reports 8 bytes, giving 5 characters and a 10-byte
    // buffer. A value that outgrows the buffer between the two calls fails in the read step.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    status = ::RegGetValueW(key.get(), nullptr, valueName, RRF_RT_REG_SZ, nullptr, text.data(), &bytes);
    if (status != ERROR_SUCCESS) return status;
    text.resize(::wcsnlen(text.c_str(), text.size()));
    *value = std::move(text);
    return ERROR_SUCCESS;
}

}  // namespace

HRESULT BuildProductRegistryKeyPath(IBootstrapperEngine* engine, std::wstring* path) {
    if (!engine || !path) return E_INVALIDARG;
    std::wstring version;
    const HRESULT hr = GetStringVariable(engine, bundle_variables::kNARVVersion, &version);
    if (FAILED(hr)) return hr;
    *path = std::wstring(kProductRegistryKey) + L"\\" + version;
    return S_OK;
}

HRESULT GetProductRegistryKeyPath(IBootstrapperEngine* engine, std::wstring* path) {
    if (!engine || !path) return E_INVALIDARG;
    raii::CriticalSectionLock hold{cacheLock};
    if (cachedKeyPath.empty()) {
        // The path is assigned only on success, so a failure leaves the cache empty and the next
        // call tries again.
        const HRESULT hr = BuildProductRegistryKeyPath(engine, &cachedKeyPath);
        if (FAILED(hr)) return hr;
    }
    *path = cachedKeyPath;
    return S_OK;
}

HRESULT ReadProductValue(const FailureLog& log, const std::wstring& keyPath, const wchar_t* keyInLines,
                         const wchar_t* valueName, const ProductValueFailures& failures, std::wstring* value) {
    if (!valueName || !value) return E_INVALIDARG;
    Step step = kOpen;
    std::wstring text;
    const LSTATUS status = ReadString(keyPath, valueName, &text, &step);
    if (status == ERROR_SUCCESS) {
        *value = std::move(text);
        return S_OK;
    }

    // A missing key picks failures[0][1], a missing value failures[1][1], and access denied on
    // open failures[0][0].
    const ProductValueFailure& failure = failures[step][status == ERROR_FILE_NOT_FOUND ? 1 : 0];
    if (!failure.line) return failure.code;
    const wchar_t* key = keyInLines ? keyInLines : keyPath.c_str();
    // The argument count follows the step, so an open line with a value-name placeholder would not
    // match its arguments.
    const std::wstring line = step == kOpen ? fmt::Format(failure.line, key, static_cast<int>(status))
                                            : fmt::Format(failure.line, key, valueName, static_cast<int>(status));
    if (failure.errorLevel) {
        log.Error(L"%ls", line.c_str());
        return failure.code;
    }
    return log.Failed(failure.code, L"%ls", line.c_str());
}
