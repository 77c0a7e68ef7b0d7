#pragma once
// The setup manager Corvane creates: the product layer over NARVSetupManagerBase.
#include "product/NARVSetupManagerBase.h"

class NARVSetupManager : public NARVSetupManagerBase {
public:
    NARVSetupManager() = default;
    ~NARVSetupManager() override;
};
