/*
 * Passes a component's MSI properties to a callback as separate name and value, leaving the loop
 * and its logging to config::IterateRecords.
 */
#include "config/ComponentSettings.h"

#include "config/RecordIteration.h"

HRESULT StandardComponentSettings::IterateMSIProperties(const MSIPropertyCallback& callback,
                                                        const FailureLog& log) const {
    // Calling an empty std::function would throw, so it is refused first.
    if (!callback) return E_INVALIDARG;
    return config::IterateRecords(
        properties_, [&](const auto& property) { return callback(property.first, property.second); }, log,
        L"Continuing IterateMSIProperties Success Code.", L"Stopping IterateMSIProperties on Error Code.");
}
