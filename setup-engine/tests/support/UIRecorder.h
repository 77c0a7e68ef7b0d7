/*
 * Stands in for the user interface on the engine's side: each named call is turned into one string
 * and appended under a mutex, and a test reads a copy of the list taken under the same mutex.
 * Reference counting is interlocked but frees nothing, so the recorder must outlive every pointer
 * the engine keeps to it.
 */
#pragma once
// A user interface that answers S_OK to everything and records "Name(args)" for each call; enough for tests
// that only look at what the engine sent. Reference count observable for leak checks.
#include <mutex>
#include <string>
#include <vector>

#include "IStandardUI.h"
#include "common/Format.h"

class UIRecorder final : public IStandardUI {
public:
    // Returns a copy, so a test can walk it while other threads go on recording.
    std::vector<std::wstring> Calls() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }
    LONG References() const { return refs_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStandardUI)) {
            *object = static_cast<IStandardUI*>(this);
            // The caller owns this reference; one that is not released leaves References() above
            // its earlier value.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the test's stack: counting only.
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(::InterlockedDecrement(&refs_)); }

    HRESULT STDMETHODCALLTYPE SetCallback(IStandardUICallback*) override { return Record(L"SetCallback()"); }
    HRESULT STDMETHODCALLTYPE OnStartup(IStandardUIData*) override { return Record(L"OnStartup()"); }
    HRESULT STDMETHODCALLTYPE OnProgressChange(int percent) override {
        return Record(fmt::Format(L"OnProgressChange(%d)", percent));
    }
    HRESULT STDMETHODCALLTYPE OnStateChange(int state, VARIANT_BOOL clear) override {
        // Only VARIANT_TRUE is written as 1, so OnStateChange(4, VARIANT_TRUE) gives
        // "OnStateChange(4,1)" while a clear value of 1 gives a 0.
        return Record(fmt::Format(L"OnStateChange(%d,%d)", state, clear == VARIANT_TRUE ? 1 : 0));
    }
    HRESULT STDMETHODCALLTYPE OnCurrentComponentChange(LPCWSTR id) override {
        // A null id is written as "(null)" to keep it apart from an empty one.
        return Record(fmt::Format(L"OnCurrentComponentChange(%ls)", id ? id : L"(null)"));
    }
    // The error is not read, and OnReboot likewise drops its flag, so the list shows that these
    // calls came but not what they carried.
    HRESULT STDMETHODCALLTYPE OnError(IStandardError*) override { return Record(L"OnError()"); }
    HRESULT STDMETHODCALLTYPE OnReboot(VARIANT_BOOL) override { return Record(L"OnReboot()"); }
    HRESULT STDMETHODCALLTYPE OnComplete() override { return Record(L"OnComplete()"); }
    HRESULT STDMETHODCALLTYPE OnShutdown() override { return Record(L"OnShutdown()"); }
    HRESULT STDMETHODCALLTYPE SetupWaitOnShutdownForUIClosed() override { return Record(L"SetupWaitOnShutdownForUIClosed()"); }
    // The reserved methods leave no trace, so calls to them do not change the recorded list.
    HRESULT STDMETHODCALLTYPE Reserved13() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved14() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnVerifySetupMessage(IStandardError*) override { return Record(L"OnVerifySetupMessage()"); }

private:
    HRESULT Record(const std::wstring& call) {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(call);
        return S_OK;
    }
    // Starts at zero because the owner on the stack holds no counted reference; balanced use
    // brings it back to zero.
    LONG refs_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::wstring> calls_;
};
