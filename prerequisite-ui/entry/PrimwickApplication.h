#pragma once
// The module-wide application of Primwick: the StandardSetupApp that the Create export made, null before and after.
class StandardSetupApp;

// Keeps one reference to the application (replacing one held before).
void SetPrimwickApplication(StandardSetupApp* application);
// Uninitializes the application, if any, and lets it go.
void ReleasePrimwickApplication();
