#pragma once
// The product's setup manager below the product layer: the product's setup languages (filled in later).
#include "app/StandardSetupManager.h"

class NARVSetupManagerBase : public StandardSetupManager {
public:
    NARVSetupManagerBase() = default;
    ~NARVSetupManagerBase() override;
};
