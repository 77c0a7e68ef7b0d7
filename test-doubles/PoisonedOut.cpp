#include "PoisonedOut.h"

#include <objidl.h>

namespace {

constexpr SIZE_T kRegionBytes = 0x10000;
constexpr SIZE_T kTextOffset = 0x100;

volatile LONG g_uses = 0;

HRESULT Used() {
    ::InterlockedIncrement(&g_uses);
    return E_UNEXPECTED;
}

class PoisonedConfig final : public IStandardUIConfig {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        if (object) *object = nullptr;
        return Used();
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        Used();
        return 1;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        Used();
        return 1;
    }
    HRESULT STDMETHODCALLTYPE DisplayRemoveUserSettingsOption(VARIANT_BOOL) override { return Used(); }
    HRESULT STDMETHODCALLTYPE SetUILanguage(LPCWSTR) override { return Used(); }
    HRESULT STDMETHODCALLTYPE EnableSetupLanguageSelection(VARIANT_BOOL, VARIANT_BOOL) override { return Used(); }
    HRESULT STDMETHODCALLTYPE EnableNARV2018Selection(VARIANT_BOOL) override { return Used(); }
    HRESULT STDMETHODCALLTYPE EnableNARV2019Selection(VARIANT_BOOL) override { return Used(); }
    HRESULT STDMETHODCALLTYPE DisplayPrimaryLanguageInfo(VARIANT_BOOL) override { return Used(); }
};

PoisonedConfig g_config;

char* TextRegion() {
    // Reserved, never committed: the length before the text and the text itself are out of reach alike.
    static char* const region = static_cast<char*>(::VirtualAlloc(nullptr, kRegionBytes, MEM_RESERVE, PAGE_NOACCESS));
    return region;
}

bool InTextRegion(void* p) {
    const char* region = TextRegion();
    return region && p >= region && p < region + kRegionBytes;
}

// Freeing a text that no allocator made is silently ignored by some allocators (Wine's among them): the task
// allocator's spy sees the attempt all the same. Everything else passes through unchanged.
class TextFreeWatch final : public IMallocSpy {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IMallocSpy)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IMallocSpy*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T cbRequest) override { return cbRequest; }
    void* STDMETHODCALLTYPE PostAlloc(void* actual) override { return actual; }
    void* STDMETHODCALLTYPE PreFree(void* request, BOOL) override { return Seen(request); }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* request, SIZE_T cbRequest, void** newRequest, BOOL) override {
        *newRequest = Seen(request);
        return cbRequest;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* actual, BOOL) override { return actual; }
    void* STDMETHODCALLTYPE PreGetSize(void* request, BOOL) override { return Seen(request); }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T cbActual, BOOL) override { return cbActual; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* request, BOOL) override { return Seen(request); }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int actual) override { return actual; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

private:
    static void* Seen(void* request) {
        if (InTextRegion(request)) Used();
        return request;
    }
};

TextFreeWatch g_watch;

// For the life of the process. One allocation right after registering: Wine's spy bookkeeping reads its list of
// watched blocks on every free and size query, and that list exists only after a first allocation.
bool WatchTextFrees() {
    if (FAILED(::CoRegisterMallocSpy(&g_watch))) return false;
    ::CoTaskMemFree(::CoTaskMemAlloc(1));
    return true;
}

}  // namespace

IStandardUIConfig* PoisonedUIConfig() { return &g_config; }

long PoisonedUses() { return ::InterlockedCompareExchange(&g_uses, 0, 0); }

void ForgetPoisonedUses() { ::InterlockedExchange(&g_uses, 0); }

BSTR PoisonedText() {
    static const bool watched = WatchTextFrees();
    (void)watched;
    char* region = TextRegion();
    return region ? reinterpret_cast<BSTR>(region + kTextOffset) : nullptr;
}
