#pragma once
// Thread-safe recorders of the engine's side for the prerequisite user interface's tests: the logger and the
// user-interface callback that the multithreaded-apartment thread calls. Each keeps its lines and lets a test
// wait (event-driven, with a watchdog) until a line has arrived.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "IStandardLogging.h"
#include "IStandardUICallback.h"

namespace prereq_test {

inline constexpr DWORD kWatchdogMs = 30000;

// Lines in arrival order; each remembers the thread that wrote it.
class Record {
public:
    void Add(const std::wstring& line);
    std::vector<std::wstring> Lines() const;
    bool Has(const std::wstring& line) const;
    size_t Count(const std::wstring& line) const;
    // Waits until the line has arrived count times; false when the watchdog ran out.
    bool WaitFor(const std::wstring& line, size_t count = 1) const;
    std::wstring Text() const;
    DWORD LastThread() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::wstring> lines_;
    DWORD lastThread_ = 0;
};

// Lines: "I:<text>", "E:<text>", "H:0x<hr>" and "H:0x<hr>:<text>".
class LogRecorder final : public IStandardLogging {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE LogInfo(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE LogError(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE LogHR(HRESULT hr) override;
    HRESULT STDMETHODCALLTYPE LogHRMessage(HRESULT hr, LPCWSTR text) override;

    static std::wstring WithCode(HRESULT hr, const std::wstring& text);  // "H:0x<hr>:<text>"

    Record record;
};

// Lines: "StartSetup(<action>,<window or null>)", "EndSetup(<reason>)", "RebootHandled(<value>)",
// "ErrorHandled", "CompleteHandled", "OnUIError", "SetPauseSetup(<value>)".
class CallbackRecorder final : public IStandardUICallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE StartSetup(IStandardUIData* startData, HWND window) override;
    HRESULT STDMETHODCALLTYPE EndSetup(int reason) override;
    HRESULT STDMETHODCALLTYPE RebootHandled(VARIANT_BOOL restartNow) override;
    HRESULT STDMETHODCALLTYPE ErrorHandled() override;
    HRESULT STDMETHODCALLTYPE CompleteHandled() override;
    HRESULT STDMETHODCALLTYPE OnUIError() override;
    HRESULT STDMETHODCALLTYPE SetPauseSetup(VARIANT_BOOL pause) override;

    Record record;
    HWND startWindow = nullptr;
    bool throwOnStart = false;   // StartSetup throws into its caller after recording, as a peer that breaks the rules
    HRESULT startResult = S_OK;  // what StartSetup answers after recording
};

}  // namespace prereq_test
