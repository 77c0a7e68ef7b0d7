#pragma once
// How the user-interface thread reaches the engine: every call becomes a job on the multithreaded-apartment
// thread, which alone calls the engine's logger and callback. The slots are those of the engine's own
// interfaces, so the same failure-logging helpers serve both sides.
#include "IStandardLogging.h"
#include "IStandardUICallback.h"

// {5E0B7C1A-2D4F-4C8E-9A63-7F1B2E9D4C01}
inline constexpr IID IID_IUIMTALogging = {0x5E0B7C1A, 0x2D4F, 0x4C8E, {0x9A, 0x63, 0x7F, 0x1B, 0x2E, 0x9D, 0x4C, 0x01}};
// {5E0B7C1A-2D4F-4C8E-9A63-7F1B2E9D4C02}
inline constexpr IID IID_IUIMTACallback = {
    0x5E0B7C1A, 0x2D4F, 0x4C8E, {0x9A, 0x63, 0x7F, 0x1B, 0x2E, 0x9D, 0x4C, 0x02}};

// LogInfo, LogError, LogHR, LogHRMessage: queued for the engine's IStandardLogging.
struct IUIMTALogging : public IStandardLogging {};

// StartSetup, EndSetup, RebootHandled, ErrorHandled, CompleteHandled, OnUIError, SetPauseSetup: queued for the
// engine's IStandardUICallback.
struct IUIMTACallback : public IStandardUICallback {};
