/*
 * Converts between pixels on the track and slider values. Spans and products are computed in 64
 * bits before the division, so a wide range does not overflow, and value results end in Clamp,
 * which gives min when the range is reversed.
 */
#include "ui/SliderScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Rounding.h"

namespace {

// Integer division rounding towards minus infinity, so negative values find their multiples too.
int64_t FloorDiv(int64_t a, int64_t b) {
    // C++ division truncates towards zero: -5 / 10 is 0, which the next line turns into -1.
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

int SliderScale::Clamp(int value) const {
    return max < min ? min : std::clamp(value, min, max);
}

// On a 300 pixel track with 4 divisions, perDivision is 292 / 4 - 3 = 70, so a point 141 pixels in
// gives 140 / 70 = tick 2. The index is not limited to 0..n here; SnappedValue limits the value
// made from it.
int SliderScale::TickIndexAt(int x) const {
    const int length = Length();
    const int n = Divisions();
    if (length <= 0)
        return 0;
    // The pixels per division, less the margins the drawing leaves; kept as it always was.
    const int perDivision = (length - 8) / n - 3;
    if (perDivision <= 0)
        return 2 * (x - trackStart) < length ? 0 : n;
    return RoundToInt((x - trackStart - 1) / static_cast<double>(perDivision));
}

int SliderScale::SnappedValue(int x) const {
    const int64_t span = static_cast<int64_t>(max) - min;
    const int64_t value = min + TickIndexAt(x) * span / Divisions();
    return Clamp(static_cast<int>(std::clamp<int64_t>(value, min, std::max(min, max))));
}

int SliderScale::DraggedValue(int x) const {
    const int length = Length();
    const int room = length - thumbWidth;
    if (room <= 0)  // the thumb cannot move: the nearer end
        return Clamp(2 * (x - trackStart) < length ? min : max);
    const int64_t span = static_cast<int64_t>(max) - min;
    // Half the thumb is taken off so that x means its middle: with 200 pixels of room, a 12 pixel
    // thumb and a range of 0 to 100, 106 pixels in gives 100 * 100 / 200 = 50.
    const int64_t value = min + span * (x - thumbWidth / 2 - trackStart) / room;
    return Clamp(static_cast<int>(std::clamp<int64_t>(value, min, std::max(min, max))));
}

int SliderScale::StepDown(int value, int step) const {
    if (step > 0) {
        int64_t below = static_cast<int64_t>(value) / step * step;
        // The result must lie strictly below value: with step 10, 25 gives 20 at once, 20 goes on
        // to 10, and -5, truncated to 0, goes on to -10.
        while (below >= value)
            below -= step;
        return Clamp(static_cast<int>(std::max<int64_t>(below, min)));
    }
    if (max <= min)
        return Clamp(value);
    const double half = (static_cast<double>(max) - min) / (2.0 * Divisions());
    const double lowered = std::max(std::trunc(value - half), static_cast<double>(min));
    // For a range of 0 to 80 with 4 divisions, half is 10: 47 is lowered to 37, and 3.7 rounds to
    // 4, giving 40.
    const int k = RoundToInt((lowered - min) / half);
    int result = RoundToInt(k * half + min);
    // A half interval under one unit can round back to where it started.
    if (result >= value && value > min)
        result = value - 1;
    return Clamp(result);
}

int SliderScale::StepUp(int value, int step) const {
    if (step > 0) {
        const int64_t above = FloorDiv(value, step) * step + step;
        return Clamp(static_cast<int>(std::clamp<int64_t>(above, min, std::max(min, max))));
    }
    if (max <= min)
        return Clamp(value);
    const double half = (static_cast<double>(max) - min) / (2.0 * Divisions());
    const double raised = std::min(std::trunc(value + half), static_cast<double>(max));
    const int k = RoundToInt((raised - min) / half);
    int result = RoundToInt(k * half + min);
    // With a range of 0 to 2 and 4 divisions half is 0.25, so 1 would round back to 1; it becomes
    // 2.
    if (result <= value && value < max)
        result = value + 1;
    return Clamp(result);
}

int SliderScale::ThumbOffset(int value) const {
    if (max <= min)
        return 0;
    const int64_t room = std::max(0, Length() - thumbWidth + 1);
    return static_cast<int>(room * (static_cast<int64_t>(Clamp(value)) - min) / (static_cast<int64_t>(max) - min));
}

int SliderScale::TickOffset(int i, int tickWidth) const {
    const int64_t room = std::max(0, Length() - thumbWidth);
    // For a 12 pixel thumb with 200 pixels of room and a 2 pixel tick, tick 2 of 4 lies at 100 + 6
    // - 2 + 1 + 1 = 106.
    return static_cast<int>(room * i / Divisions()) + thumbWidth / 2 - tickWidth + tickWidth / 2 + 1;
}

int SliderDivisions(int trackLength, double dpiFactorX) {
    // Doubling after the rounding keeps the count even: 300 pixels at factor 1.5 give 4 * 1.5 *
    // 0.5 = 3, so 6.
    return std::max(1, 2 * RoundToInt((trackLength / 75) * dpiFactorX * 0.5));
}
