#pragma once
// Our declaration of the interface of Verbisk.dll, the outside text-lookup library. A plain object with
// virtual member functions (no IUnknown, no reference count): the library owns it and never unloads.
// Slots are counted from 0; results of slots 1, 2, 3 and 5 are ignored by every caller.
#include <windows.h>

struct IVerbisk {
    virtual void Reserved0() = 0;                                                   // 0: never called
    virtual int SetLanguage(const wchar_t* language) = 0;                           // 1: three lower-case letters
    virtual int SetMode(int mode) = 0;                                              // 2: called with 1 after slot 3
    virtual int Initialize(const wchar_t* application, const wchar_t* folder) = 0;  // 3: "setup", the texts' folder
    virtual void Reserved4() = 0;                                                   // 4: never called
    virtual int AddResourceLibrary(HMODULE module, const wchar_t* name,             // 5: a resource library's texts
                                   const wchar_t* folder) = 0;
    // 6: the text for key; null when there is none, ".EMPTY." for an empty text. The library owns the text.
    virtual const wchar_t* GetText(const wchar_t* context, const wchar_t* key, const wchar_t* defaultText) = 0;

protected:
    ~IVerbisk() = default;  // never deleted through this interface
};

// The library's one export, found by name: the process-wide interface object, or null when unavailable.
inline constexpr char kGetVerbiskInterfaceExport[] = "GetVerbiskInterface";
using GetVerbiskInterfaceFunction = IVerbisk* (*)();

// The text that stands for an empty text in the answers of GetText.
inline constexpr wchar_t kVerbiskEmptyText[] = L".EMPTY.";
