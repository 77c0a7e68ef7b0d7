#include "logging/StandardLogging.h"

#include "common/Barrier.h"
#include "common/Format.h"
#include "errors/FrameworkErrors.h"

void StandardLogging::Initialize(IBootstrapperEngine* engine) noexcept {
    engine_ = raii::ComPtr<IBootstrapperEngine>(engine);
    initialized_ = true;
}

HRESULT StandardLogging::Write(HRESULT notInitialized, BOOTSTRAPPER_LOG_LEVEL level, const wchar_t* format, ...) {
    if (!initialized_ || !engine_) return notInitialized;
    va_list args;
    va_start(args, format);
    const std::wstring line = fmt::VFormat(format, args);
    va_end(args);
    engine_->Log(level, line.c_str());  // the engine's own failure is not ours to report
    return S_OK;
}

// Each line goes behind a barrier that logs nothing: this is the log, and a line whose formatting or whose engine
// call throws has nowhere left to go. It is lost; the caller gets the HRESULT.
// A null text is written as an empty one rather than handed to the formatter.
HRESULT STDMETHODCALLTYPE StandardLogging::LogInfo(LPCWSTR text) {
    return Barrier(FailureLog{}, L"LogInfo", [&] {
        return Write(framework_errors::E_LOG_INFO_NOT_INITIALIZED, BOOTSTRAPPER_LOG_LEVEL_STANDARD, L"SetupApp: %ls",
                     text ? text : L"");
    });
}

HRESULT STDMETHODCALLTYPE StandardLogging::LogError(LPCWSTR text) {
    return Barrier(FailureLog{}, L"LogError", [&] {
        return Write(framework_errors::E_LOG_ERROR_NOT_INITIALIZED, BOOTSTRAPPER_LOG_LEVEL_ERROR, L"SetupApp: %ls",
                     text ? text : L"");
    });
}

HRESULT STDMETHODCALLTYPE StandardLogging::LogHR(HRESULT hr) {
    return Barrier(FailureLog{}, L"LogHR", [&] {
        return Write(framework_errors::E_LOG_HR_NOT_INITIALIZED, BOOTSTRAPPER_LOG_LEVEL_ERROR,
                     L"SetupApp: HRESULT, 0x%lX", static_cast<unsigned long>(hr));
    });
}

HRESULT STDMETHODCALLTYPE StandardLogging::LogHRMessage(HRESULT hr, LPCWSTR text) {
    return Barrier(FailureLog{}, L"LogHRMessage", [&] {
        return Write(framework_errors::E_LOG_HR_MESSAGE_NOT_INITIALIZED, BOOTSTRAPPER_LOG_LEVEL_ERROR,
                     L"SetupApp: %ls, 0x%lX", text ? text : L"", static_cast<unsigned long>(hr));
    });
}
