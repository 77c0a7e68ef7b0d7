#include "LibraryLocale.h"

#include <clocale>
#include <locale>
#include <stdexcept>

#include "LocaleNames.h"
#include "process/VerbiskLoader.h"

namespace {

std::wstring& RememberedName() {
    static std::wstring name;
    return name;
}

std::string ToThreadCodePage(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return {};
    std::string narrow(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(size - 1));
    return narrow;
}

}  // namespace

HRESULT SetLibraryLocale(const std::wstring& localeName) {
    RememberedName() = localeName;
    _wsetlocale(LC_ALL, localeName.c_str());  // a runtime that does not know the name keeps its own
#if defined(__GLIBCXX__) && defined(_WIN32)
    // This standard library builds no named locale but "C" and refuses every other name, so the refusal is taken
    // as given: the previous global locale stays, and half a megabyte of locale code stays out of the library.
    (void)ToThreadCodePage;
    return S_FALSE;
#else
    try {
        std::locale::global(std::locale(ToThreadCodePage(localeName)));
    } catch (const std::exception&) {
        return S_FALSE;  // some standard libraries build locales only from their own names
    }
    return S_OK;
#endif
}

void SetLibraryLanguage(const wchar_t* language, const FailureLog& log, const wchar_t* failureText) {
    std::wstring localeName;
    const HRESULT hr = LanguageAbbreviationToLocaleName(language, &localeName);
    if (FAILED(hr)) {
        log.Tolerated(hr, L"%ls", failureText);
    } else {
        SetLibraryLocale(localeName);
    }
    if (LoadVerbiskInterface()) GetVerbisk()->SetLanguage(language);
}

std::wstring LibraryLocaleName() { return RememberedName(); }

HRESULT IsLibraryLocaleRightToLeft(bool* rightToLeft) {
    const std::wstring& name = RememberedName();
    return IsLocaleRightToLeft(name.empty() || name == L"C" ? nullptr : name.c_str(), rightToLeft);
}
