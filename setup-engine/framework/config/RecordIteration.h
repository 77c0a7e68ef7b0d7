#pragma once
// The loop behind every Iterate... call of the configuration readers: each record in order to the callback; a
// result above 0 is logged (with the HRESULT) and the loop goes on, a result below 0 is logged and returned.
#include <windows.h>
#include "common/FailureLog.h"

namespace config {

template <typename Records, typename Call>
HRESULT IterateRecords(const Records& records, const Call& call, const FailureLog& log, const wchar_t* continuing,
                       const wchar_t* stopping) {
    for (const auto& record : records) {
        const HRESULT hr = call(record);
        if (hr > 0) log.Tolerated(hr, L"%ls", continuing);
        if (hr < 0) return log.Failed(hr, L"%ls", stopping);
    }
    return S_OK;
}

}  // namespace config
