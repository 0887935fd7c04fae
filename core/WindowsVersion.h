// The Windows version rule shared by the USB presence check and the notification-area window.
#pragma once

#include <cstdint>

// True when Windows is at least version 6.minor with service pack 0 (a later major version counts
// as newer whatever its minor number), as VerifyVersionInfoW reports it to this program.
bool IsWindowsVersionAtLeast(uint32_t minor);
