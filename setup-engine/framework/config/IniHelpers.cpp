/*
 * Reads sections, strings and numbers through the Windows profile functions and turns texts into
 * reboot types and name/value pairs. The value readers store the default before they test the
 * other arguments, so a refused call still leaves a defined result. A missing file looks like a
 * missing key, since the profile functions then answer with the default.
 */
#include "config/IniHelpers.h"

#include <vector>
#include "common/NoCase.h"
#include "config/TextHelpers.h"
#include "errors/FrameworkErrors.h"

namespace config {

namespace {
bool IsBlank(const wchar_t* text) { return !text || !*text; }
}  // namespace

bool IniSectionExists(const wchar_t* file, const wchar_t* section) {
    if (!file || !section) return false;
    wchar_t buffer[64];
    // The buffer need not hold the whole section: a cut-off copy still returns 62, and any count
    // above 0 answers the question.
    return ::GetPrivateProfileSectionW(section, buffer, ARRAYSIZE(buffer), file) > 0;
}

HRESULT ReadIniString(const wchar_t* file, const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue,
                      DWORD maxChars, std::wstring* value) {
    if (!value) return E_INVALIDARG;
    *value = defaultValue ? defaultValue : L"";
    if (IsBlank(file) || IsBlank(section) || IsBlank(key) || maxChars == 0) return E_INVALIDARG;
    std::vector<wchar_t> buffer(maxChars, L'\0');
    const DWORD length =
        ::GetPrivateProfileStringW(section, key, defaultValue ? defaultValue : L"", buffer.data(), maxChars, file);
    // The count leaves out the terminator: with maxChars 10, a value of 12 characters comes back
    // as its first 9.
    value->assign(buffer.data(), length < maxChars ? length : maxChars - 1);
    return S_OK;
}

HRESULT ReadIniInt(const wchar_t* file, const wchar_t* section, const wchar_t* key, int defaultValue, int* value) {
    if (!value) return E_INVALIDARG;
    *value = defaultValue;
    if (IsBlank(file) || IsBlank(section) || IsBlank(key)) return E_INVALIDARG;
    *value = static_cast<int>(::GetPrivateProfileIntW(section, key, defaultValue, file));
    return S_OK;
}

RebootType ParseRebootType(const std::wstring& text) {
    static const struct {
        const wchar_t* name;
        RebootType type;
    } names[] = {
        {L"defer", REBOOT_TYPE_DEFER},         {L"deferforce", REBOOT_TYPE_DEFER_FORCE},
        {L"immediate", REBOOT_TYPE_IMMEDIATE}, {L"immediateforce", REBOOT_TYPE_IMMEDIATE_FORCE},
        {L"force", REBOOT_TYPE_FORCE},         {L"none", REBOOT_TYPE_NONE},
    };
    for (const auto& entry : names) {
        if (NoCase::Equals(text, entry.name)) return entry.type;
    }
    return REBOOT_TYPE_INVALID;
}

HRESULT ParseMSIProperties(const std::wstring& text, const MSIPropertySink& sink) {
    if (text.empty()) return S_FALSE;
    for (const auto& pair : SplitSkippingEmpty(text, L'|')) {
        const size_t equals = pair.find(L'=');
        // Refuses "=B" and "A=" as well as a part without an equals sign. Only the first one
        // splits, so "A=B=C" gives A and "B=C".
        if (equals == std::wstring::npos || equals == 0 || equals + 1 == pair.size())
            return framework_errors::E_MSI_PROPERTIES_INVALID;
        if (sink) sink(pair.substr(0, equals), pair.substr(equals + 1));
    }
    return S_OK;
}

}  // namespace config
