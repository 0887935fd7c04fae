// The data the tracker delivers: the callbacks, the eye-position record, the clock and the accuracy.
#include <cstring>

#include "standins/quarvel/Delivery.h"
#include "standins/quarvel/QuarvelSimControl.h"
#include "standins/quarvel/TrackerState.h"

extern "C" {

// The callback runs later on the delivery thread, not on the caller's. No tracker.lock is held
// here while Delivery waits for a callback in progress, because that callback may itself ask for
// the tracking status, which takes tracker.lock.
std::int32_t QV_CALL qv_SetSampleCallback(QvSampleCallback callback) {
    EnterCall("qv_SetSampleCallback", callback ? "set" : "null");
    Delivery::Instance().SetSampleCallback(callback);
    return kQvOk;
}

std::int32_t QV_CALL qv_SetCalibrationCallback(QvCalibrationCallback callback) {
    EnterCall("qv_SetCalibrationCallback", callback ? "set" : "null");
    Delivery::Instance().SetCalibrationCallback(callback);
    return kQvOk;
}

std::int32_t QV_CALL qv_GetTrackingStatus(QvTrackingStatus* status) {
    EnterCall("qv_GetTrackingStatus");
    if (status == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    if (!tracker.IsConnected())
        return kQvSimNotConnected;
    // CallSample stores a sample's record just before its callback, so a callback that asks here
    // gets the record of its own sample. A sample pushed without a record leaves the earlier one
    // in place.
    if (tracker.hasStatus) {
        *status = tracker.status;
    } else {
        // No eye seen yet: every position is 0.0, "missing".
        *status = QvTrackingStatus{};
        status->timestamp = TrackerClockMicroseconds();
    }
    return kQvOk;
}

std::int32_t QV_CALL qv_GetCurrentTimestamp(std::int64_t* timestamp) {
    EnterCall("qv_GetCurrentTimestamp");
    if (timestamp == nullptr)
        return kQvFailed;
    *timestamp = TrackerClockMicroseconds();
    return kQvOk;
}

std::int32_t QV_CALL qv_GetAccuracy(QvAccuracy* accuracy) {
    EnterCall("qv_GetAccuracy");
    if (accuracy == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    *accuracy = QvAccuracy{};
    // The record was zeroed first, so a caller without a finished calibration gets zeros along
    // with kQvFailed.
    if (tracker.calibration.Status() != kQvCalibrated)
        return kQvFailed;
    // The mean of the points' first measure, per eye.
    double left = 0.0, right = 0.0;
    int count = 0;
    // Left measures of 0.4 and 0.6 sum to 1.0 and, over two points, give 0.5 for both
    // deviationLeftX and deviationLeftY.
    for (const auto& entry : tracker.calibration.Active().points) {
        QvCalibrationQuality leftQuality, rightQuality;
        tracker.calibration.Quality(entry.first, leftQuality, rightQuality);
        left += leftQuality.values[0];
        right += rightQuality.values[0];
        ++count;
    }
    // Without points the zeros stay and the division by count is skipped; the answer is still
    // kQvOk.
    if (count > 0) {
        accuracy->deviationLeftX = accuracy->deviationLeftY = left / count;
        accuracy->deviationRightX = accuracy->deviationRightY = right / count;
    }
    return kQvOk;
}
}
