#pragma once
// The two ways a site makes a user-facing error current:
//  - replacing sites (configuration, command line, system and platform errors) always store their error;
//  - keeping sites (package and language errors, unexpected failures) keep an error that is already current.
// Each site words its own log lines; a null text logs nothing.
#include "IStandardError.h"
#include "common/FailureLog.h"

struct ErrorSiteTexts {
    const wchar_t* noHolder = nullptr;        // LogError: "Failed to retrieve Current Error Info instance for ..."
    const wchar_t* createFailed = nullptr;    // LogError: "Failed to create instance of StandardError for ..."
    const wchar_t* alreadySet = nullptr;      // LogHRMessage(code): "Current Error Object already set. Skip ..."
    const wchar_t* getErrorFailed = nullptr;  // LogHRMessage: "... Proceeding with null and current HRESULT."
};

enum class ErrorSiteResult {
    Stored,      // the new error is current
    Kept,        // keeping site: an error was already current and stays
    NotCreated,  // the error object could not be made; nothing stored (logged)
    NoHolder,    // no CurrentErrorInfo (the library is unloading); nothing stored (logged)
};

ErrorSiteResult ReplaceCurrentError(const FailureLog& log, const ErrorSiteTexts& texts, StandardErrorType type,
                                    HRESULT code, const wchar_t* param1 = nullptr, const wchar_t* param2 = nullptr);

ErrorSiteResult KeepOrSetCurrentError(const FailureLog& log, const ErrorSiteTexts& texts, StandardErrorType type,
                                      HRESULT code, const wchar_t* param1 = nullptr, const wchar_t* param2 = nullptr);
