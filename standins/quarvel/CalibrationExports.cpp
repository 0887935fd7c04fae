// Calibration: set-up, points, status and quality, and calibrations kept by name.
#include "standins/quarvel/TrackerState.h"

#include <cstring>

namespace {

bool HasPoint(const StoredCalibration& calibration, std::int32_t number) {
    return calibration.points.count(number) != 0;
}

}  // namespace

extern "C" {

std::int32_t QV_CALL qv_SetupCalibration(QvCalibrationSetup* setup) {
    if (setup == nullptr || setup->method < 0)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.calibration = StoredCalibration{};
    tracker.calibration.method = setup->method;
    // The points start at the centre; the program moves them before it calibrates.
    for (std::int32_t number = 1; number <= setup->method; ++number)
        tracker.calibration.points[number] = CalibrationPointPosition{};
    tracker.displayDevice = setup->displayDevice;
    return kQvOk;
}

std::int32_t QV_CALL qv_ChangeCalibrationPoint(std::int32_t number, std::int32_t x, std::int32_t y) {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    if (!HasPoint(tracker.calibration, number))
        return kQvFailed;
    tracker.calibration.points[number] = CalibrationPointPosition{x, y};
    return kQvOk;
}

// For now a calibration ends as soon as it starts; showing the points one by one through the
// calibration callback belongs to the simulated tracker.
std::int32_t QV_CALL qv_Calibrate() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.calibrationStatus = kQvCalibrated;
    return kQvOk;
}

std::int32_t QV_CALL qv_AcceptCalibrationPoint() {
    return kQvOk;
}

std::int32_t QV_CALL qv_AbortCalibrationPoint() {
    return kQvOk;
}

std::int32_t QV_CALL qv_AbortCalibration() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    if (tracker.calibrationStatus == kQvCalibrating)
        tracker.calibrationStatus = kQvNotCalibrated;
    return kQvOk;
}

std::int32_t QV_CALL qv_RecalibrateOnePoint(std::int32_t number) {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    return tracker.calibrationStatus == kQvCalibrated && HasPoint(tracker.calibration, number) ? kQvOk
                                                                                                 : kQvFailed;
}

std::int32_t QV_CALL qv_GetCalibrationStatus(std::int32_t* status) {
    if (status == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    *status = tracker.calibrationStatus;
    return kQvOk;
}

std::int32_t QV_CALL qv_GetCalibrationQuality(std::int32_t number, QvCalibrationQuality* left,
                                              QvCalibrationQuality* right) {
    if (left == nullptr || right == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    QvCalibrationQuality quality{};
    quality.number = kQvNoPoint;
    if (tracker.calibrationStatus == kQvCalibrated && HasPoint(tracker.calibration, number)) {
        const CalibrationPointPosition& point = tracker.calibration.points[number];
        quality.number = number;
        quality.x = point.x;
        quality.y = point.y;
    }
    *left = quality;
    *right = quality;
    return kQvOk;
}

std::int32_t QV_CALL qv_SaveCalibration(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    if (tracker.calibrationStatus != kQvCalibrated)
        return kQvFailed;
    tracker.savedCalibrations[name] = tracker.calibration;
    return kQvOk;
}

std::int32_t QV_CALL qv_LoadCalibration(const char* name) {
    if (name == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    auto saved = tracker.savedCalibrations.find(name);
    if (saved == tracker.savedCalibrations.end())
        return kQvFailed;
    tracker.calibration = saved->second;
    tracker.calibrationStatus = kQvCalibrated;
    return kQvOk;
}
}
