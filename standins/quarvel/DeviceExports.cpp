// Settings of the tracker device: serial number, tracked eyes, filter, speed, power, resolution.
#include <algorithm>
#include <cstring>

#include "standins/quarvel/Delivery.h"
#include "standins/quarvel/TrackerState.h"

namespace {

// Runs the change while tracker.lock is held and answers kQvOk whatever it does. The exports check
// their arguments before they call it, so a refused value leaves the old setting in place.
template <typename Change>
std::int32_t ChangeSetting(Change change) {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    change(tracker);
    return kQvOk;
}

}  // namespace

extern "C" {

// No size is passed in: the caller's buffer needs room for kQvSerialNumberSize bytes, the most
// that is written.
std::int32_t QV_CALL qv_GetSerialNumber(char* serialNumber) {
    EnterCall("qv_GetSerialNumber");
    if (serialNumber == nullptr)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    // The terminator only when it fits: a serial as long as the buffer arrives without one.
    size_t length = std::min(tracker.serialNumber.size() + 1, kQvSerialNumberSize);
    std::memcpy(serialNumber, tracker.serialNumber.c_str(), length);
    return kQvOk;
}

// The setting comes in as eye; value goes to EnterCall and has no other use here.
std::int32_t QV_CALL qv_SetTrackingParameter(std::int32_t eye, std::int32_t parameter, std::int32_t value) {
    EnterCall("qv_SetTrackingParameter", "%d, %d, %d", eye, parameter, value);
    if (parameter != kQvParameterTrackedEyes || eye < kQvEyeLeft || eye > kQvEyeBoth)
        return kQvFailed;
    return ChangeSetting([&](TrackerState& tracker) { tracker.trackedEyes = eye; });
}

// data may be null; otherwise it is read as a 32-bit integer, whatever the filter. No setting is
// changed.
std::int32_t QV_CALL qv_ConfigureFilter(std::int32_t filter, std::int32_t action, void* data) {
    if (data)
        EnterCall("qv_ConfigureFilter", "%d, %d, %d", filter, action, *static_cast<std::int32_t*>(data));
    else
        EnterCall("qv_ConfigureFilter", "%d, %d, null", filter, action);
    return kQvOk;
}

std::int32_t QV_CALL qv_EnableGazeDataFilter() {
    EnterCall("qv_EnableGazeDataFilter");
    return ChangeSetting([](TrackerState& tracker) { tracker.gazeFilter = true; });
}

std::int32_t QV_CALL qv_SetSpeedMode(std::int32_t speed) {
    EnterCall("qv_SetSpeedMode", "%d", speed);
    if (speed <= 0)
        return kQvFailed;
    return ChangeSetting([&](TrackerState& tracker) { tracker.speedMode = speed; });
}

// Sets the same flag that qv_DisableLowPowerPickUpMode clears, so the later call wins.
std::int32_t QV_CALL qv_EnableLowPowerPickUpMode() {
    EnterCall("qv_EnableLowPowerPickUpMode");
    return ChangeSetting([](TrackerState& tracker) { tracker.lowPowerPickUp = true; });
}

std::int32_t QV_CALL qv_DisableLowPowerPickUpMode() {
    EnterCall("qv_DisableLowPowerPickUpMode");
    return ChangeSetting([](TrackerState& tracker) { tracker.lowPowerPickUp = false; });
}

std::int32_t QV_CALL qv_SetResolution(std::int32_t width, std::int32_t height) {
    EnterCall("qv_SetResolution", "%d, %d", width, height);
    if (width <= 0 || height <= 0)
        return kQvFailed;
    // The size is part of the generator settings, so Run sees them differ and builds a new
    // generator, whose built-in tour is scaled to it: a width of 2560 puts the first point at x
    // 1280. Setting the size already in use does not restart the stream.
    ChangeSetting([&](TrackerState& tracker) {
        tracker.generator.screenWidth = width;
        tracker.generator.screenHeight = height;
    });
    Delivery::Instance().Wake();
    return kQvOk;
}
}
