/*
 * Plays the bundle engine towards a bootstrapper application: it answers reads of variables and
 * conditions, takes log lines and requests, and records them for the test to examine. The test
 * lays down a script, variables and conditions; an implemented interface call first gives the
 * script its chance to throw, then works on the shared state. One non-recursive mutex guards that
 * state, so the private helpers that say or assume the lock is held must not be mixed up with the
 * public methods that take it. Requests made during a run also become jobs, and changed_ wakes
 * threads waiting for progress.
 */
#include "BundleEngineDouble.h"
#include "BundleVariables.h"
#include "common/Format.h"
#include <chrono>
#include <cwchar>

namespace {

// The HRESULT forms of the Win32 errors ERROR_MORE_DATA (234, 0xEA) and ERROR_NOT_FOUND (1168,
// 0x490), so callers can compare them as they would a real engine's results.
constexpr HRESULT kMoreData = static_cast<HRESULT>(0x800700EA);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070490);
constexpr HRESULT kTypeMismatch = DISP_E_TYPEMISMATCH;
// What a failed read leaves in its out-parameter: nothing the caller may take for an answer.
constexpr LONGLONG kJunkNumber = 0x5A5A5A5A5A5A5A5A;
constexpr wchar_t kJunkCharacter = L'\x5A5A';

const wchar_t* LevelName(BOOTSTRAPPER_LOG_LEVEL level) {
    switch (level) {
        case BOOTSTRAPPER_LOG_LEVEL_NONE:
            return L"none";
        case BOOTSTRAPPER_LOG_LEVEL_STANDARD:
            return L"standard";
        case BOOTSTRAPPER_LOG_LEVEL_VERBOSE:
            return L"verbose";
        case BOOTSTRAPPER_LOG_LEVEL_DEBUG:
            return L"debug";
        case BOOTSTRAPPER_LOG_LEVEL_ERROR:
            return L"error";
    }
    // Reached only by a value outside the levels above, so a bad level still gives a printable log
    // line.
    return L"?";
}

// The whole text must be a decimal number: "42" gives 42, while "42x" stops at the x and fails. On
// failure *value is left alone. wcstoll skips leading blanks, accepts a sign and returns the
// nearest limit for a number out of range.
bool ParseNumber(const std::wstring& text, LONGLONG* value) {
    if (text.empty()) return false;
    wchar_t* end = nullptr;
    const long long v = std::wcstoll(text.c_str(), &end, 10);
    if (!end || *end != L'\0') return false;
    *value = v;
    return true;
}

// The two-call buffer protocol of the engine's string operations.
HRESULT CopyOut(const std::wstring& value, LPWSTR out, DWORD* count) {
    // *count means two things: on the way in the buffer's size with the terminator, on success the
    // length without it. For "abc", a null buffer yields 4 and kMoreData; a second call with room
    // for 4 copies the terminator too and leaves 3.
    const DWORD needed = static_cast<DWORD>(value.size() + 1);
    if (!out || *count < needed) {
        *count = needed;
        return kMoreData;
    }
    std::wmemcpy(out, value.c_str(), needed);
    *count = static_cast<DWORD>(value.size());
    return S_OK;
}

// What the engine's log says of a request, after "<Kind> requested".
std::wstring RequestDetail(BundleEngineDouble::RequestKind kind, DWORD value) {
    switch (kind) {
        case BundleEngineDouble::RequestKind::Plan:
            return fmt::Format(L": %ls", NameOf(static_cast<BOOTSTRAPPER_ACTION>(value)));
        case BundleEngineDouble::RequestKind::Quit:
            return fmt::Format(L": exit code 0x%08lX", static_cast<unsigned long>(value));
        // The value of Detect, Elevate and Apply is a window handle, which says nothing useful in
        // a log.
        default:
            return {};
    }
}

}  // namespace

const wchar_t* RequestKindName(BundleEngineDouble::RequestKind kind) {
    switch (kind) {
        case BundleEngineDouble::RequestKind::Detect:
            return L"Detect";
        case BundleEngineDouble::RequestKind::Plan:
            return L"Plan";
        case BundleEngineDouble::RequestKind::Elevate:
            return L"Elevate";
        case BundleEngineDouble::RequestKind::Apply:
            return L"Apply";
        case BundleEngineDouble::RequestKind::Quit:
            return L"Quit";
    }
    return L"?";
}

