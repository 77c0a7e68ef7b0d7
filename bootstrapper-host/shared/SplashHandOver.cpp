#include "SplashHandOver.h"

#include "common/Raii.h"

void HandOverSplashScreen() noexcept {
    // Signalled when new: without a splash screen neither wait nor close has anything to do.
    const raii::UniqueHandle minDisplayTime{::CreateEventW(nullptr, TRUE, TRUE, kSplashMinDisplayTimeEventName)};
    if (minDisplayTime) ::WaitForSingleObject(minDisplayTime.get(), kSplashMinDisplayWaitMs);

    const raii::UniqueHandle close{::CreateEventW(nullptr, TRUE, TRUE, kSplashCloseEventName)};
    if (close) ::SetEvent(close.get());
}
