// Owners of the Windows resources Tidewell uses, with the shape of the shared wrappers in common/Raii.h
// (get, put, reset, release). That header cannot be included yet: FreeModule is a macro of the Windows
// headers and INVALID_HANDLE_VALUE is no constant template argument for GCC. Once it is mended these
// names can become aliases of its types.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace tidewell {

// Owner of a handle-like value; Traits gives Invalid() and Close(value).
template <typename Traits>
class Unique
{
public:
    using Value = decltype(Traits::Invalid());

    Unique() noexcept = default;
    explicit Unique(Value value) noexcept : value_(value) {}
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    Unique(Unique&& other) noexcept : value_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    ~Unique() { reset(); }

    Value get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Traits::Invalid(); }
    Value* put() noexcept
    {
        reset();
        return &value_;
    }
    Value release() noexcept { return std::exchange(value_, Traits::Invalid()); }
    void reset(Value value = Traits::Invalid()) noexcept
    {
        const Value old = std::exchange(value_, value);
        if (old != Traits::Invalid())
            Traits::Close(old);
    }

private:
    Value value_ = Traits::Invalid();
};

struct HandleTraits
{
    static HANDLE Invalid() noexcept { return nullptr; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct FileHandleTraits
{
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::CloseHandle(h); }
};
struct FindTraits
{
    static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(HANDLE h) noexcept { ::FindClose(h); }
};
struct RegKeyTraits
{
    static HKEY Invalid() noexcept { return nullptr; }
    static void Close(HKEY k) noexcept { ::RegCloseKey(k); }
};
struct LocalTraits
{
    static HLOCAL Invalid() noexcept { return nullptr; }
    static void Close(HLOCAL p) noexcept { ::LocalFree(p); }
};

using UniqueHandle = Unique<HandleTraits>;           // processes, threads
using UniqueFileHandle = Unique<FileHandleTraits>;   // CreateFile results
using UniqueFind = Unique<FindTraits>;
using RegKey = Unique<RegKeyTraits>;
using UniqueLocal = Unique<LocalTraits>;

// COM on the calling thread for the owner's lifetime.
class CoInit
{
public:
    CoInit() noexcept : hr_(::CoInitialize(nullptr)) {}
    ~CoInit()
    {
        if (SUCCEEDED(hr_))
            ::CoUninitialize();
    }
    CoInit(const CoInit&) = delete;
    CoInit& operator=(const CoInit&) = delete;

private:
    HRESULT hr_;
};

} // namespace tidewell
