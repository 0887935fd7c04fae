// Work that the caller must not wait for without limit: a query of a system service that can
// hang, or a clean-up step on a crashing thread that may wait for that very thread.
#pragma once

#include <windows.h>

#include <functional>

enum class BoundedRun { kFinished, kTimedOut, kNotStarted };

// Runs work on a thread of its own and waits for it at most timeoutMs. On a time-out the thread
// keeps running and finishes on its own, so work must own (or share) everything it touches:
// capture results by shared pointer, never by reference to the caller's stack. kNotStarted when no
// thread can be created; the work is then not run at all.
BoundedRun RunBounded(std::function<void()> work, DWORD timeoutMs);
