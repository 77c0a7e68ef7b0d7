// Double of Verbisk.dll. Answers the text-lookup interface and records every call, in order, as lines
// "<slot>:<arguments>"; GetVerbiskInterface itself records "get". VerbiskDoubleLog hands the record to tests.
// Environment: VERBISK_DOUBLE_NULL_CALLS=n makes the first n calls of GetVerbiskInterface answer null.
// VerbiskDoubleSetText gives a key a text of its own (null: no text), in place of the answers below.
// VerbiskDoubleOnLookup names a function that every lookup calls first, on the caller's thread, with the key
// (null: none), so a test can look at the process while the caller waits for its text. Every call holds the
// double's one lock, so a hook that waits plays a slow lookup that keeps every other caller out meanwhile.
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "IVerbisk.h"

namespace {

std::mutex g_lock;
std::wstring g_log;
std::wstring g_language;
std::wstring g_text;
std::map<std::wstring, std::optional<std::wstring>> g_texts;
void (*g_onLookup)(const wchar_t* key) = nullptr;

void Record(const std::wstring& line) { g_log += line + L"\n"; }
std::wstring Text(const wchar_t* s) { return s ? s : L"(null)"; }

class VerbiskDouble final : public IVerbisk {
public:
    void Reserved0() override {
        const std::lock_guard lock{g_lock};
        Record(L"0");
    }
    int SetLanguage(const wchar_t* language) override {
        const std::lock_guard lock{g_lock};
        Record(L"1:" + Text(language));
        g_language = language ? language : L"";
        return 0;
    }
    int SetMode(int mode) override {
        const std::lock_guard lock{g_lock};
        Record(L"2:" + std::to_wstring(mode));
        return 0;
    }
    int Initialize(const wchar_t* application, const wchar_t* folder) override {
        const std::lock_guard lock{g_lock};
        Record(L"3:" + Text(application) + L"|" + Text(folder));
        return 0;
    }
    void Reserved4() override {
        const std::lock_guard lock{g_lock};
        Record(L"4");
    }
    int AddResourceLibrary(HMODULE module, const wchar_t* name, const wchar_t* folder) override {
        const std::lock_guard lock{g_lock};
        Record(L"5:" + std::wstring(module ? L"module" : L"(null)") + L"|" + Text(name) + L"|" + Text(folder));
        return 0;
    }
    // "Missing" has no text, "Empty" an empty one; any other key answers "<language>:<key>".
    const wchar_t* GetText(const wchar_t* context, const wchar_t* key, const wchar_t* defaultText) override {
        const std::lock_guard lock{g_lock};
        Record(L"6:" + Text(context) + L"|" + Text(key) + L"|" + Text(defaultText));
        if (g_onLookup) g_onLookup(key);
        const std::wstring k = key ? key : L"";
        if (const auto set = g_texts.find(k); set != g_texts.end()) return set->second ? set->second->c_str() : nullptr;
        if (k == L"Missing") return nullptr;
        if (k == L"Empty") return kVerbiskEmptyText;
        g_text = g_language + L":" + k;
        return g_text.c_str();
    }
};

VerbiskDouble g_object;
int g_gets = 0;

}  // namespace

extern "C" IVerbisk* GetVerbiskInterface() {
    const std::lock_guard lock{g_lock};
    Record(L"get");
    const char* nullCalls = std::getenv("VERBISK_DOUBLE_NULL_CALLS");
    const int refuse = nullCalls ? std::atoi(nullCalls) : 0;
    return g_gets++ < refuse ? nullptr : &g_object;
}

// A copy taken under the lock: the record grows while lookups run on other threads.
extern "C" const wchar_t* VerbiskDoubleLog() {
    const std::lock_guard lock{g_lock};
    static std::wstring copy;
    copy = g_log;
    return copy.c_str();
}

extern "C" void VerbiskDoubleSetText(const wchar_t* key, const wchar_t* text) {
    const std::lock_guard lock{g_lock};
    if (text)
        g_texts[key] = std::wstring(text);
    else
        g_texts[key] = std::nullopt;
}

extern "C" void VerbiskDoubleOnLookup(void (*onLookup)(const wchar_t* key)) {
    const std::lock_guard lock{g_lock};
    g_onLookup = onLookup;
}
