// The records that carry gaze data from the tracker adapter through the tracker manager to every
// reader: one sample of both eyes, a detected fixation, a detected blink and the tracker's
// eye-position status. Points are tracked-screen pixels; NaN in a component means "no value".
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/Color.h"
#include "core/Time.h"
#include "core/Vector.h"

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The tracker library reports a missing coordinate as 0.0, so a point is usable only when both
// coordinates are numbers and neither is exactly zero. "Valid" (no NaN) is the weaker test.
inline bool IsUsable(const Vector2<double>& p) {
    return !p.HasNaN() && p.x != 0.0 && p.y != 0.0;
}

inline double Distance(const Vector2<double>& a, const Vector2<double>& b) {
    double dx = a.x - b.x;
    double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

struct GazeSample {
    int64_t deviceTime = 0;                       // microseconds of the tracker's own clock
    Time receiveTime;                             // when the adapter received the sample
    Vector2<double> leftRaw{kNoValue, kNoValue};  // as received
    Vector2<double> left{kNoValue, kNoValue};     // after smoothing
    Vector2<double> rightRaw{kNoValue, kNoValue};
    Vector2<double> right{kNoValue, kNoValue};
    Vector2<double> combined{kNoValue, kNoValue};   // both eyes, after smoothing
    Vector2<double> corrected{kNoValue, kNoValue};  // combined plus the offset correction
    Vector3<double> leftEyePosition{kNoValue, kNoValue, kNoValue};
    Vector3<double> rightEyePosition{kNoValue, kNoValue, kNoValue};
    double leftPupil = kNoValue;
    double rightPupil = kNoValue;
};

#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(GazeSample) == 176);
#endif

struct Fixation {
    Vector2<double> first{kNoValue, kNoValue};   // the group's first gaze point
    Vector2<double> centre{kNoValue, kNoValue};  // mean of at most the first 50 points
    Vector2<double> last{kNoValue, kNoValue};    // the group's last point
    Time start;                                  // receive time of the first sample
    Time end;                                    // receive time of the last sample
    int32_t count = 0;
    int32_t durationMs = 0;  // end - start
};

// gapMs 0 means no blink is pending.
struct BlinkEvent {
    Vector2<double> point;  // where the user looked before the blink
    Time time;              // the middle of the eyes-closed gap
    int32_t gapMs = 0;
};

struct TrackingStatusEye {
    int32_t words[2] = {-1, -1};  // carried from the library, read by nobody
    Vector3<double> relativePosition{kNoValue, kNoValue, kNoValue};
    // The tracker's rating of the position along each axis; a magnitude of 1 or more is out of range.
    Vector3<double> positionRating{kNoValue, kNoValue, kNoValue};
    double extra[3] = {kNoValue, kNoValue, kNoValue};  // carried from the library, read by nobody
};

struct TrackingStatus {
    TrackingStatusEye left;
    TrackingStatusEye right;
    TrackingStatusEye both;
    int64_t deviceTime = 0;  // microseconds of the tracker's clock
    Time receiveTime;
    Color32i colour;  // traffic light for the eye-position displays, kept by the worker
};

struct OffsetCorrection {
    Vector2<double> point;
    Vector2<double> offset;
};
