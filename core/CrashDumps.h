// What happens when an exception escapes every handler: two dump files of the process for later
// analysis, the clean-up that must not be left to a dying process (the hook in other processes),
// an error message to the user, and the end of the process.
//
// Every step but the user's answer runs on a helper thread with a time limit: the crashing thread
// may be one that a step waits for, or may hold a lock that a step needs, and a crash must never
// hang without a word.
#pragma once

#include <windows.h>

constexpr wchar_t kProgramVersion[] = L"1.9.4.0";
constexpr wchar_t kCrashDumpFolder[] = L"Quarvel-Tessivo";

// The exception code recorded for a C++ exception that no handler caught.
constexpr DWORD kUncaughtCppException = 0xE0435050;

enum class CrashDumpKind { kMini, kFull };

// The process-wide unhandled-exception filter: dumps, clean-up, message box; always
// EXCEPTION_EXECUTE_HANDLER, so that the process ends.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers);

// Writes the small and the full dump while AppState().crashDumpsEnabled is set. Always 1.
LONG WriteCrashDumps(EXCEPTION_POINTERS* pointers);

// Installs OnUnhandledException, and a terminate handler that takes the same path: an uncaught C++
// exception ends in std::terminate without reaching the filter.
void InstallCrashHandlers();

// The clean-up step that the layers above this one need (removing the hook from other processes).
void SetCrashCleanup(void (*cleanup)());
// Tests that crash on purpose switch the message box off; it is on by default.
void SetCrashMessageEnabled(bool enabled);

// "<temp>Quarvel-Tessivo\1.9.4.0-YYYYMMDD-HHMMSS-<process>-<thread>[-mini].dmp", cut at MAX_PATH.
void FormatCrashDumpPath(wchar_t (&path)[MAX_PATH], const wchar_t* tempFolder, const SYSTEMTIME& time, DWORD processId,
                         DWORD threadId, CrashDumpKind kind);
