#include "tracking/EyeTrackerAPI.h"

#include <vector>

#include "core/MonitorSources.h"

EyeTrackerAPI::EyeTrackerAPI() : trackedScreen(true) {}

bool EyeTrackerAPI::saveCalibration(const StringW& name) {
    if (name.length != 0) {
        ScopedLock lock(fieldLock);
        calibrationName = name;
    }
    return false;
}

StringW EyeTrackerAPI::getCalibrationName() {
    ScopedLock lock(fieldLock);
    return calibrationName;
}

void EyeTrackerAPI::setScreen(const ScreenInfo& screen) {
    ScopedLock lock(fieldLock);
    trackedScreen = screen;
}

ScreenInfo EyeTrackerAPI::getScreen() const {
    ScopedLock lock(fieldLock);
    return trackedScreen;
}

Rect<int> EyeTrackerAPI::getScreenBounds() const {
    ScopedLock lock(fieldLock);
    return trackedScreen.bounds;
}

bool EyeTrackerAPI::loadCalibration(const StringW& name) {
    return EyeTrackerAPI::saveCalibration(name);
}

EyeTrackerAPI::CalibrationLoad EyeTrackerAPI::loadCalibrationChecked(const StringW& name) {
    return loadCalibration(name) ? CalibrationLoad::Loaded : CalibrationLoad::Failed;
}

void EyeTrackerAPI::refreshScreen() {
    // Measured on a copy: measuring may ask WMI, which takes far longer than readers should wait.
    ScreenInfo screen = getScreen();
    // The physical size is measured again with the rectangle; a monitor that no longer passes the
    // filter leaves the rectangle as it was.
    screen.widthMm = 1;
    screen.heightMm = 1;
    const ScreenSources& sources = SystemScreenSources();
    std::vector<MonitorEntry> monitors = sources.monitors.Monitors();
    // The last monitor of the enumeration that passes the filter, as when the screen was measured.
    for (auto monitor = monitors.rbegin(); monitor != monitors.rend(); ++monitor) {
        bool primary = (monitor->info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        if ((screen.filter & ScreenInfo::kFilterPrimaryOnly) && !primary)
            continue;
        if ((screen.filter & ScreenInfo::kFilterSecondaryOnly) && primary)
            continue;
        screen.Fill(*monitor, sources);
        break;
    }
    ScopedLock lock(fieldLock);
    trackedScreen = screen;
}

bool EyeTrackerAPI::setTrackingMode(int32_t mode) {
    trackingMode = mode;
    return false;
}

bool EyeTrackerAPI::setGeometry(const int32_t* height, const int32_t* depth, const int32_t* angle) {
    if (height)
        geometryHeight = *height;
    if (depth)
        geometryDepth = *depth;
    if (angle)
        geometryAngle = *angle;
    return true;
}

bool EyeTrackerAPI::getGeometry(int32_t* height, int32_t* depth, int32_t* angle) {
    if (height)
        *height = geometryHeight;
    if (depth)
        *depth = geometryDepth;
    if (angle)
        *angle = geometryAngle;
    return true;
}

bool EyeTrackerAPI::setLowPowerPickUp(bool on) {
    lowPowerPickUp = on;
    return false;
}
