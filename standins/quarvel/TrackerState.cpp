/*
 * Holds the one simulated tracker of the process and the common entry of its exported calls.
 * EnterCall first makes sure that the start-up has run, then journals the call; the export then
 * takes the tracker's lock for its own work. IsConnected and Reset take no lock themselves, so
 * their caller must hold it.
 */
#include "standins/quarvel/TrackerState.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "standins/quarvel/Commands.h"
#include "standins/quarvel/ControlChannel.h"
#include "standins/quarvel/Journal.h"
#include "standins/quarvel/QuarvelSimControl.h"

namespace {

void StartOnce() {
    // Threads of this library run from now on; unloading it under them would crash the process.
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&StartOnce), &self);
    if (const char* script = std::getenv(kQvSimScriptVariable)) {
        std::string answer = RunScript(script);
        // A prefix test: rfind with position 0 matches only at the start of the answer.
        if (answer.rfind("ok", 0) != 0)
            OutputDebugStringA(("QuarvelAPI stand-in: " + std::string(kQvSimScriptVariable) + ": " + answer).c_str());
    }
    StartControlChannel();
}

}  // namespace

// The loss is stored, not just reported: once a call here has seen the server gone, starting it
// again does not bring the connection back.
bool TrackerState::IsConnected() {
    if (connected && !server.IsRunning())
        connected = false;
    return connected;
}

void TrackerState::Reset() {
    server.Stop();
    // An empty name selects the default server program.
    server.SetFileName(L"");
    connected = false;
    startCodes.clear();
    saveCodes.clear();
    loadCodes.clear();
    acceptCodes.clear();
    announceDelayMs = 0;
    calibration.Reset();
    calibrations.Clear();
    cameraPresence = 5;
    solaPresence = 0;
    presenceQueries = 0;
    serialNumber = kDefaultSerialNumber;
    trackedEyes = kQvEyeBoth;
    speedMode = 0;
    gazeFilter = false;
    lowPowerPickUp = false;
    geometry = DefaultGeometry();
    status = QvTrackingStatus{};
    hasStatus = false;
    generator = GeneratorSettings{};
}

QvGeometry TrackerState::DefaultGeometry() {
    // A tracker below a 22-inch screen, tilted 20 degrees, as it leaves the factory.
    QvGeometry geometry{};
    geometry.screenWidthMm = 476;
    geometry.screenHeightMm = 268;
    geometry.inclinationAngle = 20;
    geometry.heightOffset = 5;
    geometry.depthOffset = 35;
    return geometry;
}

TrackerState& Tracker() {
    static TrackerState* state = new TrackerState;
    return *state;
}

void EnsureStarted() {
    static std::once_flag started;
    // Threads that arrive during the start-up wait here until it is complete, so no call is
    // journaled ahead of the initial script.
    std::call_once(started, StartOnce);
}

void EnterCall(const char* function, const char* arguments, ...) {
    EnsureStarted();
    char text[400];
    va_list list;
    va_start(list, arguments);
    // Longer argument text is cut to 399 characters and stays terminated.
    std::vsnprintf(text, sizeof text, arguments, list);
    va_end(list);
    JournalCall(function, text);
}

std::int64_t TrackerClockMicroseconds() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Split the division so that the multiplication cannot overflow after long uptimes.
    std::int64_t ticks = now.QuadPart;
    // At 10,000,000 ticks per second, 25,000,000 ticks give 2 * 1000000 for the whole seconds plus
    // 5,000,000 * 1000000 / 10,000,000 = 500000 for the rest, so 2500000.
    return ticks / frequency * 1000000 + ticks % frequency * 1000000 / frequency;
}
