// How the tracker is mounted: the remote geometry and its monitor-attached view.
#include <string>

#include "standins/quarvel/TrackerState.h"

namespace {

// The record's setup name for the journal: at most its field, non-printable bytes as "?".
std::string PrintableName(const char (&name)[kQvNameSize]) {
    std::string text;
    for (size_t i = 0; i < kQvNameSize && name[i] != '\0'; ++i)
        text += (name[i] >= ' ' && name[i] <= '~' && name[i] != '"') ? name[i] : '?';
    return text;
}

// Both getters end here, so they give the same record. The copy is made under the tracker lock, so
// a set on another thread cannot leave the caller with half of the old record and half of the new.
std::int32_t ReadGeometry(QvGeometry* geometry) {
    if (geometry == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    *geometry = tracker.geometry;
    return kQvOk;
}

}  // namespace

extern "C" {

std::int32_t QV_CALL qv_GetRemoteGeometry(QvGeometry* geometry) {
    EnterCall("qv_GetRemoteGeometry");
    return ReadGeometry(geometry);
}

std::int32_t QV_CALL qv_GetCurrentRemoteGeometry(QvGeometry* geometry) {
    EnterCall("qv_GetCurrentRemoteGeometry");
    return ReadGeometry(geometry);
}

std::int32_t QV_CALL qv_SetRemoteGeometry(QvGeometry* geometry) {
    if (geometry == nullptr) {
        EnterCall("qv_SetRemoteGeometry", "null");
        return kQvFailed;
    }
    // The name field arrives as the caller filled it and may lack a terminator, so it goes through
    // PrintableName, which stops at the field's end, before "%s" reads it.
    EnterCall("qv_SetRemoteGeometry", "setup=\"%s\", screen=%dx%d, angle=%d, height=%d, depth=%d",
              PrintableName(geometry->setupName).c_str(), geometry->screenWidthMm, geometry->screenHeightMm,
              geometry->inclinationAngle, geometry->heightOffset, geometry->depthOffset);
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    // The whole record is replaced, without range checks, and both getters and the
    // monitor-attached view answer from it afterwards.
    tracker.geometry = *geometry;
    // The name is the caller's text: keep it terminated whatever was passed.
    tracker.geometry.setupName[kQvNameSize - 1] = '\0';
    return kQvOk;
}

std::int32_t QV_CALL qv_GetCurrentMonitorAttachedGeometry(QvMonitorAttachedGeometry* geometry) {
    EnterCall("qv_GetCurrentMonitorAttachedGeometry");
    if (geometry == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    *geometry = QvMonitorAttachedGeometry{};
    // Only these three values come from the stored geometry. Screen size and setup name are not
    // passed on, and other fields keep the values of a fresh record.
    geometry->heightOffset = tracker.geometry.heightOffset;
    geometry->depthOffset = tracker.geometry.depthOffset;
    geometry->inclinationAngle = tracker.geometry.inclinationAngle;
    return kQvOk;
}
}
