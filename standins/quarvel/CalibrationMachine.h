// The simulated tracker's calibration: set-up, point moves, a running calibration that shows its
// points one after another, recalibration of one point, abort, and the quality of each point.
// Plain logic without locks or threads: the caller holds the tracker's lock and delivers the
// announced points through the calibration callback afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tracking/QuarvelApi.h"

struct StoredPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t flag = 0;  // 1: the point was skipped and should be calibrated again

    bool operator==(const StoredPoint&) const = default;
};

// A calibration as the server keeps it: its method and its points.
struct StoredCalibration {
    std::int32_t method = 0;
    std::map<std::int32_t, StoredPoint> points;

    bool operator==(const StoredCalibration&) const = default;
};

class CalibrationMachine {
public:
    using Announcements = std::vector<QvCalibrationPoint>;

    // Every operation returns the library's answer and appends the points to show, in order.
    std::int32_t Setup(const QvCalibrationSetup& setup, std::int32_t screenWidth, std::int32_t screenHeight);
    std::int32_t MovePoint(std::int32_t number, std::int32_t x, std::int32_t y);
    std::int32_t Start(Announcements& announce);
    std::int32_t AcceptPoint(Announcements& announce);
    std::int32_t SkipPoint(Announcements& announce);
    std::int32_t Abort();
    std::int32_t RecalibratePoint(std::int32_t number, Announcements& announce);
    // Fills both records; a point that the calibration in use lacks gets number kQvNoPoint.
    void Quality(std::int32_t number, QvCalibrationQuality& left, QvCalibrationQuality& right) const;

    std::int32_t Status() const { return status_; }
    std::int32_t DisplayDevice() const { return setup_.displayDevice; }
    // The calibration in use; meaningful while the status is kQvCalibrated.
    const StoredCalibration& Active() const { return active_; }
    void Use(const StoredCalibration& calibration);
    // The point shown now, while a calibration runs.
    std::optional<QvCalibrationPoint> CurrentPoint() const;
    void Reset() { *this = CalibrationMachine(); }

private:
    void Announce(Announcements& announce) const;
    // Marks the shown point and goes on with the next one, or ends the calibration.
    void FinishPoint(std::int32_t flag, Announcements& announce);

    std::int32_t status_ = kQvNotCalibrated;
    bool hasSetup_ = false;
    QvCalibrationSetup setup_{};
    StoredCalibration prepared_;  // the points of the set-up, as moved
    StoredCalibration active_;    // the calibration in use
    StoredCalibration running_;   // what the running calibration collects
    // Restored by an abort.
    std::int32_t previousStatus_ = kQvNotCalibrated;
    std::int32_t currentPoint_ = 0;
    bool singlePoint_ = false;  // a recalibration of one point
};
