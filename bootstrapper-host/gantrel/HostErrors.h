#pragma once
// Result codes of the host and its splash screen.
#include "SetupErrors.h"

namespace host_errors {

using setup_errors::Code;

inline constexpr HRESULT E_HOST_NOT_INITIALIZED = Code(0x8A280025);
inline constexpr HRESULT E_SPLASH_NOT_INITIALIZED = Code(0x8A280280);
// The splash window could not be created, or could not be given its picture.
inline constexpr HRESULT E_SPLASH_WINDOW = Code(0x8A280283);
inline constexpr HRESULT E_SPLASH_CLOSE_EVENT = Code(0x8A280284);
inline constexpr HRESULT E_SPLASH_CLOSE_WAIT = Code(0x8A280285);

}  // namespace host_errors
