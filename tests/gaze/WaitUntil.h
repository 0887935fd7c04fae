// Waiting for something other threads bring about: done is asked again whenever changed (an
// auto-reset event the other side sets) is signalled, until it holds or the time runs out.
#pragma once

#include <windows.h>

template <typename Done>
bool WaitUntil(HANDLE changed, DWORD milliseconds, Done done) {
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
