#pragma once
// The product's registry key, HKLM "SOFTWARE\Orinthal\NARV\<NARVVersion>" in the 64-bit view, and the one way
// its string values are read: open the key, ask the value's size, read it. The product's own installer writes
// the key; the setup engine only reads it.
#include <string>

#include "bundle/BootstrapperEngine.h"
#include "common/FailureLog.h"

inline constexpr wchar_t kProductRegistryKey[] = L"SOFTWARE\\Orinthal\\NARV";

// The key path with the version read from NARVVersion. The first successful answer is kept for the rest of
// the process and returned without reading the variable again; a failed read is returned and nothing is kept.
// E_INVALIDARG for a null engine or out string.
HRESULT GetProductRegistryKeyPath(IBootstrapperEngine* engine, std::wstring* path);

// The same text, read afresh on every call.
HRESULT BuildProductRegistryKeyPath(IBootstrapperEngine* engine, std::wstring* path);

// What one failed step of a value read logs and returns. The line of the open step takes the key and the
// Win32 result ("Key: %ls, RegOpenKeyExW result: %d"), the lines of the size and read steps the key, the value
// name and the Win32 result ("Key: %ls, Value: %ls, RegGetValueW result: %d"). A null line logs nothing; an
// error-level line is written without the code.
struct ProductValueFailure {
    HRESULT code;
    const wchar_t* line;
    bool errorLevel = false;
};

// By step (open, size, read), then by cause: [0] any failure, [1] ERROR_FILE_NOT_FOUND.
using ProductValueFailures = ProductValueFailure[3][2];

// Reads the REG_SZ value under keyPath (KEY_READ, 64-bit view) into value: S_OK, or the failed step's code
// after its line, which names the key as keyInLines (null: keyPath). The key is closed on every path; value
// changes only on success.
HRESULT ReadProductValue(const FailureLog& log, const std::wstring& keyPath, const wchar_t* keyInLines,
                         const wchar_t* valueName, const ProductValueFailures& failures, std::wstring* value);
