#pragma once
// The product's setup manager below the product layer, the one Primwick creates.
#include "app/StandardSetupManager.h"

class NARVSetupManagerBase : public StandardSetupManager {
public:
    NARVSetupManagerBase() = default;
    ~NARVSetupManagerBase() override;
};
