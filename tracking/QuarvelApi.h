// QuarvelAPI.dll, the tracker maker's library: its records, callback and function types, function
// names and result codes.
//
// The program never links against the library: it loads it at run time and binds each function by
// its plain name with GetProcAddress, leaving a function the library lacks null (QvFunctions below).
// Our stand-in library implements these same declarations, so the two cannot drift apart.
//
// Every function returns an i32 code, kQvOk (1) for success. Records are little-endian; their sizes
// and offsets are checked below and are the same in 32- and 64-bit builds (natural alignment gives
// them, so no packing is needed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The calling convention of the library's functions and of the callbacks it calls. x86_64 has one
// convention and ignores the keyword; on i686 the callee pops its arguments.
#define QV_CALL __stdcall

// ---------------------------------------------------------------------------------------------
// The library file.

inline constexpr wchar_t kQvLibraryFileName[] = L"QuarvelAPI.dll";
// Where an installation names the library's full path: HKEY_LOCAL_MACHINE, this key, this value.
inline constexpr wchar_t kQvRegistryKey[] = L"Software\\Norvale";
inline constexpr wchar_t kQvRegistryValue[] = L"QuarvelAPI";
// The oldest library the program works with: file version major.minor.build.
inline constexpr std::uint16_t kQvMinimumVersionMajor = 3;
inline constexpr std::uint16_t kQvMinimumVersionMinor = 5;
inline constexpr std::uint16_t kQvMinimumVersionBuild = 16;

// The maker's auxiliary program beside the tracker program, run when the library cannot start the
// server; its exit codes and what the server start makes of them.
inline constexpr wchar_t kQvLutFileName[] = L"QuarvelLUT.exe";
inline constexpr std::uint32_t kQvLutExitServerStarted = 100;  // counts as kQvServerStarting
inline constexpr std::uint32_t kQvLutExitStartAgain = 101;     // start the server once more
inline constexpr std::uint32_t kQvLutExitNotReady = 102;       // becomes kQvServerNotReady
inline constexpr std::uint32_t kQvLutExitStartError = 103;     // becomes kQvServerStartError
inline constexpr std::uint32_t kQvLutExitCannotStart = 104;    // becomes kQvCannotStartServer

// ---------------------------------------------------------------------------------------------
// Result codes.

inline constexpr std::int32_t kQvOk = 1;
// A call that failed without a more telling code.
inline constexpr std::int32_t kQvFailed = 0;
// Server start (qv_Start): kQvOk, kQvServerAlreadyRunning and kQvServerStarting mean the server runs
// or is coming up; kQvServerStartError and kQvCannotStartServer are final until the device changes;
// kQvServerNotReady leaves the attempt to the connect time-out.
inline constexpr std::int32_t kQvServerAlreadyRunning = 4;
inline constexpr std::int32_t kQvServerStarting = 206;
inline constexpr std::int32_t kQvServerNotReady = 211;
inline constexpr std::int32_t kQvServerStartError = 212;
inline constexpr std::int32_t kQvCannotStartServer = 251;

// ---------------------------------------------------------------------------------------------
// Values passed to or reported by the functions.

// qv_GetCalibrationStatus.
inline constexpr std::int32_t kQvNotCalibrated = 1;
inline constexpr std::int32_t kQvCalibrated = 2;
inline constexpr std::int32_t kQvCalibrating = 3;

// qv_SetTrackingParameter (eye, kQvParameterTrackedEyes, kQvParameterTrackedEyesValue) chooses the
// eyes that are tracked.
inline constexpr std::int32_t kQvEyeLeft = 0;
inline constexpr std::int32_t kQvEyeRight = 1;
inline constexpr std::int32_t kQvEyeBoth = 2;
inline constexpr std::int32_t kQvParameterTrackedEyes = 17;
inline constexpr std::int32_t kQvParameterTrackedEyesValue = 0;

