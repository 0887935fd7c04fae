// Feeds the process-wide tracker manager with what a tracker reports about the user's eyes: one
// status record (relative positions and position ratings) and one sample per pass, then the
// manager's pass, which moves the status colour and ticks every subscribed window. For the
// tracking monitor's tests and its gallery pictures.
#pragma once

#include <functional>

#include "core/Time.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerAPI.h"
#include "tracking/GazeRecords.h"

namespace monitortest {

// A tracker interface that tracks the primary monitor and both eyes.
class PlainApi : public EyeTrackerAPI {
public:
    int32_t initialize() override { return 1; }
    int32_t shutdown() override { return 1; }
};

inline const Vector3<double> kMissing{kNoValue, kNoValue, kNoValue};

// What the tracker says about each eye; a missing position has no rating either.
struct EyeReport {
    Vector3<double> left;
    Vector3<double> right;
    Vector3<double> leftRating{0.0, 0.0, 0.0};
    Vector3<double> rightRating{0.0, 0.0, 0.0};
};

// Passes enough for the status colour to reach its target: it moves an eighth of the way per pass.
constexpr int kColourPasses = 80;

// A window keeps at most one tick queued, so a caller that needs every pass to tick it (the eyes
// are smoothed per tick) waits for the window in `afterPass`.
inline void ReportEyes(EyeTracker& tracker, const EyeReport& eyes, int passes = kColourPasses,
                       const std::function<void()>& afterPass = {}) {
    for (int i = 0; i < passes; ++i) {
        TrackingStatus status;
        status.left.relativePosition = eyes.left;
        status.right.relativePosition = eyes.right;
        status.left.positionRating = eyes.left.HasNaN() ? kMissing : eyes.leftRating;
        status.right.positionRating = eyes.right.HasNaN() ? kMissing : eyes.rightRating;
        status.receiveTime = Time::Now();
        tracker.OnTrackingStatus(status);

        GazeSample sample;
        sample.receiveTime = Time::Now();
        sample.deviceTime = static_cast<int64_t>(sample.receiveTime.microseconds);
        sample.left = sample.right = Vector2<double>(500.0, 400.0);
        sample.leftEyePosition = eyes.left.HasNaN() ? kMissing : Vector3<double>(-30.0, 0.0, 600.0);
        sample.rightEyePosition = eyes.right.HasNaN() ? kMissing : Vector3<double>(30.0, 0.0, 600.0);
        tracker.OnGazeSample(sample);
        tracker.RunPass();
        if (afterPass)
            afterPass();
    }
}

}  // namespace monitortest
