// The few system calls of gaze pointer control that a test must steer or observe: the clock of
// its elapsed times, the screen saver, the display's keep-awake request and whether a screen point
// lies on one of the program's own windows. The base class makes the real calls.
#pragma once

#include "core/Time.h"
#include "core/Vector.h"

class GazeEnvironment {
public:
    virtual ~GazeEnvironment() = default;

    virtual Time Now() { return Time::Now(); }
    virtual bool IsScreenSaverRunning();
    // Tells the system that a user is present and the display is needed, once (not continuous).
    virtual void KeepDisplayAwake();
    // Whether the window under a screen point belongs to this process.
    virtual bool IsOwnWindowAt(const Vector2<int>& screenPoint);
};