// qv_ConfigureFilter (kQvFilterGaze, kQvFilterActionSet, pointer to kQvFilterGazeValue).
inline constexpr std::int32_t kQvFilterGaze = 0;
inline constexpr std::int32_t kQvFilterActionSet = 1;
inline constexpr std::int32_t kQvFilterGazeValue = 0;

// qv_SetSpeedMode.
inline constexpr std::int32_t kQvSpeedMode = 30;

// Calibration point number of a quality record for a point that does not exist.
inline constexpr std::int32_t kQvNoPoint = -1;

inline constexpr std::size_t kQvSerialNumberSize = 68;  // bytes of the buffer of qv_GetSerialNumber
inline constexpr std::size_t kQvNameSize = 256;         // bytes of a name field, terminator included

// ---------------------------------------------------------------------------------------------
// Records. A coordinate or size of exactly 0.0 means "missing".

// One eye of a sample: gaze point in pixels of the tracked screen, pupil diameter and eye position.
struct QvEyeSample {
    double gazeX;
    double gazeY;
    double pupilDiameter;
    double eyePositionX;
    double eyePositionY;
    double eyePositionZ;
};

// A gaze sample, passed by value to the sample callback.
struct QvSample {
    std::int64_t timestamp;  // microseconds of the tracker's own clock
    QvEyeSample leftEye;
    QvEyeSample rightEye;
};

// One eye block of the tracking status: where the eye is relative to the tracker's best position,
// and how good that position is.
struct QvEyeStatus {
    std::int32_t state;  // the library's own; not read by the program
    double relativePositionX;
    double relativePositionY;
    double relativePositionZ;
    double positionRatingX;
    double positionRatingY;
    double positionRatingZ;
};

// The eye-position record filled by qv_GetTrackingStatus.
struct QvTrackingStatus {
    std::int64_t timestamp;
    QvEyeStatus leftEye;
    QvEyeStatus rightEye;
    QvEyeStatus bothEyes;
};

// A calibration point as the calibration callback announces it: the point to show now.
struct QvCalibrationPoint {
    std::int32_t number;
    std::int32_t x;
    std::int32_t y;
};

// Passed to qv_SetupCalibration. Use MakeQvCalibrationSetup: the fixed values are the library's.
struct QvCalibrationSetup {
    std::int32_t method;         // number of points; 0 = a calibration without points
    std::int32_t reserved;       // 0
    std::int32_t displayDevice;  // 0 primary monitor, 1 secondary
    std::int32_t fixedValues[6];
    char name[kQvNameSize];  // empty
};

inline constexpr std::int32_t kQvCalibrationSetupFixedValues[6] = {1, 0, 250, 120, 2, 200};

inline QvCalibrationSetup MakeQvCalibrationSetup(std::int32_t method, std::int32_t displayDevice) {
    QvCalibrationSetup setup{};
    setup.method = method;
    setup.displayDevice = displayDevice;
    std::memcpy(setup.fixedValues, kQvCalibrationSetupFixedValues, sizeof setup.fixedValues);
    return setup;
}

// How the tracker is mounted below the screen: read by qv_GetCurrentRemoteGeometry, written by
// qv_SetRemoteGeometry. Lengths in millimetres, the angle in degrees.
struct QvGeometry {
    std::int32_t reserved0[2];  // the library's own; kept as read
    char setupName[kQvNameSize];
    std::int32_t screenWidthMm;
    std::int32_t screenHeightMm;
    std::int32_t reserved272[3];  // the library's own; kept as read
    std::int32_t inclinationAngle;
    std::int32_t heightOffset;
    std::int32_t depthOffset;
};

// The geometry of a tracker attached to the monitor, read by qv_GetCurrentMonitorAttachedGeometry.
struct QvMonitorAttachedGeometry {
    std::uint8_t reserved0[264];  // the library's own
    std::int32_t heightOffset;
    std::int32_t depthOffset;
    std::int32_t inclinationAngle;
    std::uint8_t reserved276[20];  // the library's own
};

