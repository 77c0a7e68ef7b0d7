// Tidewell: the bundle's last package. It applies AdditionalSettings.ini to the installed product.
#include "App.h"
#include "TidewellNames.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Whatever escapes the run (an allocation that failed, above all) still ends it with the failure code the
    // bundle knows, not with a code of the runtime's.
    try {
        App app;
        return app.Run();
    } catch (...) {
        return tidewell::kExitFailure;
    }
}
