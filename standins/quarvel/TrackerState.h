// The stand-in tracker's state between calls. The program calls the library from several threads
// (the connection thread, GUI threads, the library's own callback threads), so every field below the
// lock is read and written only while holding it; the callbacks are atomics, read on every sample.
#pragma once

#include "tracking/QuarvelApi.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

struct CalibrationPointPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// A calibration as the server keeps it: the method and where its points were.
struct StoredCalibration {
    std::int32_t method = 0;
    std::map<std::int32_t, CalibrationPointPosition> points;
};

struct TrackerState {
    std::atomic<QvSampleCallback> sampleCallback{nullptr};
    std::atomic<QvCalibrationCallback> calibrationCallback{nullptr};

    std::mutex lock;
    bool serverStarted = false;
    bool connected = false;

    // Calibration: the one being set up or in use, and those saved by name.
    std::int32_t calibrationStatus = kQvNotCalibrated;
    std::int32_t displayDevice = 0;
    StoredCalibration calibration;
    std::map<std::string, StoredCalibration> savedCalibrations;

    // Device settings.
    std::int32_t trackedEyes = kQvEyeBoth;
    std::int32_t speedMode = 0;
    bool gazeFilter = false;
    bool lowPowerPickUp = false;
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;

    QvGeometry geometry = DefaultGeometry();

    static QvGeometry DefaultGeometry();
};

// The one tracker of the process.
TrackerState& Tracker();

// Microseconds of the tracker's own clock.
std::int64_t TrackerClockMicroseconds();