// How well one eye was calibrated at one point, filled by qv_GetCalibrationQuality (left and right).
struct QvCalibrationQuality {
    std::int32_t number;  // the point's number; kQvNoPoint when there is no such point
    std::int32_t x;
    std::int32_t y;
    double values[4];   // the library's measures of the point
    std::int32_t flag;  // non-zero: the point should be calibrated again
    double value56;     // a further measure of the library's
};

// The accuracy of the current calibration in degrees, filled by qv_GetAccuracy. The program only
// passes the record on; its layout is this library's own.
struct QvAccuracy {
    double deviationLeftX;
    double deviationLeftY;
    double deviationRightX;
    double deviationRightY;
};

static_assert(sizeof(QvEyeSample) == 48);
static_assert(sizeof(QvSample) == 104);
static_assert(offsetof(QvSample, timestamp) == 0);
static_assert(offsetof(QvSample, leftEye) + offsetof(QvEyeSample, gazeX) == 8);
static_assert(offsetof(QvSample, leftEye) + offsetof(QvEyeSample, gazeY) == 16);
static_assert(offsetof(QvSample, leftEye) + offsetof(QvEyeSample, pupilDiameter) == 24);
static_assert(offsetof(QvSample, leftEye) + offsetof(QvEyeSample, eyePositionX) == 32);
static_assert(offsetof(QvSample, leftEye) + offsetof(QvEyeSample, eyePositionY) == 40);
static_assert(offsetof(QvSample, leftEye) + offsetof(QvEyeSample, eyePositionZ) == 48);
static_assert(offsetof(QvSample, rightEye) + offsetof(QvEyeSample, gazeX) == 56);
static_assert(offsetof(QvSample, rightEye) + offsetof(QvEyeSample, gazeY) == 64);
static_assert(offsetof(QvSample, rightEye) + offsetof(QvEyeSample, pupilDiameter) == 72);
static_assert(offsetof(QvSample, rightEye) + offsetof(QvEyeSample, eyePositionX) == 80);
static_assert(offsetof(QvSample, rightEye) + offsetof(QvEyeSample, eyePositionY) == 88);
static_assert(offsetof(QvSample, rightEye) + offsetof(QvEyeSample, eyePositionZ) == 96);

static_assert(sizeof(QvEyeStatus) == 56);
static_assert(offsetof(QvEyeStatus, state) == 0);
static_assert(offsetof(QvEyeStatus, relativePositionX) == 8);
static_assert(offsetof(QvEyeStatus, relativePositionY) == 16);
static_assert(offsetof(QvEyeStatus, relativePositionZ) == 24);
static_assert(offsetof(QvEyeStatus, positionRatingX) == 32);
static_assert(offsetof(QvEyeStatus, positionRatingY) == 40);
static_assert(offsetof(QvEyeStatus, positionRatingZ) == 48);
static_assert(sizeof(QvTrackingStatus) == 176);
static_assert(offsetof(QvTrackingStatus, timestamp) == 0);
static_assert(offsetof(QvTrackingStatus, leftEye) == 8);
static_assert(offsetof(QvTrackingStatus, rightEye) == 64);
static_assert(offsetof(QvTrackingStatus, bothEyes) == 120);

static_assert(sizeof(QvCalibrationPoint) == 12);
static_assert(offsetof(QvCalibrationPoint, number) == 0);
static_assert(offsetof(QvCalibrationPoint, x) == 4);
static_assert(offsetof(QvCalibrationPoint, y) == 8);

static_assert(sizeof(QvCalibrationSetup) == 292);
static_assert(offsetof(QvCalibrationSetup, method) == 0);
static_assert(offsetof(QvCalibrationSetup, reserved) == 4);
static_assert(offsetof(QvCalibrationSetup, displayDevice) == 8);
static_assert(offsetof(QvCalibrationSetup, fixedValues) == 12);
static_assert(offsetof(QvCalibrationSetup, name) == 36);

