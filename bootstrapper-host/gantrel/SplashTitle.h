#pragma once
// The splash window's title.
#include <string>

// The title format: "Initializing %s Setup", or the translated text of "ProductSplashScreenWindowTitle" when the
// text-lookup library has one (".EMPTY." gives an empty format).
std::wstring GetSplashWindowTitle();

// The format with every "%s" replaced by the product name and "%%" by "%"; any other "%" stays as it is. The
// format is a translated text, so it is never handed to printf.
std::wstring FormatSplashWindowTitle(const std::wstring& format, const std::wstring& productName);
