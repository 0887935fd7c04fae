// The one rounding of the program: every double that becomes an int goes through RoundToInt, so
// gaze points, layout sizes and DPI scaling agree to the pixel.
#pragma once

#include <algorithm>
#include <cmath>

// Half away from zero: 2.5 -> 3, -2.5 -> -3. NaN and values outside the int range have no
// meaningful result (callers check IsValid first); they give 0 instead of undefined behaviour.
inline int RoundToInt(double value) {
    double rounded = value >= 0.0 ? std::floor(value + 0.5) : std::ceil(value - 0.5);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
        return 0;
    return static_cast<int>(rounded);
}

// Clamps value into [lo, hi] and snaps it to the nearest of lo, the middle and hi; used to put
// the dwell point of wide controls on one of three spots. An empty range (a control narrower than
// 4 pixels has lo == hi) has only lo to offer.
inline int ClampAndSnap(int value, int lo, int hi) {
    if (hi <= lo)
        return lo;
    int clamped = std::clamp(value, lo, hi);
    double step = (static_cast<double>(hi) - lo) * 0.5;
    return lo + RoundToInt(RoundToInt((clamped - static_cast<double>(lo)) / step) * step);
}
