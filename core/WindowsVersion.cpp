/*
 * Builds a version 6.minor requirement and leaves the comparison with the running system to
 * VerifyVersionInfoW.
 */
#include "core/WindowsVersion.h"

#include <windows.h>

bool IsWindowsVersionAtLeast(uint32_t minor) {
    OSVERSIONINFOEXW wanted = {};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = 6;
    wanted.dwMinorVersion = minor;
    wanted.wServicePackMajor = 0;
    // The three conditions together compare hierarchically: 10.0 passes a test for 6.2.
    ULONGLONG conditions = 0;
    conditions = VerSetConditionMask(conditions, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    // VerifyVersionInfoW also returns FALSE when the call itself fails, so a failed check reads as
    // an older Windows.
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, conditions) != FALSE;
}
