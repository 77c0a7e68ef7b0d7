#pragma once
// The dialog templates of the dialog library and the controls of each, by number.
#include <windows.h>

namespace dialog_ids {
inline constexpr WORD kSetupDialog = 101;
inline constexpr WORD kErrorDialog = 127;
inline constexpr WORD kCancelPrompt = 128;
inline constexpr WORD kRestartPrompt = 129;
inline constexpr WORD kInformationDialog = 130;
inline constexpr WORD kHelpDialog = 131;

inline constexpr int kInstallButton = 1001;
inline constexpr int kCancelButton = 1002;
inline constexpr int kSetupText = 1003;
inline constexpr int kProgressBar = 1004;
inline constexpr int kStatusLine = 1005;
inline constexpr int kNoButton = 1006;
inline constexpr int kErrorText = 1009;
inline constexpr int kYesButton = 1012;
inline constexpr int kHelpText = 1014;
}  // namespace dialog_ids
