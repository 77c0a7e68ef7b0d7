#pragma once
// The host behind Gantrel's exports: prepares the process for the user interface that follows (language,
// locale, text lookup, log, DPI awareness), shows the splash screen, and hands the bundle engine's call on to the
// managed host "mbahost.dll" from its own folder. One instance per loaded library; every operation runs on the
// bundle engine's thread that calls the exports.
#include <memory>
#include <string>

#include "IAppInfo.h"
#include "SplashScreen.h"
#include "bundle/BootstrapperApplication.h"
#include "common/FailureLog.h"
#include "common/Raii.h"

class StandardMBAHost {
public:
    static constexpr wchar_t kManagedHostFile[] = L"mbahost.dll";

    StandardMBAHost() noexcept = default;
    virtual ~StandardMBAHost();
    StandardMBAHost(const StandardMBAHost&) = delete;
    StandardMBAHost& operator=(const StandardMBAHost&) = delete;

    // Creates the logger on the engine, sets the language (SetLanguage) and, on Windows 8 or later, makes the
    // process DPI aware; keeps the application information. E_INVALIDARG for a null engine or information.
    HRESULT Initialize(IBootstrapperEngine* engine, IAppInfo* appInfo, const std::wstring& language);
    bool IsInitialized() const noexcept { return initialized_; }

    // Points the text-lookup library at the setup texts in the folder; with a language, sets the library's locale
    // from it and gives it to the text-lookup library.
    void SetLanguage(const std::wstring& moduleFolder, const std::wstring& language);

    // Makes (or remakes) the splash screen object for the folder's "splash.jpg".
    HRESULT CreateSplashScreen(const wchar_t* moduleFolder);

    // Shows the splash screen when it is enabled and wanted, then forwards the call to the managed host. Any
    // success of the managed host is S_OK; its failure is returned unchanged and closes the splash screen.
    HRESULT Create(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command,
                   IBootstrapperApplication** application);

    // Decides whether the splash screen shows (not silent, not started from another setup, no other setup
    // running) and shows it.
    HRESULT ShowSplashScreen(IBootstrapperEngine* engine, const BOOTSTRAPPER_COMMAND* command);

    // Closes the splash screen, calls the managed host's Destroy and unloads it. Nothing else changes.
    void Destroy();

private:
    HRESULT ForwardToManagedHost(const std::wstring& path, IBootstrapperEngine* engine,
                                 const BOOTSTRAPPER_COMMAND* command, IBootstrapperApplication** application);
    void CloseSplashScreen() noexcept;

    FailureLog log_;
    raii::ComPtr<IAppInfo> appInfo_;
    std::unique_ptr<SplashScreen> splash_;
    raii::Library managedHost_;
    bool splashEnabled_ = false;
    bool initialized_ = false;
};
