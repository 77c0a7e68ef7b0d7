#include "config/ComponentSettings.h"

#include "common/FailureLog.h"

HRESULT StandardComponentSettings::IterateMSIProperties(const MSIPropertyCallback& callback,
                                                        IStandardLogging* logger) const {
    if (!callback) return E_INVALIDARG;
    const FailureLog log{logger};
    for (const auto& [name, value] : properties_) {
        const HRESULT hr = callback(name, value);
        if (hr > 0) log.Tolerated(hr, L"Continuing IterateMSIProperties Success Code.");
        if (hr < 0) return log.Failed(hr, L"Stopping IterateMSIProperties on Error Code.");
    }
    return S_OK;
}
