/*
 * Asks the loaded library for a text and returns the default when loading or lookup yields
 * nothing.
 */
#include "manager/Localize.h"

#include "IVerbisk.h"
#include "process/VerbiskLoader.h"

std::wstring Localize(const wchar_t* key, const wchar_t* defaultText) {
    if (!LoadVerbiskInterface()) return defaultText;
    const wchar_t* text = GetVerbisk()->GetText(nullptr, key, defaultText);
    if (!text) return defaultText;
    // This marker stands for a text that is empty on purpose, so the default must not replace it.
    if (std::wstring(text) == kVerbiskEmptyText) return L"";
    return text;
}
