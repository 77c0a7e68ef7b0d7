#pragma once
// The module-wide application of Primwick: the StandardSetupApp that the Create export made, null before and after,
// with the log that its release reports to.
struct IStandardLogging;
class StandardSetupApp;

// Keeps one reference to the application and one to the log (replacing those held before).
void SetPrimwickApplication(StandardSetupApp* application, IStandardLogging* logging);
// Uninitializes the application, if any, and lets it go with the log. What that throws is logged, never passed on:
// the Destroy export and the library's unload call it.
void ReleasePrimwickApplication() noexcept;
