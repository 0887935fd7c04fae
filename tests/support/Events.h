// Events and waits for tests that coordinate threads.
#pragma once

#include <windows.h>

#include "core/UniqueHandle.h"

namespace test_events {

constexpr DWORD kWait = 10000;  // for what must happen; generous on a shared machine
constexpr DWORD kQuiet = 200;   // for showing that something does not happen

inline UniqueEvent NewEvent() {
    return UniqueEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

inline bool Signalled(const UniqueEvent& event, DWORD milliseconds) {
    return WaitForSingleObject(event.Get(), milliseconds) == WAIT_OBJECT_0;
}

}  // namespace test_events
