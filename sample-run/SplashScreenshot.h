#pragma once
// Watches the screen during a run for the splash screen and saves it as a PNG once it has shown for a moment, so
// that a person can look at what the run showed.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

class SplashScreenshot {
public:
    // The screenshot goes to the program's screenshots folder as <name>.png.
    explicit SplashScreenshot(std::wstring name) : name_(std::move(name)) {}
    ~SplashScreenshot() { Stop(); }
    SplashScreenshot(const SplashScreenshot&) = delete;
    SplashScreenshot& operator=(const SplashScreenshot&) = delete;

    void Start();
    // Ends the watch; the screenshot's path, or empty when no splash screen was seen (or it could not be saved).
    std::wstring Stop();

private:
    void Watch();

    const std::wstring name_;
    std::wstring path_;  // written by the watch, read after it has ended
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
