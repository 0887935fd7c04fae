// Tracker settings of the adapter: the mounting geometry, the tracked screen, the tracking mode,
// the serial number, the low-power mode, the tracker's clock and the largest supported screen.
#include <cstring>

#include "core/StringA.h"
#include "tracking/EyeTracker.h"
#include "tracking/EyeTrackerNorvale.h"

namespace {

// Defaults for geometry values the user never set, per device family.
constexpr int32_t kDefaultAngle = 20;
constexpr int32_t kDefaultHeight = 5;
constexpr int32_t kDefaultHeightSola = -1;
constexpr int32_t kDefaultDepth = 35;
constexpr int32_t kDefaultDepthSola = 23;
constexpr char kDefaultSetupName[] = "default";

// The largest screen diagonal each family supports, in inches.
constexpr int32_t kMaxScreenDiagonal = 24;
constexpr int32_t kMaxScreenDiagonalSola = 27;

int32_t OrDefault(int32_t value, int32_t fallback) {
    return value == EyeTrackerAPI::kGeometryNotSet ? fallback : value;
}

bool SameRectangle(const ScreenInfo& a, const ScreenInfo& b) {
    return a.bounds == b.bounds;
}

}  // namespace

void EyeTrackerNorvale::pushGeometry() {
    const QvFunctions& qv = Qv();
    if (!qv.qv_GetRemoteGeometry)
        return;
    QvGeometry current{};
    // The first read after a change may still show the old record; the second one counts.
    CallQv(qv.qv_GetCurrentRemoteGeometry, &current);
    if (CallQv(qv.qv_GetCurrentRemoteGeometry, &current) != kQvOk)
        return;
    ScreenInfo screen = getScreen();
    bool sola = solaDevice;
    QvGeometry wanted = current;
    wanted.screenWidthMm = screen.widthMm;
    wanted.screenHeightMm = screen.heightMm;
    wanted.inclinationAngle = OrDefault(geometryAngle, kDefaultAngle);
    wanted.heightOffset = OrDefault(geometryHeight, sola ? kDefaultHeightSola : kDefaultHeight);
    wanted.depthOffset = OrDefault(geometryDepth, sola ? kDefaultDepthSola : kDefaultDepth);
    if (std::memcmp(&wanted, &current, sizeof wanted) == 0)
        return;
    if (wanted.setupName[0] == '\0')
        std::memcpy(wanted.setupName, kDefaultSetupName, sizeof kDefaultSetupName);
    CallQv(qv.qv_SetRemoteGeometry, &wanted);
}

bool EyeTrackerNorvale::applyGeometry() {
    pushGeometry();
    return true;
}

bool EyeTrackerNorvale::setGeometry(const int32_t* height, const int32_t* depth, const int32_t* angle) {
    EyeTrackerAPI::setGeometry(height, depth, angle);
    pushGeometry();
    return true;
}

bool EyeTrackerNorvale::resetGeometry() {
    const int32_t notSet = kGeometryNotSet;
    return setGeometry(&notSet, &notSet, &notSet);
}

bool EyeTrackerNorvale::getGeometry(int32_t* height, int32_t* depth, int32_t* angle) {
    const QvFunctions& qv = Qv();
    if (qv.qv_GetCurrentMonitorAttachedGeometry) {
        QvMonitorAttachedGeometry attached{};
        if (qv.qv_GetCurrentMonitorAttachedGeometry(&attached) == kQvOk) {
            geometryHeight = attached.heightOffset;
            geometryDepth = attached.depthOffset;
            geometryAngle = attached.inclinationAngle;
        }
    } else if (qv.qv_GetRemoteGeometry) {
        QvGeometry geometry{};
        CallQv(qv.qv_GetCurrentRemoteGeometry, &geometry);
        if (CallQv(qv.qv_GetCurrentRemoteGeometry, &geometry) == kQvOk) {
            geometryHeight = geometry.heightOffset;
            geometryDepth = geometry.depthOffset;
            geometryAngle = geometry.inclinationAngle;
        }
    }
    return EyeTrackerAPI::getGeometry(height, depth, angle);
}

void EyeTrackerNorvale::tellLibraryScreen(const ScreenInfo& screen) {
    const QvFunctions& qv = Qv();
    if (qv.qv_SetResolution) {
        qv.qv_SetResolution(screen.bounds.right - screen.bounds.left + 1, screen.bounds.bottom - screen.bounds.top + 1);
    } else if (qv.qv_SetupCalibration && qv.qv_Calibrate) {
        // Older libraries learn the display only from a calibration set-up.
        QvCalibrationSetup setup = MakeQvCalibrationSetup(0, static_cast<int32_t>(screen.screen));
        if (qv.qv_SetupCalibration(&setup) == kQvOk)
            qv.qv_Calibrate();
    }
}

void EyeTrackerNorvale::setScreen(const ScreenInfo& screen) {
    if (!SameRectangle(screen, getScreen()))
        tellLibraryScreen(screen);
    EyeTrackerAPI::setScreen(screen);
    pushGeometry();
    ensureCalibrated();
}

void EyeTrackerNorvale::refreshScreen() {
    ScreenInfo before = getScreen();
    EyeTrackerAPI::refreshScreen();
    ScreenInfo after = getScreen();
    if (!SameRectangle(before, after))
        tellLibraryScreen(after);
}

bool EyeTrackerNorvale::getTimestamp(int64_t* out) {
    return CallQv(Qv().qv_GetCurrentTimestamp, out) == kQvOk;
}

bool EyeTrackerNorvale::setTrackingMode(int32_t mode) {
    trackingMode = mode;
    int32_t eye = mode == TrackLeftEye ? kQvEyeLeft : mode == TrackRightEye ? kQvEyeRight : kQvEyeBoth;
    return CallQv(Qv().qv_SetTrackingParameter, eye, kQvParameterTrackedEyes, kQvParameterTrackedEyesValue) == kQvOk;
}

StringW EyeTrackerNorvale::getSerialNumber() {
    {
        ScopedLock lock(fieldLock);
        if (serialNumber.length != 0)
            return serialNumber;
    }
    char buffer[kQvSerialNumberSize] = {};
    if (CallQv(Qv().qv_GetSerialNumber, buffer) != kQvOk)
        return StringW();
    // The library writes up to the whole buffer; a text that fills it has no terminator of its own.
    buffer[kQvSerialNumberSize - 1] = '\0';
    StringW text{StringA(buffer)};
    ScopedLock lock(fieldLock);
    serialNumber = text;
    return serialNumber;
}

bool EyeTrackerNorvale::setLowPowerPickUp(bool on) {
    // Kept in every state, so the next connect applies what the user chose last.
    lowPowerPickUp = on;
    if (Manager()->GetState() != EyeTracker::Tracking)
        return false;
    return CallQv(on ? Qv().qv_EnableLowPowerPickUpMode : Qv().qv_DisableLowPowerPickUpMode) == kQvOk;
}

int32_t EyeTrackerNorvale::getMaxScreenDiagonal() {
    return solaDevice ? kMaxScreenDiagonalSola : kMaxScreenDiagonal;
}
