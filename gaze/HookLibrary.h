// The outside hook library "QVLHook32.dll", imported by name. SetupHook installs hooks in every
// process of the desktop whose code reports each key and mouse event to the named pipe as a
// `HookMessage`; UninstallHook removes them. Both are stdcall, exported without decoration.
#pragma once

#include <windows.h>

#ifndef QVLHOOK_API
#define QVLHOOK_API __declspec(dllimport)
#endif

extern "C" {
// Non-zero on success.
QVLHOOK_API BOOL WINAPI SetupHook(const wchar_t* pipeName);
QVLHOOK_API void WINAPI UninstallHook();
}
