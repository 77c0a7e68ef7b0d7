#pragma once
// Whether the product's main package is on the machine, as detection reported it.
#include <string>

#include "IStandardComponentManagerAccess.h"
#include "common/FailureLog.h"

// The component manager's already-installed answer for the product package. E_INVALIDARG for a null id,
// component access or out value; the manager's failure is logged and returned.
HRESULT IsProductPackageInstalled(LPCWSTR productPackageId, IStandardComponentManagerAccess* components,
                                  const FailureLog& log, bool* installed);
