// How the tracker is mounted: the remote geometry and its monitor-attached view.
#include "standins/quarvel/TrackerState.h"

extern "C" {

std::int32_t QV_CALL qv_GetRemoteGeometry(QvGeometry* geometry) {
    return qv_GetCurrentRemoteGeometry(geometry);
}

std::int32_t QV_CALL qv_GetCurrentRemoteGeometry(QvGeometry* geometry) {
    if (geometry == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    *geometry = tracker.geometry;
    return kQvOk;
}

std::int32_t QV_CALL qv_SetRemoteGeometry(QvGeometry* geometry) {
    if (geometry == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.geometry = *geometry;
    // The name is the caller's text: keep it terminated whatever was passed.
    tracker.geometry.setupName[kQvNameSize - 1] = '\0';
    return kQvOk;
}

std::int32_t QV_CALL qv_GetCurrentMonitorAttachedGeometry(QvMonitorAttachedGeometry* geometry) {
    if (geometry == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    *geometry = QvMonitorAttachedGeometry{};
    geometry->heightOffset = tracker.geometry.heightOffset;
    geometry->depthOffset = tracker.geometry.depthOffset;
    geometry->inclinationAngle = tracker.geometry.inclinationAngle;
    return kQvOk;
}
}
