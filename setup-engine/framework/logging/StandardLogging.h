#pragma once
// The one log sink of the setup engine: every line goes into the bundle engine's log, prefixed "SetupApp: ".
#include "IStandardLogging.h"
#include "bundle/BootstrapperEngine.h"
#include "common/ComObject.h"
#include "common/Raii.h"

class StandardLogging final : public ComObject<StandardLogging, IStandardLogging, IID_IStandardLogging> {
public:
    StandardLogging() noexcept = default;

    // Stores the engine (a second call replaces it) and marks the object usable. The pointer is not tested:
    // a null engine leaves every method answering its not-initialized code.
    void Initialize(IBootstrapperEngine* engine) noexcept;

    // IStandardLogging
    HRESULT STDMETHODCALLTYPE LogInfo(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE LogError(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE LogHR(HRESULT hr) override;
    HRESULT STDMETHODCALLTYPE LogHRMessage(HRESULT hr, LPCWSTR text) override;

private:
    friend ComObject;
    ~StandardLogging() = default;
    HRESULT Write(HRESULT notInitialized, BOOTSTRAPPER_LOG_LEVEL level, const wchar_t* format, ...);

    raii::ComPtr<IBootstrapperEngine> engine_;
    bool initialized_ = false;
};
