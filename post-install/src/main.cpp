// Tidewell: the bundle's last package. It applies AdditionalSettings.ini to the installed product.
#include "App.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    App app;
    return app.Run();
}
