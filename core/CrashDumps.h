// What happens when an exception escapes every handler: the clean-up that must not be left to a
// dying process (the hook in other processes, the remote-control pipe that a new start would hand
// over to), two dump files of the process for later analysis, an error message to the user, and
// the end of the process.
//
// The clean-up comes first: writing a full dump stops the process's other threads for up to a
// minute, and meanwhile neither the hooks nor a new start of the program may wait on it. Every step
// runs on a helper thread with a time limit: the crashing thread may be one that a step waits for,
// or may hold a lock that a step needs, and a crash must never hang without a word. The message
// goes by itself after a while too: many users of the program cannot press its button.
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

// Adds a clean-up step that the layers above this one need (removing the hook from other processes,
// freeing the remote-control pipe). Steps run in the order they were added, each with a time limit
// of its own, once per process (the first crash). False when no room is left.
constexpr int kMaxCrashCleanups = 4;
constexpr DWORD kCrashCleanupTimeoutMs = 2000;
bool AddCrashCleanup(void (*cleanup)());
// Tests that crash on purpose switch the message box off; it is on by default.
void SetCrashMessageEnabled(bool enabled);
// How long the message box waits for its button before the process ends without it.
constexpr DWORD kCrashMessageTimeoutMs = 60000;
// Tests shorten it.
void SetCrashMessageTimeout(DWORD milliseconds);

// "<temp>Quarvel-Tessivo\1.9.4.0-YYYYMMDD-HHMMSS-<process>-<thread>[-mini].dmp", cut at MAX_PATH.
void FormatCrashDumpPath(wchar_t (&path)[MAX_PATH], const wchar_t* tempFolder, const SYSTEMTIME& time, DWORD processId,
                         DWORD threadId, CrashDumpKind kind);
