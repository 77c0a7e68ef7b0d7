#include "Recorders.h"

#include <algorithm>
#include <chrono>

#include "PeerThrow.h"
#include "common/Format.h"

namespace prereq_test {

void Record::Add(const std::wstring& line) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        lastThread_ = ::GetCurrentThreadId();
    }
    changed_.notify_all();
}

std::vector<std::wstring> Record::Lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

bool Record::Has(const std::wstring& line) const { return Count(line) > 0; }

size_t Record::Count(const std::wstring& line) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
}

bool Record::WaitFor(const std::wstring& line, size_t count) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kWatchdogMs), [&] {
        return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line)) >= count;
    });
}

std::wstring Record::Text() const {
    std::wstring text;
    for (const auto& line : Lines()) text += line + L"\n";
    return text;
}

DWORD Record::LastThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastThread_;
}

HRESULT LogRecorder::QueryInterface(REFIID riid, void** object) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStandardLogging)) {
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT LogRecorder::LogInfo(LPCWSTR text) {
    record.Add(L"I:" + std::wstring(text));
    return S_OK;
}

HRESULT LogRecorder::LogError(LPCWSTR text) {
    record.Add(L"E:" + std::wstring(text));
    return S_OK;
}

HRESULT LogRecorder::LogHR(HRESULT hr) {
    record.Add(fmt::Format(L"H:0x%08lX", static_cast<unsigned long>(hr)));
    return S_OK;
}

HRESULT LogRecorder::LogHRMessage(HRESULT hr, LPCWSTR text) {
    record.Add(WithCode(hr, text));
    return S_OK;
}

std::wstring LogRecorder::WithCode(HRESULT hr, const std::wstring& text) {
    return fmt::Format(L"H:0x%08lX:", static_cast<unsigned long>(hr)) + text;
}

HRESULT CallbackRecorder::QueryInterface(REFIID riid, void** object) {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStandardUICallback)) {
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT CallbackRecorder::StartSetup(IStandardUIData* startData, HWND window) {
    int action = 0;
    if (startData) startData->GetSetupAction(&action);
    startWindow = window;
    record.Add(fmt::Format(L"StartSetup(%d,%ls)", action, window ? L"window" : L"null"));
    if (throwOnStart) ThrowAsPeer(PeerThrow::Allocation);
    return startResult;
}

HRESULT CallbackRecorder::EndSetup(int reason) {
    record.Add(fmt::Format(L"EndSetup(%d)", reason));
    return S_OK;
}

HRESULT CallbackRecorder::RebootHandled(VARIANT_BOOL restartNow) {
    record.Add(fmt::Format(L"RebootHandled(%d)", static_cast<int>(restartNow)));
    return S_OK;
}

HRESULT CallbackRecorder::ErrorHandled() {
    record.Add(L"ErrorHandled");
    return S_OK;
}

HRESULT CallbackRecorder::CompleteHandled() {
    record.Add(L"CompleteHandled");
    return S_OK;
}

HRESULT CallbackRecorder::OnUIError() {
    record.Add(L"OnUIError");
    return S_OK;
}

HRESULT CallbackRecorder::SetPauseSetup(VARIANT_BOOL pause) {
    record.Add(fmt::Format(L"SetPauseSetup(%d)", static_cast<int>(pause)));
    return S_OK;
}

}  // namespace prereq_test
