#pragma once
// The product's setup manager below the product layer: it switches the framework's language handling on and
// answers its questions for the product. What the bundle defines comes from bundle variables, what an earlier
// install stored from the product's registry key (NARVSetupManagerBaseStorage.cpp), and the final setup
// languages give the product languages, the primary language and the start components. Primwick runs this
// class as it is; Corvane runs the product layer above it.
#include <string>

#include "app/StandardSetupManager.h"

class NARVSetupManagerBase : public StandardSetupManager {
public:
    NARVSetupManagerBase() = default;
    ~NARVSetupManagerBase() override;

    // The id of the product's main package: NARV64PackageId on 64-bit Windows, else NARV32PackageId.
    HRESULT GetProductPackageId(std::wstring* id);

    bool AreSetupLanguagesSupported() override;
    HRESULT GetSupportedSetupLanguages(std::wstring* languages) override;
    HRESULT SaveSetupLanguages(const LanguageList& languages) override;
    HRESULT GetSavedSetupLanguages(LanguageList* languages) override;
    HRESULT IsProductInstalled(bool* installed) override;
    HRESULT OnUpdatedSetupLanguages(const LanguageSet& setupLanguages) override;
    HRESULT GetDefinedSetupLanguages(LanguageList* languages) override;
    bool IsSetupLanguageSelectionEnabled(bool* allowSeveral) override;
    HRESULT EnsureEnglishSetupLanguage(LanguageList* languages) override;
    HRESULT SaveInstallerUILanguage(const std::wstring& language) override;
    HRESULT GetSavedInstallerUILanguage(std::wstring* language) override;
    bool ShouldDisplayPrimaryLanguageInfo() override;

private:
    // Sets "<product package id><suffix>" to value; the failing step's line is the caller's.
    HRESULT SetProductPackageVariable(const wchar_t* suffix, const std::wstring& value, const wchar_t* idFailedLine,
                                      const wchar_t* setFailedLine);
    HRESULT ReadSavedSetupLanguages(LanguageList* languages);
    HRESULT ReadSavedInstallerUILanguage(std::wstring* language);

    bool selectionSwitchRead_ = false;
    bool selectionEnabled_ = false;
};
