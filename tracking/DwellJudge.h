// One dwell on one fixation, judged the same way by every party that clicks by dwell (the gaze
// pointer and the controls): a dwell starts when a new fixation is first seen, is due once the
// start delay plus the dwell duration have passed (at that moment the dwell icon's countdown ends),
// and fires once; the same fixation never starts another, a new fixation does.
//
// Plain value, used on one thread (its owner's).
#pragma once

#include <cstdint>

#include "core/Time.h"

struct DwellTiming {
    uint32_t startDelayMs = 0;  // nothing is drawn yet
    uint32_t durationMs = 0;    // the icon counts down

    int64_t DeadlineMs() const { return static_cast<int64_t>(startDelayMs) + durationMs; }
};

class DwellJudge {
public:
    // Whether this many milliseconds since the start of a dwell make it due. A negative time (a
    // clock that went back) never does.
    static bool IsDue(int64_t elapsedMs, const DwellTiming& timing) {
        return elapsedMs >= 0 && elapsedMs >= timing.DeadlineMs();
    }

    // A dwell on the fixation that started at fixationStart, from now.
    void Start(Time fixationStart, Time now) {
        fixation_ = fixationStart;
        started_ = now;
    }
    // The dwell fired (or was used up): the fixation stays recorded, so it starts no new dwell.
    void Spend() { started_ = Time(); }
    // No dwell and no fixation: the next fixation, even the same one, starts a dwell.
    void Drop() { *this = DwellJudge(); }

    bool IsRunning() const { return started_ != Time(); }
    // The fixation is the one this dwell belongs to (also after it fired).
    bool Belongs(Time fixationStart) const { return fixation_ != Time() && fixation_ == fixationStart; }
    bool HasFixation() const { return fixation_ != Time(); }
    bool IsDue(Time now, const DwellTiming& timing) const {
        return IsRunning() && IsDue(now.MillisecondsSince(started_), timing);
    }
    Time StartTime() const { return started_; }

private:
    Time fixation_;  // 0: none
    Time started_;   // 0: no dwell running
};
