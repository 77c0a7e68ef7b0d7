#pragma once
// The prerequisite user interface that Primwick creates: UIBase over the native UIManager.
#include "entry/UIBase.h"

class PrereqUI final : public UIBase {
public:
    PrereqUI() = default;

    HRESULT CreateUIManager(const wchar_t* productName, IUIMTALogging* logging, const wchar_t* folder,
                            raii::ComPtr<IUIManager>* manager) override;

private:
    ~PrereqUI() override = default;
};
