#pragma once
// IUnknown for an object that implements one COM-style interface: interlocked reference counting that deletes
// the object at zero, and QueryInterface answering IUnknown and that interface. Every object starts at zero
// references and is made with MakeComObject, whose counted pointer holds the first one.
//   class StandardLogging final : public ComObject<StandardLogging, IStandardLogging, IID_IStandardLogging> {...};
// Self may declare OnFinalRelease() to run work before the last reference deletes it. An object with a second
// interface derives from it too, answers it in its own QueryInterface and forwards AddRef and Release here.
#include <windows.h>
#include <objbase.h>
#include <new>
#include <utility>
#include "common/Raii.h"

template <typename Self, typename Interface, const IID& InterfaceId>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, InterfaceId)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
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
    LONG references_ = 0;
};

// The one way to make a COM-style object: a counted pointer holding the first reference, empty when out of memory.
//   auto manager = MakeComObject<NARVSetupManager>();
//   if (!manager) return E_OUTOFMEMORY;
template <typename T, typename... Args>
raii::ComPtr<T> MakeComObject(Args&&... args) {
    return raii::ComPtr<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}

// IUnknown for an object that implements two COM-style interfaces; the first one also answers IUnknown.
//   class UIMTAThreadManager final
//       : public ComObject2<UIMTAThreadManager, IUIMTALogging, IID_IUIMTALogging, IUIMTACallback, IID_IUIMTACallback>
// Self may declare OnFinalRelease() as for ComObject; Self's destructor must be reachable from here (a friend or a
// virtual destructor in a base that derives from this).
template <typename Self, typename First, const IID& FirstId, typename Second, const IID& SecondId>
class ComObject2 : public First, public Second {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, FirstId)) {
            *object = static_cast<First*>(this);
        } else if (IsEqualIID(riid, SecondId)) {
            *object = static_cast<Second*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(::InterlockedIncrement(&references_)); }

    ULONG STDMETHODCALLTYPE Release() override {
        const LONG references = ::InterlockedDecrement(&references_);
        if (references == 0) {
            Self* self = static_cast<Self*>(this);
            self->OnFinalRelease();
            delete self;
        }
        return static_cast<ULONG>(references);
    }

protected:
    ComObject2() noexcept = default;
    ComObject2(const ComObject2&) = delete;
    ComObject2& operator=(const ComObject2&) = delete;
    ~ComObject2() = default;

    void OnFinalRelease() noexcept {}

private:
    LONG references_ = 0;
};