static_assert(sizeof(QvGeometry) == 296);
static_assert(offsetof(QvGeometry, reserved0) == 0);
static_assert(offsetof(QvGeometry, setupName) == 8);
static_assert(offsetof(QvGeometry, screenWidthMm) == 264);
static_assert(offsetof(QvGeometry, screenHeightMm) == 268);
static_assert(offsetof(QvGeometry, reserved272) == 272);
static_assert(offsetof(QvGeometry, inclinationAngle) == 284);
static_assert(offsetof(QvGeometry, heightOffset) == 288);
static_assert(offsetof(QvGeometry, depthOffset) == 292);

static_assert(sizeof(QvMonitorAttachedGeometry) == 296);
static_assert(offsetof(QvMonitorAttachedGeometry, heightOffset) == 264);
static_assert(offsetof(QvMonitorAttachedGeometry, depthOffset) == 268);
static_assert(offsetof(QvMonitorAttachedGeometry, inclinationAngle) == 272);

static_assert(sizeof(QvCalibrationQuality) == 64);
static_assert(offsetof(QvCalibrationQuality, number) == 0);
static_assert(offsetof(QvCalibrationQuality, x) == 4);
static_assert(offsetof(QvCalibrationQuality, y) == 8);
static_assert(offsetof(QvCalibrationQuality, values) == 16);
static_assert(offsetof(QvCalibrationQuality, flag) == 48);
static_assert(offsetof(QvCalibrationQuality, value56) == 56);

// ---------------------------------------------------------------------------------------------
// Callbacks, called on the library's own threads, one call at a time per kind. They return kQvOk.

using QvSampleCallback = std::int32_t(QV_CALL*)(QvSample sample);
using QvCalibrationCallback = std::int32_t(QV_CALL*)(QvCalibrationPoint point);

// ---------------------------------------------------------------------------------------------
// The functions. Declared only to give their types (decltype(&qv_Start) is the pointer type):
// the program has no import library, so a direct call fails to link.

extern "C" {
// Connection to the tracker server.
std::int32_t QV_CALL qv_Start();  // starts the server; see the server start codes
std::int32_t QV_CALL qv_Connect();
std::int32_t QV_CALL qv_ConnectLocal();
std::int32_t QV_CALL qv_IsConnected();  // kQvOk while connected
std::int32_t QV_CALL qv_Quit();         // ends the use of the server
std::int32_t QV_CALL qv_Disconnect();

// Data: the callbacks (null unregisters), the newest eye-position record, the tracker's clock.
std::int32_t QV_CALL qv_SetSampleCallback(QvSampleCallback callback);
std::int32_t QV_CALL qv_SetCalibrationCallback(QvCalibrationCallback callback);
std::int32_t QV_CALL qv_GetTrackingStatus(QvTrackingStatus* status);
std::int32_t QV_CALL qv_GetCurrentTimestamp(std::int64_t* timestamp);
std::int32_t QV_CALL qv_GetAccuracy(QvAccuracy* accuracy);

// Calibration. Calibrations are kept in the server by name (narrow text).
std::int32_t QV_CALL qv_SetupCalibration(QvCalibrationSetup* setup);
std::int32_t QV_CALL qv_Calibrate();
std::int32_t QV_CALL qv_ChangeCalibrationPoint(std::int32_t number, std::int32_t x, std::int32_t y);
std::int32_t QV_CALL qv_AcceptCalibrationPoint();
std::int32_t QV_CALL qv_AbortCalibrationPoint();
std::int32_t QV_CALL qv_AbortCalibration();
std::int32_t QV_CALL qv_RecalibrateOnePoint(std::int32_t number);
std::int32_t QV_CALL qv_GetCalibrationStatus(std::int32_t* status);
std::int32_t QV_CALL qv_GetCalibrationQuality(std::int32_t number, QvCalibrationQuality* left,
                                              QvCalibrationQuality* right);
std::int32_t QV_CALL qv_SaveCalibration(const char* name);
std::int32_t QV_CALL qv_LoadCalibration(const char* name);

// Device settings.
std::int32_t QV_CALL qv_GetSerialNumber(char* serialNumber);  // kQvSerialNumberSize bytes, terminated
std::int32_t QV_CALL qv_SetTrackingParameter(std::int32_t eye, std::int32_t parameter, std::int32_t value);
std::int32_t QV_CALL qv_ConfigureFilter(std::int32_t filter, std::int32_t action, void* data);
std::int32_t QV_CALL qv_EnableGazeDataFilter();
std::int32_t QV_CALL qv_SetSpeedMode(std::int32_t speed);
std::int32_t QV_CALL qv_EnableLowPowerPickUpMode();
std::int32_t QV_CALL qv_DisableLowPowerPickUpMode();
std::int32_t QV_CALL qv_SetResolution(std::int32_t width, std::int32_t height);

// Mounting geometry. The program calls the geometry functions only when qv_GetRemoteGeometry exists.
std::int32_t QV_CALL qv_GetRemoteGeometry(QvGeometry* geometry);
std::int32_t QV_CALL qv_GetCurrentRemoteGeometry(QvGeometry* geometry);
std::int32_t QV_CALL qv_SetRemoteGeometry(QvGeometry* geometry);
std::int32_t QV_CALL qv_GetCurrentMonitorAttachedGeometry(QvMonitorAttachedGeometry* geometry);
}

