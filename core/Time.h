// Instants: microseconds since 1601-01-01 00:00 UTC (a FILETIME divided by 10),
// compared unsigned.
#pragma once

#include <windows.h>

#include <compare>
#include <cstdint>

struct Time {
    uint64_t microseconds = 0;

    constexpr Time() = default;
    constexpr explicit Time(uint64_t microseconds) : microseconds(microseconds) {}

    // Never goes back within a run: a clock set back does not freeze what waits for elapsed time.
    static Time Now();
    static Time FromFileTime(const FILETIME& fileTime);
    // The record is taken as UTC; an invalid record gives Time 0.
    static Time FromSystemTime(const SYSTEMTIME& systemTime);

    // Negative milliseconds move back.
    Time operator+(int milliseconds) const {
        return Time(microseconds + static_cast<uint64_t>(static_cast<int64_t>(milliseconds) * 1000));
    }

    auto operator<=>(const Time& other) const = default;

    // Whole units of (this - other), truncated toward zero; negative when other is later.
    int64_t SecondsSince(const Time& other) const { return DifferenceIn(other, 1000000); }
    int64_t MillisecondsSince(const Time& other) const { return DifferenceIn(other, 1000); }

private:
    int64_t DifferenceIn(const Time& other, uint64_t unit) const {
        if (microseconds >= other.microseconds)
            return static_cast<int64_t>((microseconds - other.microseconds) / unit);
        return -static_cast<int64_t>((other.microseconds - microseconds) / unit);
    }
};

static_assert(sizeof(Time) == 8);
