#pragma once
// How a component asks for a restart. Parsed from its name in Settings.ini and AdditionalSettings.ini.
#include <cstdint>

enum RebootType : int32_t {
    RebootTypeInvalid = 0,  // none given, or a name that is no reboot type
    RebootTypeDefer = 1,
    RebootTypeDeferForce = 2,
    RebootTypeImmediate = 3,
    RebootTypeImmediateForce = 4,
    RebootTypeForce = 5,
    RebootTypeNone = 6,
};
