// The two ways a test waits for what other threads bring about. WaitUntil polls: for state that
// announces nothing (windows, the screen, another thread's fields). WaitUntilSignalled asks again
// only when the other side signals a change event, so it neither spins nor misses a change.
#pragma once

#include <windows.h>

#include <functional>

#include "support/Events.h"

// Asks done every few milliseconds until it holds or the time runs out (the first paint of a
// process alone takes seconds under Wine). Messages of the calling thread are handled between
// asks, so a test thread that owns windows keeps them answering.
inline bool WaitUntil(const std::function<bool()>& done, DWORD milliseconds = test_events::kWait) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!done()) {
        if (GetTickCount64() > deadline)
            return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return true;
}

// Asks done again whenever changed (an auto-reset event the other side sets) is signalled, until
// it holds or the time runs out.
template <typename Done>
bool WaitUntilSignalled(HANDLE changed, DWORD milliseconds, Done done) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        if (done())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        WaitForSingleObject(changed, static_cast<DWORD>(deadline - now));
    }
}
