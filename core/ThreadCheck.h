// Checks that a call runs on the thread it belongs to. `TESSIVO_CHECK_THREAD(condition)` at the head
// of a thread-bound method: in builds with checks (those that keep assert(), the x86_64 test build
// among them) a false condition calls the process-wide failure hook; elsewhere it compiles to nothing.
// The default hook logs the failure with its file and line and aborts; a test installs its own to
// count failures instead.
#pragma once

#if !defined(NDEBUG) && !defined(TESSIVO_THREAD_CHECKS)
#define TESSIVO_THREAD_CHECKS 1
#endif

using ThreadCheckHook = void (*)(const char* file, int line, const char* condition);

// Installs hook (null: the default) and returns the one it replaces. Any thread may call it.
ThreadCheckHook SetThreadCheckHook(ThreadCheckHook hook);
// Calls the installed hook; the default one does not return.
void ThreadCheckFailed(const char* file, int line, const char* condition);

#if TESSIVO_THREAD_CHECKS
#define TESSIVO_CHECK_THREAD(condition)                        \
    do {                                                       \
        if (!(condition))                                      \
            ThreadCheckFailed(__FILE__, __LINE__, #condition); \
    } while (false)
#else
#define TESSIVO_CHECK_THREAD(condition) \
    do {                                \
    } while (false)
#endif
