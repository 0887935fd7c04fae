// Settings of the tracker device: serial number, tracked eyes, filter, speed, power, resolution.
#include "standins/quarvel/TrackerState.h"

#include <cstring>

namespace {

constexpr char kSerialNumber[] = "QV-STANDIN-0001";
static_assert(sizeof kSerialNumber <= kQvSerialNumberSize);

}  // namespace

extern "C" {

std::int32_t QV_CALL qv_GetSerialNumber(char* serialNumber) {
    if (serialNumber == nullptr)
        return kQvFailed;
    std::memcpy(serialNumber, kSerialNumber, sizeof kSerialNumber);
    return kQvOk;
}

std::int32_t QV_CALL qv_SetTrackingParameter(std::int32_t eye, std::int32_t parameter, std::int32_t value) {
    if (parameter != kQvParameterTrackedEyes || eye < kQvEyeLeft || eye > kQvEyeBoth)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.trackedEyes = eye;
    return kQvOk;
}

std::int32_t QV_CALL qv_ConfigureFilter(std::int32_t filter, std::int32_t action, void* data) {
    return kQvOk;
}

std::int32_t QV_CALL qv_EnableGazeDataFilter() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.gazeFilter = true;
    return kQvOk;
}

std::int32_t QV_CALL qv_SetSpeedMode(std::int32_t speed) {
    if (speed <= 0)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.speedMode = speed;
    return kQvOk;
}

std::int32_t QV_CALL qv_EnableLowPowerPickUpMode() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.lowPowerPickUp = true;
    return kQvOk;
}

std::int32_t QV_CALL qv_DisableLowPowerPickUpMode() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.lowPowerPickUp = false;
    return kQvOk;
}

std::int32_t QV_CALL qv_SetResolution(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0)
        return kQvFailed;
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.screenWidth = width;
    tracker.screenHeight = height;
    return kQvOk;
}
}
