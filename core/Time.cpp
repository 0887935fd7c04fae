#include "core/Time.h"

namespace {

// "Now" is the wall clock read once, advanced by the performance counter: elapsed times between
// two readings never go backwards when the user or the time service sets the system clock back.
class MonotonicClock {
public:
    MonotonicClock() {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        frequency_ = static_cast<uint64_t>(frequency.QuadPart);
        QueryPerformanceCounter(&start_);
        FILETIME wall;
        GetSystemTimeAsFileTime(&wall);
        startWall_ = Time::FromFileTime(wall);
    }

    Time Now() const {
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        const uint64_t ticks = static_cast<uint64_t>(counter.QuadPart - start_.QuadPart);
        // Split so that ticks x 1000000 cannot overflow however long the program runs.
        const uint64_t elapsed = ticks / frequency_ * 1000000 + ticks % frequency_ * 1000000 / frequency_;
        return Time(startWall_.microseconds + elapsed);
    }

private:
    uint64_t frequency_ = 1;
    LARGE_INTEGER start_{};
    Time startWall_;
};

}  // namespace

Time Time::Now() {
    static const MonotonicClock clock;
    return clock.Now();
}

Time Time::FromFileTime(const FILETIME& fileTime) {
    uint64_t ticks = static_cast<uint64_t>(fileTime.dwHighDateTime) << 32 | fileTime.dwLowDateTime;
    return Time(ticks / 10);
}

Time Time::FromSystemTime(const SYSTEMTIME& systemTime) {
    FILETIME fileTime;
    if (!SystemTimeToFileTime(&systemTime, &fileTime))
        return Time();
    return FromFileTime(fileTime);
}