BundleEngineDouble::BundleEngineDouble() {
    // The bundle engine always defines these; the script may override them.
    variables_[bundle_variables::kWixBundleElevated] = Variable{Variable::Type::Numeric, 0, {}, 0};
}

BundleEngineDouble::~BundleEngineDouble() = default;

// --- Set-up -------------------------------------------------------------------------------------------------

void BundleEngineDouble::SetScript(const BundleScript& script) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Replaces the script as a whole. Methods consult it at each call, so a new script takes
    // effect from the next call on, even in the middle of a run.
    script_ = script;
}

BundleScript BundleEngineDouble::Script() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // Handed out as a copy, so the caller can use it without the lock and then call a method that
    // takes the lock itself.
    return script_;
}

void BundleEngineDouble::SetCondition(const std::wstring& condition, bool value) {
    std::lock_guard<std::mutex> guard(mutex_);
    // The condition's exact text is the key; it is not parsed, so another spacing is another
    // condition.
    conditions_[condition] = value;
}

void BundleEngineDouble::SetConditionFailure(const std::wstring& condition, HRESULT hr) {
    std::lock_guard<std::mutex> guard(mutex_);
    // EvaluateCondition looks here before it looks at the values, so a failure wins over a value
    // set for the same text.
    conditionFailures_[condition] = hr;
}

// --- Variables ----------------------------------------------------------------------------------------------

void BundleEngineDouble::SetNumeric(const std::wstring& name, LONGLONG value) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Only the field that matches the type carries the value; the others are zero or empty. A
    // write replaces the variable entirely, so it may change its type.
    variables_[name] = Variable{Variable::Type::Numeric, value, {}, 0};
}

void BundleEngineDouble::SetString(const std::wstring& name, const std::wstring& value) {
    std::lock_guard<std::mutex> guard(mutex_);
    variables_[name] = Variable{Variable::Type::String, 0, value, 0};
}

void BundleEngineDouble::SetVersion(const std::wstring& name, DWORD64 value) {
    std::lock_guard<std::mutex> guard(mutex_);
    variables_[name] = Variable{Variable::Type::Version, 0, {}, value};
}

void BundleEngineDouble::RemoveVariable(const std::wstring& name) {
    std::lock_guard<std::mutex> guard(mutex_);
    variables_.erase(name);
}

bool BundleEngineDouble::HasVariable(const std::wstring& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return variables_.count(name) != 0;
}

std::optional<LONGLONG> BundleEngineDouble::Numeric(const std::wstring& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    LONGLONG value = 0;
    // The test's own view of the variable: failures set with SetVariableFailure and scripted
    // throws do not apply here, so a test can check the stored value while the application's reads
    // fail. No value means unset or not convertible.
    if (FAILED(NumericOf(name, &value))) return std::nullopt;
    return value;
}

std::optional<std::wstring> BundleEngineDouble::String(const std::wstring& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return StringForm(name, nullptr);
}

std::optional<DWORD64> BundleEngineDouble::Version(const std::wstring& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    DWORD64 value = 0;
    if (FAILED(VersionOf(name, &value))) return std::nullopt;
    return value;
}

void BundleEngineDouble::SetVariableFailure(const std::wstring& name, HRESULT hr) {
    std::lock_guard<std::mutex> guard(mutex_);
    // A success code takes the failure away again. This concerns only the three GetVariable
    // methods; refused writes come from the script, and FormatString still sees the stored value.
    if (SUCCEEDED(hr))
        variableFailures_.erase(name);
    else
        variableFailures_[name] = hr;
}

