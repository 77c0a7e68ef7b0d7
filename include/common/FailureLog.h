#pragma once
// The one shape of failure handling: log "Failed to ..." with the HRESULT, hand the HRESULT back.
//   log_ = FailureLog{logging};                                              // one member, counted inside
//   if (FAILED(hr)) return log_.Failed(hr, L"Failed to read the settings file %ls", path);
//   if (FAILED(hr)) log_.Tolerated(hr, L"Failed to ... Ignoring error and continuing.");
// A function that logs for its caller takes `const FailureLog& log`; the owner passes its member.
// Without a logger every method is silent; Failed still hands the HRESULT back.
#include "IStandardLogging.h"
#include "common/Format.h"
#include "common/Raii.h"

class FailureLog {
public:
    FailureLog() noexcept = default;
    // Implicit, so that a function taking `const FailureLog&` also takes a bare logger.
    FailureLog(IStandardLogging* logging) noexcept : logging_(logging) {}

    IStandardLogging* get() const noexcept { return logging_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(logging_); }

    // "<text>, 0x%lX" at the error level; returns hr so a failing step reads as one line.
    HRESULT Failed(HRESULT hr, const wchar_t* format, ...) const {
        va_list args;
        va_start(args, format);
        Write(Kind::WithResult, hr, format, args);
        va_end(args);
        return hr;
    }

    // The same line for a failure the caller goes on after.
    void Tolerated(HRESULT hr, const wchar_t* format, ...) const {
        va_list args;
        va_start(args, format);
        Write(Kind::WithResult, hr, format, args);
        va_end(args);
    }

    // "HRESULT, 0x%lX" alone, for a failure with nothing to add.
    HRESULT Failed(HRESULT hr) const {
        if (logging_) logging_->LogHR(hr);
        return hr;
    }
    void Tolerated(HRESULT hr) const { Failed(hr); }

    void Info(const wchar_t* format, ...) const {
        va_list args;
        va_start(args, format);
        Write(Kind::Info, S_OK, format, args);
        va_end(args);
    }

    void Error(const wchar_t* format, ...) const {
        va_list args;
        va_start(args, format);
        Write(Kind::Error, S_OK, format, args);
        va_end(args);
    }

private:
    enum class Kind { Info, Error, WithResult };

    void Write(Kind kind, HRESULT hr, const wchar_t* format, va_list args) const {
        if (!logging_) return;
        const std::wstring text = fmt::VFormat(format, args);
        switch (kind) {
            case Kind::Info:
                logging_->LogInfo(text.c_str());
                break;
            case Kind::Error:
                logging_->LogError(text.c_str());
                break;
            case Kind::WithResult:
                logging_->LogHRMessage(hr, text.c_str());
                break;
        }
    }

    raii::ComPtr<IStandardLogging> logging_;
};
