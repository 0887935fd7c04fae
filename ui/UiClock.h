// The one clock ui/ reads elapsed times from: dwell countdowns, the busy ring, calibration moves.
// Timers only say when to look again; what a tick shows depends on UiNow. Tests install a clock of
// their own to step time exactly. GUI threads read it while a test swaps it, so the pointer is atomic.
#pragma once

#include "core/Time.h"

using UiClockFunction = Time (*)();

Time UiNow();

// Installs clock (null: the real one, Time::Now) for the whole process; returns the one it replaces.
UiClockFunction SetUiClock(UiClockFunction clock);
