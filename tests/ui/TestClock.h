// A clock for ui/ that moves only when the test says so: elapsed-time behaviour (dwell countdowns,
// the busy ring, calibration moves) is then checked to the millisecond without sleeping. Installed
// for the scope; the GUI threads of the test read it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "core/Time.h"
#include "ui/UiClock.h"

class ScopedTestClock {
public:
    explicit ScopedTestClock(Time start = Time::Now()) {
        now_.store(start.microseconds);
        previous_ = SetUiClock(&Read);
        EXPECT_NE(previous_, &Read) << "one test clock at a time: they share the reading";
    }
    ~ScopedTestClock() { SetUiClock(previous_); }
    ScopedTestClock(const ScopedTestClock&) = delete;
    ScopedTestClock& operator=(const ScopedTestClock&) = delete;

    Time Now() const { return Read(); }
    void Set(Time time) { now_.store(time.microseconds); }
    void Advance(int milliseconds) { Set(Now() + milliseconds); }

private:
    static Time Read() { return Time(now_.load()); }

    static inline std::atomic<uint64_t> now_{0};
    UiClockFunction previous_ = nullptr;
};
