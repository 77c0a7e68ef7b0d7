#pragma once
// The prerequisite user interface as the engine sees it. Every IStandardUI notification becomes a job on the
// user-interface thread, where the user-interface manager shows the dialogs; only the wait for the user interface
// to close runs on the caller's thread. PrereqUI supplies the manager. Each method that does work runs behind the
// barrier; the ones that only answer are noexcept.
#include <memory>
#include <string>

#include "IStandardUI.h"
#include "IStandardUIConfig.h"
#include "common/ComObject.h"
#include "common/FailureLog.h"
#include "common/Raii.h"
#include "manager/IUIManager.h"
#include "threads/UIMTAThreadManager.h"
#include "threads/UIThreadManager.h"

class UIBase
    : public ComObject<UIBase, IStandardUI, IID_IStandardUI, ComInterface<IStandardUIConfig, IID_IStandardUIConfig>> {
public:
    // Keeps the engine's logger, sets the user-interface language, starts the multithreaded-apartment thread,
    // creates the user-interface manager and starts the user-interface thread.
    HRESULT Initialize(IStandardLogging* logger, const wchar_t* folder, const wchar_t* language);

    // IStandardUI
    HRESULT STDMETHODCALLTYPE SetCallback(IStandardUICallback* callback) override;
    HRESULT STDMETHODCALLTYPE OnStartup(IStandardUIData* startData) override;
    HRESULT STDMETHODCALLTYPE OnProgressChange(int percent) override;
    HRESULT STDMETHODCALLTYPE OnStateChange(int state, VARIANT_BOOL clearCurrentComponent) override;
    HRESULT STDMETHODCALLTYPE OnCurrentComponentChange(LPCWSTR packageId) override;
    HRESULT STDMETHODCALLTYPE OnError(IStandardError* error) override;
    HRESULT STDMETHODCALLTYPE OnReboot(VARIANT_BOOL prompt) override;
    HRESULT STDMETHODCALLTYPE OnComplete() override;
    HRESULT STDMETHODCALLTYPE OnShutdown() override;
    HRESULT STDMETHODCALLTYPE SetupWaitOnShutdownForUIClosed() override;
    HRESULT STDMETHODCALLTYPE Reserved13() noexcept override;
    HRESULT STDMETHODCALLTYPE Reserved14() noexcept override;
    HRESULT STDMETHODCALLTYPE OnVerifySetupMessage(IStandardError* message) override;

    // IStandardUIConfig
    HRESULT STDMETHODCALLTYPE DisplayRemoveUserSettingsOption(VARIANT_BOOL display) noexcept override;
    HRESULT STDMETHODCALLTYPE SetUILanguage(LPCWSTR language) override;
    HRESULT STDMETHODCALLTYPE EnableSetupLanguageSelection(VARIANT_BOOL enable,
                                                           VARIANT_BOOL allowSeveral) noexcept override;
    HRESULT STDMETHODCALLTYPE EnableNARV2018Selection(VARIANT_BOOL enable) noexcept override;
    HRESULT STDMETHODCALLTYPE EnableNARV2019Selection(VARIANT_BOOL enable) noexcept override;
    HRESULT STDMETHODCALLTYPE DisplayPrimaryLanguageInfo(VARIANT_BOOL display) noexcept override;

    // With useDefault the language is "enu"; otherwise an empty language changes nothing.
    virtual void SetUILanguage(bool useDefault, const wchar_t* language);
    // The library's locale and the text-lookup library's language, from a language abbreviation.
    void SetProcessLocale(const wchar_t* language);
    // Creates and initializes the user-interface manager.
    virtual HRESULT CreateUIManager(const wchar_t* productName, IUIMTALogging* logging, const wchar_t* folder,
                                    raii::ComPtr<IUIManager>* manager) = 0;

protected:
    friend ComObject;
    UIBase();
    virtual ~UIBase();
    // The last reference: stops and joins the user-interface thread, then lets the multithreaded-apartment
    // thread's manager go (its own final release joins that thread).
    void OnFinalRelease();

private:
    // Queues a job for the user-interface manager, or answers notInitialized (with its sentence) before
    // Initialize has succeeded.
    HRESULT Post(HRESULT notInitialized, const wchar_t* notInitializedText, const wchar_t* jobName,
                 TargetJob<IUIManager>::Work work);

    bool initialized_ = false;
    raii::ComPtr<IUIManager> manager_;
    std::unique_ptr<UIThreadManager> uiThread_;
    raii::ComPtr<UIMTAThreadManager> mtaThread_;
    FailureLog log_;
};

// Closes the host's splash screen: the follower's side of the splash-screen protocol.
void SplashScreenHandOff() noexcept;
