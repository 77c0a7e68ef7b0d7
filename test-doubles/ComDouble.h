#pragma once
// IUnknown for a double that implements one COM-style interface: interlocked reference counting that deletes the
// object at zero, and QueryInterface answering IUnknown and that interface. Created with one reference.
#include <windows.h>
#include <objbase.h>

template <typename Interface, const IID& InterfaceId>
class ComDouble : public Interface {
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
        const LONG n = ::InterlockedDecrement(&references_);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

protected:
    ComDouble() = default;
    // Virtual, so that the last Release destroys the whole double; its slots follow the interface's own.
    virtual ~ComDouble() = default;

private:
    LONG references_ = 1;
};
