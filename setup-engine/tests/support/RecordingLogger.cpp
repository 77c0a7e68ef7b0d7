/*
 * Appends each logged line under a mutex and answers queries by scanning the lines under the same
 * mutex; the text queries share one scan and differ only in their condition.
 */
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

template <typename Test>
bool RecordingLogger::Any(Test&& test) const {
    // The lock is held while the condition runs, so a condition must not call back into this
    // logger.
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& line : lines)
        if (test(line)) return true;
    return false;
}

bool RecordingLogger::Has(const std::wstring& text) const {
    return Any([&](const LogLine& line) { return line.text == text; });
}

bool RecordingLogger::HasWithCode(const std::wstring& text, HRESULT hr) const {
    return Any([&](const LogLine& line) { return line.level == 'H' && line.hr == hr && line.text == text; });
}

bool RecordingLogger::HasError(const std::wstring& text) const {
    return Any([&](const LogLine& line) { return line.level == 'E' && line.text == text; });
}

size_t RecordingLogger::CountErrors() const {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t n = 0;
    // Both 'E' and 'H' lines count, even an 'H' line whose HRESULT is a success code.
    for (const auto& line : lines) n += line.level != 'I';
    return n;
}

HRESULT RecordingLogger::Add(char level, HRESULT hr, LPCWSTR text) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Null text is stored as empty.
    lines.push_back({level, hr, text ? text : L""});
    return S_OK;
}

}  // namespace test_support
