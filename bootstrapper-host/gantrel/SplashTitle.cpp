/*
 * Builds the splash window's title in two steps: one function picks the format, from the text
 * library or the built-in default, and the other puts the product name into it.
 */
#include "SplashTitle.h"

#include "IVerbisk.h"
#include "process/VerbiskLoader.h"

namespace {
constexpr wchar_t kDefaultTitleFormat[] = L"Initializing %s Setup";
constexpr wchar_t kTitleKey[] = L"ProductSplashScreenWindowTitle";
}  // namespace

std::wstring GetSplashWindowTitle() {
    if (!LoadVerbiskInterface()) return kDefaultTitleFormat;
    const wchar_t* text = GetVerbisk()->GetText(nullptr, kTitleKey, kDefaultTitleFormat);
    if (!text) return kDefaultTitleFormat;
    if (std::wstring(text) == kVerbiskEmptyText) return {};
    return text;
}

std::wstring FormatSplashWindowTitle(const std::wstring& format, const std::wstring& productName) {
    std::wstring title;
    // With the format "%s 100%%" and the product "Foo" the title is "Foo 100%". The name is
    // appended whole and not scanned again, so a "%s" inside it stays as text.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size()) {
            if (format[i + 1] == L's') {
                title += productName;
                ++i;
                continue;
            }
            if (format[i + 1] == L'%') {
                title += L'%';
                ++i;
                continue;
            }
        }
        title += format[i];
    }
    return title;
}
