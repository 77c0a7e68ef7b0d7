#include "RecordingLogger.h"

namespace test_support {

HRESULT RecordingLogger::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStandardLogging) {
        *object = static_cast<IStandardLogging*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

bool RecordingLogger::Has(const std::wstring& text) const {
    for (const auto& line : lines)
        if (line.text == text) return true;
    return false;
}

bool RecordingLogger::HasWithCode(const std::wstring& text, HRESULT hr) const {
    for (const auto& line : lines)
        if (line.level == 'H' && line.hr == hr && line.text == text) return true;
    return false;
}

bool RecordingLogger::HasError(const std::wstring& text) const {
    for (const auto& line : lines)
        if (line.level == 'E' && line.text == text) return true;
    return false;
}

size_t RecordingLogger::CountErrors() const {
    size_t n = 0;
    for (const auto& line : lines) n += line.level != 'I';
    return n;
}

HRESULT RecordingLogger::Add(char level, HRESULT hr, LPCWSTR text) {
    lines.push_back({level, hr, text ? text : L""});
    return S_OK;
}

}  // namespace test_support
