#pragma once
// The names of the bundle variables the system reads and writes, each written once. A per-package or
// per-component variable is its id followed by one of the suffixes at the end.
namespace bundle_variables {

// Set by the bundle engine.
inline constexpr wchar_t kWixBundleElevated[] = L"WixBundleElevated";  // number, 1 when elevated
inline constexpr wchar_t kWixBundleName[] = L"WixBundleName";
inline constexpr wchar_t kWixBundleOriginalSource[] = L"WixBundleOriginalSource";
inline constexpr wchar_t kWixBundleOriginalSourceFolder[] = L"WixBundleOriginalSourceFolder";
inline constexpr wchar_t kWixBundleVersion[] = L"WixBundleVersion";  // version
inline constexpr wchar_t kWixBundleForcedRestartPackage[] = L"WixBundleForcedRestartPackage";

// Set by the bundle authoring.
inline constexpr wchar_t kInstallationInformationPath[] = L"InstallationInformationPath";
inline constexpr wchar_t kSupportedSetupLanguages[] = L"SupportedSetupLanguages";
inline constexpr wchar_t kDefinedSetupLanguages[] = L"DefinedSetupLanguages";
inline constexpr wchar_t kDefinedSetupUILanguage[] = L"DefinedSetupUILanguage";
inline constexpr wchar_t kDefinedSetupPrimaryLanguage[] = L"DefinedSetupPrimaryLanguage";
inline constexpr wchar_t kEnableSetupLanguageSelection[] = L"EnableSetupLanguageSelection";
inline constexpr wchar_t kNARV32PackageId[] = L"NARV32PackageId";
inline constexpr wchar_t kNARV64PackageId[] = L"NARV64PackageId";
inline constexpr wchar_t kNARVVersion[] = L"NARVVersion";

// Written by the setup engine.
inline constexpr wchar_t kAdditionalSettingsFile[] = L"AdditionalSettingsFile";
inline constexpr wchar_t kTidewellProductLanguages[] = L"TidewellProductLanguages";
inline constexpr wchar_t kOriginalSourceFolderNoTrailingBackslash[] = L"OriginalSourceFolderNoTrailingBackslash";
inline constexpr wchar_t kRemoveUserSettings[] = L"RemoveUserSettings";  // number

// Suffixes of per-package variables (the package id of NARV64PackageId or NARV32PackageId).
inline constexpr wchar_t kSetupLanguagesSuffix[] = L"_SETUP_LANGUAGES";
inline constexpr wchar_t kInstallerUILanguageSuffix[] = L"_INSTALLERUI_LANGUAGE";
inline constexpr wchar_t kPrimaryLanguageSuffix[] = L"_PRIMARY_LANGUAGE";
inline constexpr wchar_t kOstrelloSuffix[] = L"_OSTRELLO";  // number
inline constexpr wchar_t kInstallSafeSuffix[] = L"_INSTALL_SAFE";
inline constexpr wchar_t kRemoteOnlySuffix[] = L"_REMOTE_ONLY";
// Suffix of a per-component variable.
inline constexpr wchar_t kExclusiveSetupLanguagesSuffix[] = L"_Exclusive_SetupLanguages";

}  // namespace bundle_variables
