#pragma once
// The one shape of failure handling: log "Failed to ..." with the HRESULT, hand the HRESULT back.
//   if (FAILED(hr)) return log.Failed(hr, L"Failed to read the settings file %ls", path);
//   if (FAILED(hr)) log.Tolerated(hr, L"Failed to ... Ignoring error and continuing.");
#include "IStandardLogging.h"
#include "common/Format.h"

class FailureLog {
public:
    explicit FailureLog(IStandardLogging* logging = nullptr) noexcept : logging_(logging) {}
    void Reset(IStandardLogging* logging) noexcept { logging_ = logging; }
    IStandardLogging* get() const noexcept { return logging_; }

    // Logs the text with the HRESULT ("<text>, 0x%lX") and returns hr.
    HRESULT Failed(HRESULT hr, const wchar_t* format, ...) const {
        va_list args;
        va_start(args, format);
        const std::wstring text = fmt::VFormat(format, args);
        va_end(args);
        if (logging_) logging_->LogHRMessage(hr, text.c_str());
        return hr;
    }

    // A failure the caller goes on after: same line, no result.
    void Tolerated(HRESULT hr, const wchar_t* format, ...) const {
        va_list args;
        va_start(args, format);
        const std::wstring text = fmt::VFormat(format, args);
        va_end(args);
        if (logging_) logging_->LogHRMessage(hr, text.c_str());
    }

    void Info(const wchar_t* format, ...) const {
        va_list args;
        va_start(args, format);
        const std::wstring text = fmt::VFormat(format, args);
        va_end(args);
        if (logging_) logging_->LogInfo(text.c_str());
    }

    void Error(const wchar_t* format, ...) const {
        va_list args;
        va_start(args, format);
        const std::wstring text = fmt::VFormat(format, args);
        va_end(args);
        if (logging_) logging_->LogError(text.c_str());
    }

private:
    IStandardLogging* logging_;  // not owned: the owner of this helper holds the reference
};
