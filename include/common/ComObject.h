#pragma once
// IUnknown for an object that implements one or more COM-style interfaces: interlocked reference counting that
// deletes the object at zero, and QueryInterface answering IUnknown (through the first interface) and each
// interface. Every object starts at zero references and is made with MakeComObject, whose counted pointer holds
// the first one.
//   class StandardLogging final : public ComObject<StandardLogging, IStandardLogging, IID_IStandardLogging> {...};
//   class UIBase : public ComObject<UIBase, IStandardUI, IID_IStandardUI,
//                                   ComInterface<IStandardUIConfig, IID_IStandardUIConfig>> {...};
// Self may declare OnFinalRelease() to run work before the last reference deletes it; Self's destructor must be
// reachable from here (a friend, or a virtual destructor in a base that derives from this).
#include <windows.h>
#include <objbase.h>
#include <new>
#include <utility>
#include "common/Raii.h"

// A further interface of an object, with its identifier: ComObject<Self, First, IID_First, ComInterface<Second,
// IID_Second>, ...>.
template <typename Interface, const IID& InterfaceId>
struct ComInterface {
    using Type = Interface;
    static const IID& Id() noexcept { return InterfaceId; }
};

template <typename Self, typename Interface, const IID& InterfaceId, typename... More>
class ComObject : public Interface, public More::Type... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, InterfaceId)) {
            *object = static_cast<Interface*>(this);
        } else if (!(Answers<More>(riid, object) || ...)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }

    ULONG STDMETHODCALLTYPE Release() override {
        const LONG references = DropReference();
        if (references == 0) {
            Self* self = static_cast<Self*>(this);
            self->OnFinalRelease();
            delete self;
        }
        return static_cast<ULONG>(references);
    }

protected:
    ComObject() noexcept = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    ~ComObject() = default;  // Self owns the destructor (virtual where classes derive from it)

    void OnFinalRelease() noexcept {}

    // The decrement alone, for an object that watches its count under a lock of its own and then deletes itself
    // at zero.
    LONG DropReference() noexcept { return ::InterlockedDecrement(&references_); }

private:
    template <typename Entry>
    bool Answers(REFIID riid, void** object) noexcept {
        if (!IsEqualIID(riid, Entry::Id())) return false;
        *object = static_cast<typename Entry::Type*>(this);
        return true;
    }

    LONG references_ = 0;
};

// The one way to make a COM-style object: a counted pointer holding the first reference, empty when out of memory.
//   auto manager = MakeComObject<NARVSetupManager>();
//   if (!manager) return E_OUTOFMEMORY;
template <typename T, typename... Args>
raii::ComPtr<T> MakeComObject(Args&&... args) {
    return raii::ComPtr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}
