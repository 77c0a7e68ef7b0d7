/*
 * Asks the system on the first call and answers later calls from a variable whose third state
 * marks the question as still open.
 */
#include "process/WindowsVersion.h"

#include <windows.h>

namespace {
int g_windows8OrLater = 2;  // 2 not yet asked, 1 yes, 0 no (also when asking failed)
}

bool IsWindows8OrLater() noexcept {
    if (g_windows8OrLater != 2) return g_windows8OrLater == 1;
    g_windows8OrLater = 0;
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof(wanted);
    wanted.dwMajorVersion = 6;
    wanted.dwMinorVersion = 2;
    wanted.dwPlatformId = VER_PLATFORM_WIN32_NT;
    ULONGLONG conditions = 0;
    // Each call adds one condition to the mask. The minor version counts only when the major ones
    // are equal: 6.1 fails against 6.2, while 10.0 passes although its minor version is lower.
    conditions = ::VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = ::VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = ::VerSetConditionMask(conditions, VER_PLATFORMID, VER_EQUAL);
    if (::VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_PLATFORMID, conditions))
        g_windows8OrLater = 1;
    return g_windows8OrLater == 1;
}
