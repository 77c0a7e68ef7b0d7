#pragma once
// Watches the screen during a run for the splash screen and saves it as a PNG once it has shown for a moment, so
// that a person can look at what the run showed.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

class SplashScreenshot {
public:
    explicit SplashScreenshot(std::wstring path) : path_(std::move(path)) {}
    ~SplashScreenshot() { Stop(); }
    SplashScreenshot(const SplashScreenshot&) = delete;
    SplashScreenshot& operator=(const SplashScreenshot&) = delete;

    void Start();
    // Ends the watch; the screenshot's path, or empty when no splash screen was seen (or it could not be saved).
    std::wstring Stop();

private:
    void Watch();

    const std::wstring path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> saved_{false};
    std::thread thread_;
};