// Every function with whether it is optional: an optional function may be missing from a library
// that passes the version check, so each call of it is guarded by a null test.
#define QV_FUNCTIONS(X)                           \
    X(qv_Start, false)                            \
    X(qv_Connect, false)                          \
    X(qv_ConnectLocal, true)                      \
    X(qv_IsConnected, false)                      \
    X(qv_Quit, true)                              \
    X(qv_Disconnect, false)                       \
    X(qv_SetSampleCallback, false)                \
    X(qv_SetCalibrationCallback, false)           \
    X(qv_GetTrackingStatus, true)                 \
    X(qv_SetupCalibration, true)                  \
    X(qv_Calibrate, true)                         \
    X(qv_ChangeCalibrationPoint, true)            \
    X(qv_AcceptCalibrationPoint, true)            \
    X(qv_AbortCalibrationPoint, true)             \
    X(qv_AbortCalibration, true)                  \
    X(qv_RecalibrateOnePoint, false)              \
    X(qv_GetCalibrationStatus, true)              \
    X(qv_GetCalibrationQuality, true)             \
    X(qv_SaveCalibration, true)                   \
    X(qv_LoadCalibration, true)                   \
    X(qv_GetSerialNumber, true)                   \
    X(qv_SetTrackingParameter, true)              \
    X(qv_ConfigureFilter, true)                   \
    X(qv_EnableGazeDataFilter, true)              \
    X(qv_SetSpeedMode, true)                      \
    X(qv_EnableLowPowerPickUpMode, false)         \
    X(qv_DisableLowPowerPickUpMode, false)        \
    X(qv_SetResolution, true)                     \
    X(qv_GetRemoteGeometry, true)                 \
    X(qv_GetCurrentRemoteGeometry, false)         \
    X(qv_SetRemoteGeometry, false)                \
    X(qv_GetCurrentMonitorAttachedGeometry, true) \
    X(qv_GetCurrentTimestamp, true)               \
    X(qv_GetAccuracy, false)

struct QvFunctionInfo {
    const char* name;
    bool optional;
};

#define QV_FUNCTION_INFO(name, optional) QvFunctionInfo{#name, optional},
inline constexpr QvFunctionInfo kQvFunctions[] = {QV_FUNCTIONS(QV_FUNCTION_INFO)};
#undef QV_FUNCTION_INFO

// The library's functions as bound at run time: one pointer per function, null until bound and
// when the library lacks it.
struct QvFunctions {
#define QV_FUNCTION_POINTER(name, optional) decltype(&::name) name = nullptr;
    QV_FUNCTIONS(QV_FUNCTION_POINTER)
#undef QV_FUNCTION_POINTER
};
