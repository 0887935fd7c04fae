#include "core/Time.h"

Time Time::Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return FromFileTime(now);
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