// Caller holds the lock.
std::optional<std::wstring> BundleEngineDouble::StringForm(const std::wstring& name, HRESULT* failure) const {
    // Each type has a text form, so an unknown name is the failure to expect here, never a type
    // mismatch. *failure is written only then; a caller that wants it sets it beforehand.
    const auto it = variables_.find(name);
    if (it == variables_.end()) {
        if (failure) *failure = kNotFound;
        return std::nullopt;
    }
    const Variable& v = it->second;
    switch (v.type) {
        case Variable::Type::Numeric:
            return fmt::Format(L"%lld", static_cast<long long>(v.numeric));
        case Variable::Type::String:
            return v.string;
        case Variable::Type::Version:
            return VersionText(v.version);
    }
    return std::nullopt;
}

// Caller holds the lock. [Name] becomes the variable's value (empty when unset); [\x] becomes x.
std::wstring BundleEngineDouble::FormatText(const std::wstring& text) const {
    // One pass from left to right; inserted values are not scanned again, so a value that itself
    // contains "[B]" stays as it is. With A set to 5, "[A] and [\[]" becomes "5 and [".
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == L'[') {
            const size_t close = text.find(L']', i + 1);
            if (close != std::wstring::npos) {
                const std::wstring inner = text.substr(i + 1, close - i - 1);
                if (inner.size() == 2 && inner[0] == L'\\') {
                    out += inner[1];
                    i = close + 1;
                    continue;
                }
                bool isName = !inner.empty();
                // Only letters, digits, underscore and dot make a name, so "[a b]" is ordinary
                // text and is kept.
                for (wchar_t c : inner)
                    if (!(iswalnum(c) || c == L'_' || c == L'.')) isName = false;
                if (isName) {
                    if (auto value = StringForm(inner, nullptr)) out += *value;
                    i = close + 1;
                    continue;
                }
            }
        }
        // Copies one character only, even when a bracket did not qualify, so that a later bracket
        // still gets its turn: with B set to 5, "[a [B]]" becomes "[a 5]".
        out += text[i++];
    }
    return out;
}

HRESULT BundleEngineDouble::NumericOf(const std::wstring& name, LONGLONG* value) const {
    // The caller holds the lock. A string converts only when all of it is a number, and a version
    // gives its 64-bit value unchanged. On kNotFound or kTypeMismatch *value is not touched.
    const auto it = variables_.find(name);
    if (it == variables_.end()) return kNotFound;
    const Variable& v = it->second;
    switch (v.type) {
        case Variable::Type::Numeric:
            *value = v.numeric;
            return S_OK;
        case Variable::Type::String:
            return ParseNumber(v.string, value) ? S_OK : kTypeMismatch;
        case Variable::Type::Version:
            *value = static_cast<LONGLONG>(v.version);
            return S_OK;
    }
    return E_UNEXPECTED;
}

