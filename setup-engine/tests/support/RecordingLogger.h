#pragma once
// A logger double for setup-engine tests: keeps every line with its level and HRESULT, so a test can ask
// whether a sentence was written (and with which code). It lives on the test's stack: its count only tracks.
// Lines may come from several threads (the user interface's answers log on its own threads): writes and the
// queries below are serialized; read `lines` directly only once those threads are quiet.
#include <windows.h>
#include <mutex>
#include <string>
#include <vector>
#include "IStandardLogging.h"

namespace test_support {

struct LogLine {
    char level;  // 'I' LogInfo, 'E' LogError, 'H' LogHR or LogHRMessage
    HRESULT hr;
    std::wstring text;
};

class RecordingLogger : public IStandardLogging {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(::InterlockedDecrement(&refs)); }
    HRESULT STDMETHODCALLTYPE LogInfo(LPCWSTR text) override { return Add('I', S_OK, text); }
    HRESULT STDMETHODCALLTYPE LogError(LPCWSTR text) override { return Add('E', S_OK, text); }
    HRESULT STDMETHODCALLTYPE LogHR(HRESULT hr) override { return Add('H', hr, L""); }
    HRESULT STDMETHODCALLTYPE LogHRMessage(HRESULT hr, LPCWSTR text) override { return Add('H', hr, text); }

    // A line with exactly this text, at any level.
    bool Has(const std::wstring& text) const;
    // A line with exactly this text written with this HRESULT.
    bool HasWithCode(const std::wstring& text, HRESULT hr) const;
    // A line with exactly this text written at the error level without an HRESULT.
    bool HasError(const std::wstring& text) const;
    // Lines at the error level (with or without an HRESULT).
    size_t CountErrors() const;

    std::vector<LogLine> lines;
    LONG refs = 1;

private:
    HRESULT Add(char level, HRESULT hr, LPCWSTR text);
    template <typename Test>
    bool Any(Test&& test) const;

    mutable std::mutex mutex_;
};

}  // namespace test_support
