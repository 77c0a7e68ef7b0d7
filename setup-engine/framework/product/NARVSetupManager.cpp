#include "product/NARVSetupManager.h"

NARVSetupManager::~NARVSetupManager() = default;