HRESULT BundleEngineDouble::VersionOf(const std::wstring& name, DWORD64* value) const {
    // The counterpart of NumericOf, under the same lock. A number is taken bit for bit as the
    // version's 64-bit value rather than as a major version; a string has to pass ParseVersion.
    const auto it = variables_.find(name);
    if (it == variables_.end()) return kNotFound;
    const Variable& v = it->second;
    switch (v.type) {
        case Variable::Type::Version:
            *value = v.version;
            return S_OK;
        case Variable::Type::Numeric:
            *value = static_cast<DWORD64>(v.numeric);
            return S_OK;
        case Variable::Type::String:
            return ParseVersion(v.string, value) ? S_OK : kTypeMismatch;
    }
    return E_UNEXPECTED;
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::GetVariableNumeric(LPCWSTR wzVariable, LONGLONG* pllValue) {
    ThrowIfScripted(L"GetVariableNumeric");
    if (!wzVariable || !pllValue) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    // Counts how often other threads look at the elevation state, which shows that somebody is
    // watching it. The count comes before the failure check, so a read that is made to fail counts
    // as well.
    if (std::wstring(wzVariable) == bundle_variables::kWixBundleElevated && ::GetCurrentThreadId() != engineThreadId_) {
        ++elevatedWatches_;
        changed_.notify_all();
    }
    // Checked before the variable is looked up, so a scripted failure also hits a name that was
    // never set.
    if (const auto f = variableFailures_.find(wzVariable); f != variableFailures_.end()) {
        *pllValue = kJunkNumber;
        return f->second;
    }
    return NumericOf(wzVariable, pllValue);
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::GetVariableString(LPCWSTR wzVariable, LPWSTR wzValue, DWORD* pcchValue) {
    ThrowIfScripted(L"GetVariableString");
    if (!wzVariable || !pcchValue) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    if (const auto f = variableFailures_.find(wzVariable); f != variableFailures_.end()) {
        // The fill covers *pcchValue characters, so the caller must give the buffer's true size
        // even on a path that fails. The count itself stays unchanged.
        if (wzValue) std::wmemset(wzValue, kJunkCharacter, *pcchValue);  // not even terminated
        return f->second;
    }
    HRESULT failure = S_OK;
    const auto value = StringForm(wzVariable, &failure);
    if (!value) return failure;
    // A null buffer is a valid question for the size here, which is why the argument check above
    // lets it pass.
    return CopyOut(*value, wzValue, pcchValue);
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::GetVariableVersion(LPCWSTR wzVariable, DWORD64* pqwValue) {
    ThrowIfScripted(L"GetVariableVersion");
    if (!wzVariable || !pqwValue) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    if (const auto f = variableFailures_.find(wzVariable); f != variableFailures_.end()) {
        *pqwValue = static_cast<DWORD64>(kJunkNumber);
        return f->second;
    }
    return VersionOf(wzVariable, pqwValue);
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::FormatString(LPCWSTR wzIn, LPWSTR wzOut, DWORD* pcchOut) {
    ThrowIfScripted(L"FormatString");
    if (!wzIn || !pcchOut) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    // The text is formatted anew on each call. If another thread lengthens a variable between the
    // sizing call and the copying call, the second one returns kMoreData again with the new size.
    return CopyOut(FormatText(wzIn), wzOut, pcchOut);
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::EvaluateCondition(LPCWSTR wzCondition, BOOL* pf) {
    ThrowIfScripted(L"EvaluateCondition");
    if (!wzCondition || !pf) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(mutex_);
    if (const auto f = conditionFailures_.find(wzCondition); f != conditionFailures_.end()) {
        *pf = static_cast<BOOL>(kJunkNumber);
        return f->second;
    }
    // A value set by the test is used next; expressions are never worked out here.
    if (const auto it = conditions_.find(wzCondition); it != conditions_.end()) {
        *pf = it->second ? TRUE : FALSE;
        return S_OK;
    }
    // Without a set value the condition is read as a variable's name, true when its text is
    // neither empty nor exactly "0". A numeric 0 is false, a string "00" is true, and an unset
    // name is false. An expression such as "A AND B" is therefore false unless the test sets it.
    const auto value = StringForm(wzCondition, nullptr);
    *pf = (value && !value->empty() && *value != L"0") ? TRUE : FALSE;
    return S_OK;
}

HRESULT BundleEngineDouble::RefusedWrite(const wchar_t* name, const wchar_t* operation) {
    // Takes the lock and gives it back before the caller stores the value, because SetNumeric,
    // SetString and RemoveVariable lock the same mutex. The first entry for the name decides.
    std::lock_guard<std::mutex> guard(mutex_);
    for (const auto& [variable, hr] : script_.variableWriteFailures) {
        if (variable != name) continue;
        // Before the run starts a refusal is returned but leaves no engine line, as for requests.
        if (result_.started)
            AppendEngineLine(
                fmt::Format(L"%ls(%ls) refused, 0x%08lX", operation, name, static_cast<unsigned long>(hr)));
        return hr;
    }
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::SetVariableNumeric(LPCWSTR wzVariable, LONGLONG llValue) {
    ThrowIfScripted(L"SetVariableNumeric");
    if (!wzVariable || !*wzVariable) return E_INVALIDARG;
    // The test's own SetNumeric skips this check, so a test can always prepare a variable that the
    // application may not write.
    if (const HRESULT refused = RefusedWrite(wzVariable, L"SetVariableNumeric"); FAILED(refused)) return refused;
    SetNumeric(wzVariable, llValue);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::SetVariableString(LPCWSTR wzVariable, LPCWSTR wzValue) {
    ThrowIfScripted(L"SetVariableString");
    if (!wzVariable || !*wzVariable) return E_INVALIDARG;
    if (const HRESULT refused = RefusedWrite(wzVariable, L"SetVariableString"); FAILED(refused)) return refused;
    // Null and empty differ: null makes HasVariable false, while an empty string leaves a variable
    // that exists with no text.
    if (!wzValue)
        RemoveVariable(wzVariable);  // the engine unsets a variable given no value
    else
        SetString(wzVariable, wzValue);
    return S_OK;
}

// --- The log ------------------------------------------------------------------------------------------------

HRESULT STDMETHODCALLTYPE BundleEngineDouble::Log(BOOTSTRAPPER_LOG_LEVEL level, LPCWSTR wzMessage) {
    ThrowIfScripted(L"Log");
    std::lock_guard<std::mutex> guard(mutex_);
    // A null message is kept as an empty line, since building a wstring from null would be
    // undefined.
    log_.push_back(LogLine{level, wzMessage ? wzMessage : L""});
    return S_OK;
}

void BundleEngineDouble::EngineLog(const std::wstring& text) {
    std::lock_guard<std::mutex> guard(mutex_);
    AppendEngineLine(text);
}

void BundleEngineDouble::AppendEngineLine(const std::wstring& text) {
    // The caller holds the lock; EngineLog is the form for callers that do not. The prefix tells
    // the engine's own lines from those that came in through Log, while both share one list and so
    // keep their order.
    log_.push_back(LogLine{BOOTSTRAPPER_LOG_LEVEL_STANDARD, L"Engine: " + text});
}

std::vector<BundleEngineDouble::LogLine> BundleEngineDouble::LogLines() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return log_;
}

std::wstring BundleEngineDouble::LogText() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::wstring out;
    // A line reads like "[standard] Engine: Detect requested".
    for (const auto& line : log_) out += fmt::Format(L"[%ls] %ls\n", LevelName(line.level), line.text.c_str());
    return out;
}

bool BundleEngineDouble::LogContains(const std::wstring& part) const { return LogCount(part) != 0; }

size_t BundleEngineDouble::LogCount(const std::wstring& part) const {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t n = 0;
    // Counts lines rather than occurrences: a line that contains the part twice counts once. The
    // level is not searched, only the text, which includes the "Engine: " prefix.
    for (const auto& line : log_)
        if (line.text.find(part) != std::wstring::npos) ++n;
    return n;
}

// --- Requests -----------------------------------------------------------------------------------------------

HRESULT BundleEngineDouble::RecordRequest(RequestKind kind, DWORD value, HRESULT result) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Recorded whatever becomes of it, refused and ignored requests included, with the calling
        // thread, so tests can check who asked for what and when.
        requests_.push_back(Request{kind, value, ::GetCurrentThreadId(), result});
        // Keeps the number of elevation reads made up to this request, so later reads can be told
        // from earlier ones. Both values change under the same lock, so no read slips in between.
        if (kind == RequestKind::Elevate) watchesAtElevate_ = elevatedWatches_;
        if (result_.ended) {
            // Added directly, because AddViolation would lock the mutex that is already held here.
            violations_.push_back(fmt::Format(L"%ls requested after the run ended", RequestKindName(kind)));
        } else if (result_.started) {
            // Only a running engine acts (and speaks); a real engine ignores further requests once it quits.
            const std::wstring what = RequestKindName(kind) + std::wstring(L" requested") + RequestDetail(kind, value);
            // A refused request makes no job. A refused Quit does not set quitting_ either, so the
            // run goes on and later requests still count.
            if (FAILED(result))
                AppendEngineLine(
                    fmt::Format(L"%ls; refused, 0x%08lX", what.c_str(), static_cast<unsigned long>(result)));
            else if (quitting_)
                AppendEngineLine(what + L"; ignored after Quit");
            else {
                AppendEngineLine(what);
                // Only this branch gives the run something to do. After an accepted Quit, a Plan
                // is still recorded and returns its scripted result, but it is logged as ignored
                // and no job follows. Before the run starts, a request is recorded without a log
                // line or a job.
                jobs_.push_back(Job{kind, value});
                if (kind == RequestKind::Quit) quitting_ = true;
            }
        }
    }
    // Notified after the lock is released, so a woken thread does not run straight into it, and
    // for every request, because WaitForRequest counts the ignored ones too.
    changed_.notify_all();
    return result;
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::Detect(HWND hwndParent) {
    ThrowIfScripted(L"Detect");
    // Window handles have only 32 significant bits, even in 64-bit Windows, so the cast to DWORD
    // loses nothing. Script() has released the lock by the time RecordRequest takes it.
    return RecordRequest(RequestKind::Detect, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(hwndParent)),
                         Script().detectRequestResult);
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::Plan(BOOTSTRAPPER_ACTION action) {
    ThrowIfScripted(L"Plan");
    return RecordRequest(RequestKind::Plan, static_cast<DWORD>(action), Script().planRequestResult);
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::Elevate(HWND hwndParent) {
    ThrowIfScripted(L"Elevate");
    // One copy serves both reads below, so the outcome and its error belong to the same script
    // even if the test replaces it meanwhile.
    const BundleScript script = Script();
    // Only Refused fails the request itself; with any other outcome the request is accepted here.
    const HRESULT hr = script.elevation == ElevationOutcome::Refused ? script.elevationError : S_OK;
    return RecordRequest(RequestKind::Elevate, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(hwndParent)), hr);
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::Apply(HWND hwndParent) {
    ThrowIfScripted(L"Apply");
    return RecordRequest(RequestKind::Apply, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(hwndParent)),
                         Script().applyRequestResult);
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::Quit(DWORD dwExitCode) {
    ThrowIfScripted(L"Quit");
    return RecordRequest(RequestKind::Quit, dwExitCode, Script().quitRequestResult);
}

std::vector<BundleEngineDouble::Request> BundleEngineDouble::Requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

size_t BundleEngineDouble::RequestCount(RequestKind kind) const {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t n = 0;
    for (const auto& r : requests_)
        if (r.kind == kind) ++n;
    return n;
}

bool BundleEngineDouble::WaitForRequest(RequestKind kind, size_t count, DWORD timeoutMs) const {
    std::unique_lock<std::mutex> guard(mutex_);
    // Counts from the first request on, not from this call: with two Plans already recorded,
    // waiting for 2 returns at once and waiting for 3 needs one more. The predicate runs under the
    // lock, so no request is missed between the check and the sleep. False means that the time ran
    // out.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        size_t n = 0;
        for (const auto& r : requests_)
            if (r.kind == kind) ++n;
        return n >= count;
    });
}

// --- Slots the system never calls ---------------------------------------------------------------------------

HRESULT BundleEngineDouble::Forbidden(int slot, const wchar_t* name) {
    // The slot is the method's position in the interface's table, counted from 0 with the three
    // IUnknown methods first, so GetPackageCount is 3. The call gets an ordinary error back, and
    // the violation stays for the test to find.
    AddViolation(fmt::Format(L"engine slot %d (%ls) was called; the system must never call it", slot, name));
    return E_NOTIMPL;
}

void BundleEngineDouble::ThrowIfScripted(const wchar_t* method) {
    std::optional<PeerThrow> kind;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (const auto& t : script_.throws) {
            // The first entry that fits wins. Entries are not used up, so the method throws on
            // each matching call until the script changes. An entry for other threads only lets
            // the engine thread through.
            if (t.method != method || (t.offEngineThreadOnly && ::GetCurrentThreadId() == engineThreadId_)) continue;
            kind = t.kind;
            AppendEngineLine(fmt::Format(L"%ls threw %ls into its caller", method,
                                         t.kind == PeerThrow::Allocation ? L"std::bad_alloc" : L"std::runtime_error"));
            break;
        }
    }
    // Thrown once the lock is free. Interface methods call this first, before they check arguments
    // or lock, so a scripted throw leaves their state unchanged but for the log line above.
    if (kind) ThrowAsPeer(*kind);
}

HRESULT STDMETHODCALLTYPE BundleEngineDouble::GetPackageCount(DWORD*) { return Forbidden(3, L"GetPackageCount"); }
HRESULT STDMETHODCALLTYPE BundleEngineDouble::EscapeString(LPCWSTR, LPWSTR, DWORD*) {
    return Forbidden(8, L"EscapeString");
}
HRESULT STDMETHODCALLTYPE BundleEngineDouble::SendEmbeddedError(DWORD, LPCWSTR, DWORD, int*) {
    return Forbidden(11, L"SendEmbeddedError");
}
HRESULT STDMETHODCALLTYPE BundleEngineDouble::SendEmbeddedProgress(DWORD, DWORD, int*) {
    return Forbidden(12, L"SendEmbeddedProgress");
}
HRESULT STDMETHODCALLTYPE BundleEngineDouble::SetUpdate(LPCWSTR, LPCWSTR, DWORD64, BOOTSTRAPPER_UPDATE_HASH_TYPE, BYTE*,
                                                        DWORD) {
    return Forbidden(13, L"SetUpdate");
}
HRESULT STDMETHODCALLTYPE BundleEngineDouble::SetLocalSource(LPCWSTR, LPCWSTR, LPCWSTR) {
    return Forbidden(14, L"SetLocalSource");
}
HRESULT STDMETHODCALLTYPE BundleEngineDouble::SetDownloadSource(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR) {
    return Forbidden(15, L"SetDownloadSource");
}
HRESULT STDMETHODCALLTYPE BundleEngineDouble::SetVariableVersion(LPCWSTR, DWORD64) {
    return Forbidden(18, L"SetVariableVersion");
}
HRESULT STDMETHODCALLTYPE BundleEngineDouble::CloseSplashScreen() { return Forbidden(19, L"CloseSplashScreen"); }
HRESULT STDMETHODCALLTYPE BundleEngineDouble::LaunchApprovedExe(HWND, LPCWSTR, LPCWSTR, DWORD) {
    return Forbidden(25, L"LaunchApprovedExe");
}

// --- Records ------------------------------------------------------------------------------------------------

std::vector<std::wstring> BundleEngineDouble::Violations() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return violations_;
}

std::wstring BundleEngineDouble::ViolationText() const {
    std::wstring out;
    // Violations() locks and returns a copy, so this method must not hold the lock itself.
    for (const auto& v : Violations()) out += v + L"\n";
    return out;
}

void BundleEngineDouble::AddViolation(const std::wstring& text) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        violations_.push_back(text);
    }
    changed_.notify_all();
}

