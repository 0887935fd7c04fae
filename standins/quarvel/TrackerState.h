// The simulated tracker's state between calls. The program calls the library from several threads
// (the connection thread, GUI threads, the library's own delivery thread), so every field is read
// and written only while holding `lock`. Lock order: the delivery's call lock, then `lock`, then
// the delivery's queue lock; never the other way round.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "standins/quarvel/CalibrationMachine.h"
#include "standins/quarvel/CalibrationStore.h"
#include "standins/quarvel/GazeGenerator.h"
#include "standins/quarvel/ServerProcess.h"
#include "tracking/QuarvelApi.h"

inline constexpr char kDefaultSerialNumber[] = "QV-STANDIN-0001";

struct TrackerState {
    std::mutex lock;

    ServerProcess server;
    bool connected = false;  // qv_Connect succeeded; holds while the server runs

    // Scripted answers, used up one per call; when empty the call behaves normally.
    std::deque<std::int32_t> startCodes;
    std::deque<std::int32_t> saveCodes;
    std::deque<std::int32_t> loadCodes;
    std::deque<std::int32_t> acceptCodes;
    std::uint32_t announceDelayMs = 0;  // before each calibration point is announced

    CalibrationMachine calibration;
    CalibrationStore calibrations;

    // The simulated device as the USB checks of each family would find it (0 none ... 5 ready).
    std::int32_t cameraPresence = 5;
    std::int32_t solaPresence = 0;
    std::uint64_t presenceQueries = 0;  // "presence" alone, as the program's hardware check asks

    std::string serialNumber = kDefaultSerialNumber;
    std::int32_t trackedEyes = kQvEyeBoth;
    std::int32_t speedMode = 0;
    bool gazeFilter = false;
    bool lowPowerPickUp = false;
    QvGeometry geometry = DefaultGeometry();

    // What qv_GetTrackingStatus answers: the record of the latest delivered sample.
    QvTrackingStatus status{};
    bool hasStatus = false;

    GeneratorSettings generator;  // screenWidth and screenHeight follow qv_SetResolution

    // Connected and the server still runs. A server that ended takes the connection with it.
    bool IsConnected();
    // Power-on state; ends the server this library started.
    void Reset();

    static QvGeometry DefaultGeometry();
};

// The one tracker of the process (never destroyed: library threads may outlive static destruction).
TrackerState& Tracker();

// The first-call start-up, run once: the library stays loaded from then on, the initial script
// runs and the control pipe opens. Never in DllMain, where threads must not be started.
void EnsureStarted();
// Every function of the maker's interface starts here: EnsureStarted, then the journal entry
// (arguments printf-formatted).
void EnterCall(const char* function, const char* arguments = "", ...);

// Microseconds of the tracker's own clock.
std::int64_t TrackerClockMicroseconds();
