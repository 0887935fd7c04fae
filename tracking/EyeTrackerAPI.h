// The tracker interface: everything the program asks of the eye tracker goes through one
// EyeTrackerAPI, owned by the tracker manager (EyeTracker::Instance()->Api(), null when no tracker
// interface was handed over). Every operation has a harmless default here, so callers never need
// to know which tracker is attached; the adapters over the tracker library override them.
//
// The object keeps the few settings that must survive reconnections (tracked screen, calibration
// name, tracking mode, mounting geometry, low-power flag); the connection re-applies them after
// every connect.
#pragma once

#include <cstdint>

#include "core/CriticalSection.h"
#include "core/ScreenInfo.h"
#include "core/StringW.h"

struct CalibrationQualityEye {
    uint16_t number = 0;  // the calibration point's number
    int32_t x = 0;        // the point's position
    int32_t y = 0;
    double values[4] = {};  // as the tracker library reports them for the point
    double extra = 0.0;
    int32_t flag = 0;  // non-zero: the point should be calibrated again
};

struct CalibrationQuality {
    CalibrationQualityEye left;
    CalibrationQualityEye right;
};

class EyeTrackerAPI {
public:
    enum ECalibrationStatus : int32_t {
        CalibrationUnknown = 0,  // the tracker gave no answer
        NotCalibrated = 1,
        Calibrated = 2,
        CalibratedProvisionally = 3,  // only the adapter's provisional calibration is loaded
        Calibrating = 4,
    };

    // Which eyes are tracked: bit 0 left, bit 1 right.
    enum ETrackingMode : int32_t { TrackLeftEye = 1, TrackRightEye = 2, TrackBothEyes = 3 };

    static constexpr int32_t kGeometryNotSet = 9999;

    // calibrate (method): 0 is the provisional zero-point calibration the program applies by itself
    // (reported as CalibratedProvisionally, never saved over a stored one); -1 is the same
    // zero-point calibration asked for by the user, which counts as a real calibration.
    static constexpr int32_t kProvisionalCalibration = 0;
    static constexpr int32_t kUserZeroPointCalibration = -1;

    // Tracks the primary monitor until told otherwise.
    EyeTrackerAPI();
    EyeTrackerAPI(const EyeTrackerAPI&) = delete;
    EyeTrackerAPI& operator=(const EyeTrackerAPI&) = delete;

    // The order of these operations is the order of the adapters' overrides; keep it.
    virtual ~EyeTrackerAPI() = default;
    virtual int32_t initialize() = 0;
    virtual int32_t shutdown() = 0;
    virtual bool applyGeometry() { return false; }
    virtual bool changeCalibrationPoint(int32_t number, int32_t x, int32_t y) { return false; }
    virtual bool calibrate(int32_t method) { return false; }
    virtual bool recalibrateFirstFlaggedPoint() { return false; }
    virtual bool recalibratePoint(int32_t number) { return false; }
    virtual bool abortCalibration() { return false; }
    virtual int32_t getCalibrationStatus() { return CalibrationUnknown; }
    virtual bool acceptCalibrationPoint() { return false; }
    virtual bool abortCalibrationPoint() { return false; }
    virtual bool getCalibrationQuality(int32_t number, CalibrationQuality* out) { return false; }
    // The base only remembers a non-empty name; nothing is stored in a tracker, hence false.
    virtual bool saveCalibration(const StringW& name);
    virtual bool loadCalibration(const StringW& name);
    // A copy: the name changes on other threads.
    virtual StringW getCalibrationName();
    // Measures the tracked monitor again (its filter picks it among the monitors).
    virtual void refreshScreen();
    virtual void setScreen(const ScreenInfo& screen);
    virtual bool getTimestamp(int64_t* out) { return false; }
    virtual bool setTrackingMode(int32_t mode);
    virtual int32_t getTrackingMode() { return trackingMode; }
    virtual StringW getSerialNumber() { return StringW(); }
    virtual void wakeConnection() {}
    virtual bool resetGeometry() { return false; }
    // Stores each value whose pointer is not null.
    virtual bool setGeometry(const int32_t* height, const int32_t* depth, const int32_t* angle);
    // Writes each stored value whose pointer is not null.
    virtual bool getGeometry(int32_t* height, int32_t* depth, int32_t* angle);
    virtual bool setLowPowerPickUp(bool on);
    // -1: no limit known.
    virtual int32_t getMaxScreenDiagonal() { return -1; }
    // A load that tells "the tracker holds no calibration of that name" from a failure that says
    // nothing about it (no connection, a server error): only the first may lead to saving another
    // calibration under the name. The base knows no more than loadCalibration tells.
    enum class CalibrationLoad { Loaded, NotFound, Failed };
    virtual CalibrationLoad loadCalibrationChecked(const StringW& name);

    ScreenInfo getScreen() const;
    // The tracked screen's rectangle alone: what a gaze tick needs, without copying the monitor's name.
    Rect<int> getScreenBounds() const;

protected:
    // Guards trackedScreen and calibrationName: one thread changes them while others (the worker,
    // the connection thread, GUI threads) read them. Held only to copy them, never across a call
    // into the tracker library.
    mutable CriticalSection fieldLock;
    // Gaze coordinates are pixels relative to this monitor's top left corner.
    ScreenInfo trackedScreen;
    StringW calibrationName;  // empty when there is none
    int32_t trackingMode = TrackBothEyes;
    int32_t geometryHeight = kGeometryNotSet;
    int32_t geometryDepth = kGeometryNotSet;
    int32_t geometryAngle = kGeometryNotSet;
    bool lowPowerPickUp = false;
};
