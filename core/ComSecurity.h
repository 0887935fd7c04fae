// The process's default COM security, set once by start-up; code that may run before start-up
// has set it (tests, helper threads) sets the same values.
#pragma once

#include <windows.h>

// CoInitializeSecurity with the program's values; RPC_E_TOO_LATE when it was already set.
HRESULT SetProcessComSecurity();
