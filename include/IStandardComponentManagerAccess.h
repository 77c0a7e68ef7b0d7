#pragma once
// What the setup manager asks of the component manager through an interface. Stays inside the library: the
// IUnknown slots are COM calls, the rest ordinary member calls.
#include <windows.h>
#include <objbase.h>
#include <string>
#include <vector>

// {755D9410-035B-4D22-A2B1-AA50CC24323D}
inline constexpr IID IID_IStandardComponentManagerAccess = {
    0x755D9410, 0x035B, 0x4D22, {0xA2, 0xB1, 0xAA, 0x50, 0xCC, 0x24, 0x32, 0x3D}};

struct IStandardComponentManagerAccess : public IUnknown {
    virtual HRESULT GetComponentAlreadyInstalled(LPCWSTR id, bool* installed) = 0;               // 3
    virtual HRESULT IterateComponentGroup(LPCWSTR groupId, std::vector<std::wstring>* ids) = 0;  // 4
    virtual HRESULT GetComponentRequested(LPCWSTR id, bool* requested) = 0;                      // 5
    virtual HRESULT SetComponentRequested(LPCWSTR id, bool requested) = 0;                       // 6
    virtual HRESULT GetComponentLanguageCode(LPCWSTR id, std::wstring* code) = 0;                // 7
};
