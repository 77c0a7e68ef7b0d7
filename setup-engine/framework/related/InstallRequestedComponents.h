#pragma once
// The components the user requested at install, kept in the registry so that a later repair installs the same
// set: HKLM "Software\Orinthal\Installer\<bundle name>", REG_SZ "InstallRequestedComponents", the Ids joined
// with "|", always in the 64-bit view. The bundle's subkey goes with its last value.
#include <set>
#include <string>

#include "bundle/BootstrapperEngine.h"

class StandardComponentManager;

// The bundle variable WixBundleName; E_BUNDLE_NAME_EMPTY when it is empty.
HRESULT ReadBundleName(IBootstrapperEngine* engine, std::wstring* name);

// Stores every requested component except those already installed that block updates (an empty list too).
HRESULT WriteInstallRequestedComponents(StandardComponentManager* components, IBootstrapperEngine* engine);
// The stored non-empty Ids: S_OK, S_FALSE for a stored empty list, E_NO_STORED_REQUESTED_COMPONENTS when nothing is stored.
HRESULT ReadInstallRequestedComponents(IBootstrapperEngine* engine, std::set<std::wstring>* ids);
// Removes the value, and the bundle's subkey when nothing else is left in it. S_FALSE when nothing was stored.
HRESULT DeleteInstallRequestedComponents(IBootstrapperEngine* engine);
