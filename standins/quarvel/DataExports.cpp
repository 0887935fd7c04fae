// The data the tracker delivers: the callbacks, the eye-position record, the clock and the accuracy.
#include "standins/quarvel/TrackerState.h"

extern "C" {

std::int32_t QV_CALL qv_SetSampleCallback(QvSampleCallback callback) {
    Tracker().sampleCallback = callback;
    return kQvOk;
}

std::int32_t QV_CALL qv_SetCalibrationCallback(QvCalibrationCallback callback) {
    Tracker().calibrationCallback = callback;
    return kQvOk;
}

std::int32_t QV_CALL qv_GetTrackingStatus(QvTrackingStatus* status) {
    if (status == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    if (!tracker.connected)
        return kQvFailed;
    // No eye is seen yet: every position is 0.0, "missing".
    *status = QvTrackingStatus{};
    status->timestamp = TrackerClockMicroseconds();
    return kQvOk;
}

std::int32_t QV_CALL qv_GetCurrentTimestamp(std::int64_t* timestamp) {
    if (timestamp == nullptr)
        return kQvFailed;
    *timestamp = TrackerClockMicroseconds();
    return kQvOk;
}

std::int32_t QV_CALL qv_GetAccuracy(QvAccuracy* accuracy) {
    if (accuracy == nullptr)
        return kQvFailed;
    *accuracy = QvAccuracy{};
    return kQvOk;
}
}
