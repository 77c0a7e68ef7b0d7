#include "product/NARVSetupManagerBase.h"

NARVSetupManagerBase::~NARVSetupManagerBase() = default;
