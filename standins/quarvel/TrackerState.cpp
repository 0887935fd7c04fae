#include "standins/quarvel/TrackerState.h"

#include <windows.h>

QvGeometry TrackerState::DefaultGeometry() {
    // A tracker below a 22-inch screen, tilted 20 degrees, as it leaves the factory.
    QvGeometry geometry{};
    geometry.screenWidthMm = 476;
    geometry.screenHeightMm = 268;
    geometry.inclinationAngle = 20;
    geometry.heightOffset = 5;
    geometry.depthOffset = 35;
    return geometry;
}

TrackerState& Tracker() {
    static TrackerState state;
    return state;
}

std::int64_t TrackerClockMicroseconds() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Split the division so that the multiplication cannot overflow after long uptimes.
    std::int64_t ticks = now.QuadPart;
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}
