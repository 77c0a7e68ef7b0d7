/*
 * Stores each logging call as one framed line in a locked record and answers questions about those
 * lines. The logging methods only build the line and add it; adding wakes threads that wait for a
 * line. The queries either compare whole framed lines or strip the frame first, so the framing
 * written here and the parsing of it must change together.
 */
#include "LogRecorder.h"

#include <algorithm>
#include <chrono>

#include "ResultCodes.h"

namespace test_support {

namespace {

constexpr size_t kCodeEnd = 12;  // "H:0x" and eight hexadecimal digits

// The text of a line after its framing.
std::wstring TextOf(const std::wstring& line) {
    // "H:0x80004005:boom" gives "boom", as the text starts one past the colon at index 12;
    // "H:0x80004005" has no text and gives an empty string.
    if (line.rfind(L"H:", 0) == 0) return line.size() > kCodeEnd ? line.substr(kCodeEnd + 1) : std::wstring();
    return line.size() >= 2 ? line.substr(2) : std::wstring();
}

}  // namespace

void Record::Add(const std::wstring& line) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        lastThread_ = ::GetCurrentThreadId();
    }
    changed_.notify_all();
}

// The last thread id is kept; only the lines go.
void Record::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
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

// The condition is checked before the first sleep, so lines that arrived before the call count
// too.
bool Record::WaitFor(const std::wstring& line, size_t count) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kWatchdogMs), [&] {
        return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line)) >= count;
    });
}

std::wstring Record::Text() const {
    std::wstring text;
    // Lines() returns a copy, so the lock is not held while the text is joined.
    for (const auto& line : Lines()) text += line + L"\n";
    return text;
}

DWORD Record::LastThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastThread_;
}

HRESULT LogRecorder::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStandardLogging)) {
        *object = static_cast<IStandardLogging*>(this);
        // No AddRef here, in keeping with the fixed reference counts.
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT LogRecorder::LogInfo(LPCWSTR text) {
    // Null is recorded as an empty text, since building a wstring from null is undefined.
    record.Add(L"I:" + std::wstring(text ? text : L""));
    return S_OK;
}

HRESULT LogRecorder::LogError(LPCWSTR text) {
    record.Add(L"E:" + std::wstring(text ? text : L""));
    return S_OK;
}

HRESULT LogRecorder::LogHR(HRESULT hr) {
    record.Add(L"H:" + Hex(hr));
    return S_OK;
}

HRESULT LogRecorder::LogHRMessage(HRESULT hr, LPCWSTR text) {
    record.Add(WithCode(hr, text ? text : L""));
    return S_OK;
}

std::wstring LogRecorder::WithCode(HRESULT hr, const std::wstring& text) { return L"H:" + Hex(hr) + L":" + text; }

std::optional<HRESULT> LogRecorder::CodeOf(const std::wstring& line) {
    if (line.rfind(L"H:0x", 0) != 0 || line.size() < kCodeEnd) return std::nullopt;
    // Skips "H:0x" and reads the eight digits as unsigned: 0x80070643 is beyond a signed 32-bit
    // long.
    return static_cast<HRESULT>(std::wcstoul(line.substr(4, 8).c_str(), nullptr, 16));
}

bool LogRecorder::Has(const std::wstring& text) const {
    const auto lines = record.Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) { return TextOf(line) == text; });
}

bool LogRecorder::HasWithCode(const std::wstring& text, HRESULT hr) const { return record.Has(WithCode(hr, text)); }

bool LogRecorder::HasError(const std::wstring& text) const { return record.Has(L"E:" + text); }

// Counts whatever is not "I:", so "E:" lines and both forms of "H:" line are included.
size_t LogRecorder::CountErrors() const {
    const auto lines = record.Lines();
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [](const std::wstring& line) { return line.rfind(L"I:", 0) != 0; }));
}

}  // namespace test_support