std::vector<BundleEngineDouble::CallbackRecord> BundleEngineDouble::Callbacks() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // Returned by value, so a test can go through the records while the run is still adding to
    // them.
    return callbacks_;
}

std::vector<std::wstring> BundleEngineDouble::CallbackNames() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::wstring> names;
    for (const auto& c : callbacks_) names.push_back(c.name);
    return names;
}

std::vector<int> BundleEngineDouble::AnswersOf(const std::wstring& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    // The answers come in the order of the calls. The answer field is taken from each record of
    // that name without a look at hasAnswer, which CallbackText does respect.
    std::vector<int> answers;
    for (const auto& c : callbacks_)
        if (c.name == name) answers.push_back(c.answer);
    return answers;
}

size_t BundleEngineDouble::CallbackCount(const std::wstring& name) const {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t n = 0;
    for (const auto& c : callbacks_)
        if (c.name == name) ++n;
    return n;
}

std::wstring BundleEngineDouble::CallbackText() const {
    std::wstring out;
    for (const auto& c : Callbacks()) {
        out += c.name + L"(" + c.args + L")";
        // OnStartup answers with an HRESULT, shown in hexadecimal, so S_OK reads "-> 0x00000000";
        // other answers are shown by name. A callback without an answer ends after its arguments.
        if (c.hasAnswer)
            out += c.name == L"OnStartup" ? fmt::Format(L" -> 0x%08lX", static_cast<unsigned long>(c.answer))
                                          : std::wstring(L" -> ") + AnswerName(c.answer);
        out += L"\n";
    }
    return out;
}

BundleEngineDouble::RunResult BundleEngineDouble::Result() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // A snapshot: taken during a run, it shows the state so far and does not follow later changes.
    return result_;
}
