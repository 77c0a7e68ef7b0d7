#pragma once
// The setup manager Corvane creates: the product's own start and launch steps (filled in later).
#include "product/NARVSetupManagerBase.h"

class NARVSetupManager : public NARVSetupManagerBase {
public:
    NARVSetupManager() = default;
    ~NARVSetupManager() override;
};
