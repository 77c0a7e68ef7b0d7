#include "App.h"

// Shown in a message box for --help; it begins with a line feed and ends with two.
const wchar_t* const kUsageText =
    LR"(
----------------------------------------------------------------------
Tidewell is meant to included as an ExePackage in a WiX Burn bundle
as the last item in the chain. It performs actions such as file
modifications and writing of system registry keys that cannot be
performed by the custom bootstrapper application.
----------------------------------------------------------------------

Command Line Arguments:

--help, /help, -h, /h, -?, /?
    Display this information.
--mode, /mode, -m, /m [Mode]
    Specifies the mode, may be either install, repair, or uninstall. This
    argument is optional. If it is not specified, the mode will be
    assumed to be install.
--sourceDir, /sourceDir, -s, /s [WixBundleOriginalSourceFolder]
    The setup package original source directory. This information is
    used to locate AdditionalSettings.ini and any additional component
    installers referenced in AdditionalSettings.ini. This argument is
    required during install; it is optional during repair and uninstall.
--log, /log, -ld, /ld, -lp, /lp [WixBundleLog]
    The log file path or log file directory. This argument is
    optional.
--additionalSettings, /additionalSettings, -a, /a [AdditionalSettingsFile]
    The AdditionalSettings.ini file path. This argument is optional.
    If it is not specified, Tidewell will search for a file named
    AdditionalSettings.ini in the setup package original source
    directory.
--product, /product, -p, /p [ProductName]
    The name of the product being installed. This information is used
    to locate the settings and scripts directories. This argument is
    required.
--version, /version, -v, /v [ProductVersion]
    The version of the product being installed. This information is
    used to locate the settings and scripts directories. This argument
    is optional. If it is not specified, the product version will be
    obtained from the major version number of this component. Since
    this component is built by the same build process that builds the
    product executable and product installer, this is a reasonable
    choice for the default value.
--fullversion, /fullversion, -fv, /fv [ProductFullVersion]
    The full version number of the product being installed.  This
    argument is optional. If it is not specified, the product full
    version will be obtained from the version number of this component.
    Since this component is built by the same build process that builds
    the product executable and product installer, this is a reasonable
    choice for the default value.
--language, /language, -l, /l [ProductLanguage]
    The languages of the product being installed. This information is
    used to locate the settings and scripts directories. This argument
    is optional. If it is not specified, the product languages will be
    obtained from the product scripts base directory or from the
    additional settings file.
--installinfo, /installinfo, -i, /i [InstallationInformationPath]
    The Installation Information directory for the product. This
    information is used during install to determine where the Additional
    Settings file should be copied to. This argument is optional.

)";
