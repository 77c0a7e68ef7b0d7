#include "config/ComponentSettings.h"

#include "config/RecordIteration.h"

HRESULT StandardComponentSettings::IterateMSIProperties(const MSIPropertyCallback& callback,
                                                        IStandardLogging* logger) const {
    if (!callback) return E_INVALIDARG;
    return config::IterateRecords(
        properties_, [&](const auto& property) { return callback(property.first, property.second); }, logger,
        L"Continuing IterateMSIProperties Success Code.", L"Stopping IterateMSIProperties on Error Code.");
}
