// Starting the tracker server and connecting to it.
#include "standins/quarvel/TrackerState.h"

extern "C" {

std::int32_t QV_CALL qv_Start() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.serverStarted = true;
    return kQvOk;
}

std::int32_t QV_CALL qv_Connect() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.connected = true;
    return kQvOk;
}

std::int32_t QV_CALL qv_ConnectLocal() {
    return qv_Connect();
}

std::int32_t QV_CALL qv_IsConnected() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    return tracker.connected ? kQvOk : kQvFailed;
}

std::int32_t QV_CALL qv_Quit() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.connected = false;
    tracker.serverStarted = false;
    return kQvOk;
}

std::int32_t QV_CALL qv_Disconnect() {
    TrackerState& tracker = Tracker();
    std::scoped_lock lock(tracker.lock);
    tracker.connected = false;
    return kQvOk;
}
}
