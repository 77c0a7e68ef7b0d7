/*
 * Both entry points go through MakeCurrent and differ only in the flag that makes it look at the
 * current error first. It fetches the holder, ends with Kept when a keeping site finds an error
 * there, and otherwise lets Store create the new error and hand it over.
 */
#include "errors/ErrorSites.h"

#include "errors/CurrentErrorInfo.h"
#include "errors/StandardError.h"

namespace {

ErrorSiteResult Store(CurrentErrorInfo* holder, const FailureLog& log, const ErrorSiteTexts& texts,
                      StandardErrorType type, HRESULT code, const wchar_t* param1, const wchar_t* param2) {
    const auto error = StandardError::Create(type, code, param1, param2);
    if (!error) {
        // Passing the text through %ls keeps a percent sign in it from acting as a format
        // directive.
        if (texts.createFailed) log.Error(L"%ls", texts.createFailed);
        return ErrorSiteResult::NotCreated;
    }
    holder->SetError(error.get());
    return ErrorSiteResult::Stored;
}

// Both kinds of site: a keeping one first looks whether an error is current already.
ErrorSiteResult MakeCurrent(bool keepCurrent, const FailureLog& log, const ErrorSiteTexts& texts,
                            StandardErrorType type, HRESULT code, const wchar_t* param1, const wchar_t* param2) {
    CurrentErrorInfo* holder = CurrentErrorInfo::Instance();
    if (!holder) {
        if (texts.noHolder) log.Error(L"%ls", texts.noHolder);
        return ErrorSiteResult::NoHolder;
    }
    if (keepCurrent) {
        raii::ComPtr<IStandardError> current;
        const HRESULT hr = holder->GetError(current.put());
        // A failed look counts as no current error: the new one is stored even at a keeping site.
        if (FAILED(hr)) {
            if (texts.getErrorFailed) log.Tolerated(hr, L"%ls", texts.getErrorFailed);
        } else if (current) {
            // Logs the site's own code, not hr, because its error is dropped here in favour of the
            // current one.
            if (texts.alreadySet) log.Tolerated(code, L"%ls", texts.alreadySet);
            return ErrorSiteResult::Kept;
        }
    }
    return Store(holder, log, texts, type, code, param1, param2);
}

}  // namespace

ErrorSiteResult ReplaceCurrentError(const FailureLog& log, const ErrorSiteTexts& texts, StandardErrorType type,
                                    HRESULT code, const wchar_t* param1, const wchar_t* param2) {
    return MakeCurrent(false, log, texts, type, code, param1, param2);
}

ErrorSiteResult KeepOrSetCurrentError(const FailureLog& log, const ErrorSiteTexts& texts, StandardErrorType type,
                                      HRESULT code, const wchar_t* param1, const wchar_t* param2) {
    return MakeCurrent(true, log, texts, type, code, param1, param2);
}
